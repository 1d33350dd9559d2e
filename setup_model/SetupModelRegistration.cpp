#include "setup_model/SetupModelRegistration.h"

#include <span>

#include "archive/ArchiveRegistration.h"
#include "core/ZErrorMap.h"
#include "setup_model/ZXmlAnalogOutputDevice.h"
#include "setup_model/ZXmlChannel.h"

namespace {

// The texts as every version of the system registered them; user messages
// and the error-code export key on them, so they stay byte for byte.
std::span<const ErrorText> SetupModelErrorTexts()
{
    static constexpr ErrorText kTexts[] = {
        {ZXMLCHANNEL_SETSOURCE_ONLYOUTPUTCHANNELSHAVESOURCES, true,
         "ZXmlChannel::SetSource() Error \n\t Only a channel of the typ XCT_OUTPUTCHANNEL can have a source. \n\t "
         "(ZXMLCHANNEL_SETSOURCE_ONLYOUTPUTCHANNELSHAVESOURCES)"},
        {ZXMLANALOGOUTPUTDEVICE_CREATEOUTPUTCHANNEL_NUMBERINUSE, true,
         "ZXmlAnalogOutputDevice::CreateOutputChannel() Error\n\t Channel number is already in use"},
    };
    return kTexts;
}

}  // namespace

void RegisterSetupModelLibrary()
{
    static const bool registered = [] {
        RegisterArchiveLibrary();
        ZErrorMap::GetInstance().AddEntries(SetupModelErrorTexts());
        return true;
    }();
    (void)registered;
}
