/*
 * Hands the component's three error texts to the process-wide ZErrorMap, after first running the
 * registration of the viewer control library.
 */
#include "viewer_control/gui/ViewerGuiRegistration.h"

#include <span>

#include "core/ZErrorMap.h"
#include "viewer_control/ViewerControlRegistration.h"
#include "viewer_control/gui/ScenovaComponent.h"

namespace {

// Cascaded texts, as every version of the viewer registered them.
std::span<const ErrorText> ComponentErrorTexts()
{
    // Static storage keeps the array alive after the return, as the span only points at it.
    static constexpr ErrorText kTexts[] = {
        {SCENOVACOMPONENT_REGISTERINDECODER, false,
         "ScenovaComponent::RegisterInDecoder() Error  \n\t (SCENOVACOMPONENT_REGISTERINDECODER)"},
        {SCENOVACOMPONENT_CONVERTERRORTREEFORCOM, false,
         "ScenovaComponent::ConvertErrorTreeForCOM() Error  \n\t (SCENOVACOMPONENT_CONVERTERRORTREEFORCOM)"},
        {SCENOVACOMPONENT_INITIALIZEVIEWER, false,
         "ScenovaComponent::InitializeViewer() Error  \n\t (SCENOVACOMPONENT_INITIALIZEVIEWER)"},
    };
    return kTexts;
}

}  // namespace

void RegisterViewerControlGuiLibrary()
{
    // The initialiser of a function-local static runs once, even with several threads calling;
    // later calls add nothing.
    static const bool registered = [] {
        RegisterViewerControlLibrary();
        ZErrorMap::GetInstance().AddEntries(ComponentErrorTexts());
        return true;
    }();
    (void)registered;
}
