#include "viewer_control/gui/ScenovaControl.h"

#include <exception>
#include <string>

#include "core/ZErrorHandler.h"
#include "core/ZErrorReport.h"
#include "viewer_control/gui/ScenovaComponent.h"
#include "viewer_control/gui/ViewerGuiRegistration.h"

namespace {

// No exception crosses the library's interface: the host was built apart
// and cannot catch ours. A method that fails so (running out of memory)
// gives what the fallback gives.
template <class Call, class Fallback>
auto Guarded(Call&& call, Fallback&& fallback) noexcept
{
    try {
        return call();
    } catch (const std::exception&) {
        return fallback();
    }
}

template <class Call>
void Guarded(Call&& call) noexcept
{
    Guarded(call, [] {});
}

// The error text of a method that failed so.
std::vector<uint8_t> FailedText(const void* control)
{
    SetRootErrorFromMap(SCENOVACOMPONENT_CONVERTERRORTREEFORCOM, control);
    const std::string tree = GetThreadErrorHandler()->EncodeToString();
    return std::vector<uint8_t>(tree.begin(), tree.end());
}

}  // namespace

ScenovaControl::ScenovaControl(QWidget* parent)
{
    RegisterViewerControlGuiLibrary();
    m_component = std::make_unique<ScenovaComponent>();
    m_component->CreateViewerWindow(parent);
}

ScenovaControl::~ScenovaControl()
{
    m_component->DestroyViewerWindow();
}

bool ScenovaControl::SupportsVersion(int32_t versionNumber)
{
    return versionNumber >= 1 && versionNumber <= 3;
}

void ScenovaControl::SetBackgroundColour_v1(float rTop, float gTop, float bTop, float rBottom, float gBottom,
                                            float bBottom)
{
    Guarded([&] { m_component->SetBackgroundColour(rTop, gTop, bTop, rBottom, gBottom, bBottom); });
}

std::vector<uint8_t> ScenovaControl::SendChannels_v1(const std::vector<uint8_t>& encodedChannels)
{
    // Exactly the bytes the host passed, with their count: nothing is copied,
    // so a group can never be read past its end or against an older buffer.
    return Guarded([&] { return m_component->SendChannels(encodedChannels.data(), encodedChannels.size()); },
                   [this] { return FailedText(this); });
}

std::vector<uint8_t> ScenovaControl::InitializeViewer_v1(std::string& xmlDescription,
                                                         std::string& xmlDescriptionAnnotated,
                                                         std::string& neededChannelGroups)
{
    return Guarded(
        [&] { return m_component->InitializeViewer(xmlDescription, xmlDescriptionAnnotated, neededChannelGroups); },
        [this] { return FailedText(this); });
}

void ScenovaControl::SetForegroundColour_v1(double r, double g, double b)
{
    Guarded([&] { m_component->SetForegroundColour(r, g, b); });
}

void ScenovaControl::RemoveForegroundColour_v1()
{
    Guarded([&] { m_component->RemoveForegroundColour(); });
}

void ScenovaControl::EnableContextMenu_v1()
{
    Guarded([&] { m_component->EnableContextMenu(true); });
}

void ScenovaControl::DisableContextMenu_v1()
{
    Guarded([&] { m_component->EnableContextMenu(false); });
}

void ScenovaControl::EnableNavigationControls_v1()
{
    Guarded([&] { m_component->ShowNavigationControls(true); });
}

void ScenovaControl::DisableNavigationControls_v1()
{
    Guarded([&] { m_component->ShowNavigationControls(false); });
}

bool ScenovaControl::GetCameraPosition_v1(std::string& position, std::string& orientation, std::string& nearDistance,
                                          std::string& farDistance, std::string& focalDistance,
                                          std::string& zoomfactor)
{
    return Guarded(
        [&] {
            return m_component->GetCameraPosition(position, orientation, nearDistance, farDistance, focalDistance,
                                                  zoomfactor);
        },
        [] { return false; });
}

bool ScenovaControl::SetCameraPosition_v1(std::string& position, std::string& orientation, std::string& nearDistance,
                                          std::string& farDistance, std::string& focalDistance,
                                          std::string& zoomfactor)
{
    return Guarded(
        [&] {
            return m_component->SetCameraPosition(position, orientation, nearDistance, farDistance, focalDistance,
                                                  zoomfactor);
        },
        [] { return false; });
}

int32_t ScenovaControl::GetMinimalWindowWidth_v1()
{
    return ScenovaComponent::GetMinimalWindowWidth();
}

int32_t ScenovaControl::GetMinimalWindowHeight_v1()
{
    return ScenovaComponent::GetMinimalWindowHeight();
}

bool ScenovaControl::HideNode_v1(std::string& nodeName)
{
    return Guarded([&] { return m_component->HideNode(nodeName); }, [] { return false; });
}

bool ScenovaControl::UnhideNode_v1(std::string& nodeName)
{
    return Guarded([&] { return m_component->UnhideNode(nodeName); }, [] { return false; });
}

void ScenovaControl::EnableMouseNavigation_v2()
{
    Guarded([&] { m_component->EnableMouseNavigation(true); });
}

void ScenovaControl::DisableMouseNavigation_v2()
{
    Guarded([&] { m_component->EnableMouseNavigation(false); });
}

void ScenovaControl::ViewAll_v2()
{
    Guarded([&] { m_component->ViewAll(); });
}

void ScenovaControl::SetMeaningfulThreshold(float threshold)
{
    Guarded([&] { m_component->SetMeaningfulThreshold(threshold); });
}

void ScenovaControl::SetNominalThreshold(float threshold)
{
    Guarded([&] { m_component->SetNominalThreshold(threshold); });
}

void ScenovaControl::SetViewportManipulationMode(uint8_t mode)
{
    Guarded([&] { m_component->SetViewportManipulationMode(mode); });
}
