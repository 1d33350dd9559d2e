#include "viewer_control/gui/ScenovaControl.h"

#include <string>
#include <utility>

#include "core/ZErrorHandler.h"
#include "core/ZErrorMap.h"
#include "viewer_control/gui/ScenovaComponent.h"
#include "viewer_control/gui/ViewerGuiRegistration.h"

namespace {

// No exception crosses the library's interface: the host was built apart
// and cannot catch ours. A method that fails so (running out of memory)
// gives what the fallback gives; the fallback must not allocate, or a second
// failure inside it would end the host.
template <class Call, class Fallback>
auto Guarded(Call&& call, Fallback&& fallback) noexcept
{
    try {
        return call();
    } catch (...) {
        return fallback();
    }
}

template <class Call>
void Guarded(Call&& call) noexcept
{
    Guarded(call, [] {});
}

// The error text of a method that failed so: this control's code and its
// text as a tree of one entry. Made before it is needed: it cannot be made
// once memory has run out.
std::vector<uint8_t> MakeFailedText()
{
    ZErrorHandler tree;
    tree.SetRootError(SCENOVACOMPONENT_CONVERTERRORTREEFORCOM,
                      ZErrorMap::GetInstance().GetErrorText(SCENOVACOMPONENT_CONVERTERRORTREEFORCOM));
    const std::string text = tree.EncodeToString();
    return std::vector<uint8_t>(text.begin(), text.end());
}

}  // namespace

ScenovaControl::ScenovaControl(QWidget* parent)
{
    RegisterViewerControlGuiLibrary();
    PrepareFailureAnswers();
    m_component = std::make_unique<ScenovaComponent>();
    m_component->CreateViewerWindow(parent);
}

ScenovaControl::~ScenovaControl()
{
    m_component->DestroyViewerWindow();
}

template <class Call>
std::vector<uint8_t> ScenovaControl::GuardedText(Call&& call) noexcept
{
    // The answers the last failures handed over are made again first, while
    // memory may be there to make them.
    PrepareFailureAnswers();
    return Guarded(call, [this] {
        std::vector<uint8_t> answer = TakeFailureAnswer();
        // What the failed call held went with its stack: room, often, for
        // the next failure's answer.
        PrepareFailureAnswers();
        return answer;
    });
}

void ScenovaControl::PrepareFailureAnswers() noexcept
{
    try {
        for (; m_readyFailureAnswers < m_failureAnswers.size(); ++m_readyFailureAnswers) {
            m_failureAnswers[m_readyFailureAnswers] =
                m_readyFailureAnswers == 0 ? MakeFailedText() : m_failureAnswers.front();
        }
    } catch (...) {
        // Memory ran out: the answers ready so far serve, the rest are made by a later call.
    }
}

std::vector<uint8_t> ScenovaControl::TakeFailureAnswer() noexcept
{
    if (m_readyFailureAnswers == 0) return {};
    // Moved, not copied: a copy would allocate.
    return std::move(m_failureAnswers[--m_readyFailureAnswers]);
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
    return GuardedText([&] { return m_component->SendChannels(encodedChannels.data(), encodedChannels.size()); });
}

std::vector<uint8_t> ScenovaControl::InitializeViewer_v1(std::string& xmlDescription,
                                                         std::string& xmlDescriptionAnnotated,
                                                         std::string& neededChannelGroups)
{
    return GuardedText(
        [&] { return m_component->InitializeViewer(xmlDescription, xmlDescriptionAnnotated, neededChannelGroups); });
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
