#include "viewer_control/gui/ScenovaControl.h"

#include "viewer_control/gui/ScenovaComponent.h"
#include "viewer_control/gui/ViewerGuiRegistration.h"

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
    m_component->SetBackgroundColour(rTop, gTop, bTop, rBottom, gBottom, bBottom);
}

std::vector<uint8_t> ScenovaControl::SendChannels_v1(const std::vector<uint8_t>& encodedChannels)
{
    // Exactly the bytes the host passed, with their count: nothing is copied,
    // so a group can never be read past its end or against an older buffer.
    return m_component->SendChannels(encodedChannels.data(), encodedChannels.size());
}

std::vector<uint8_t> ScenovaControl::InitializeViewer_v1(std::string& xmlDescription,
                                                         std::string& xmlDescriptionAnnotated,
                                                         std::string& neededChannelGroups)
{
    return m_component->InitializeViewer(xmlDescription, xmlDescriptionAnnotated, neededChannelGroups);
}

void ScenovaControl::SetForegroundColour_v1(double r, double g, double b)
{
    m_component->SetForegroundColour(r, g, b);
}

void ScenovaControl::RemoveForegroundColour_v1()
{
    m_component->RemoveForegroundColour();
}

void ScenovaControl::EnableContextMenu_v1()
{
    m_component->EnableContextMenu(true);
}

void ScenovaControl::DisableContextMenu_v1()
{
    m_component->EnableContextMenu(false);
}

void ScenovaControl::EnableNavigationControls_v1()
{
    m_component->ShowNavigationControls(true);
}

void ScenovaControl::DisableNavigationControls_v1()
{
    m_component->ShowNavigationControls(false);
}

bool ScenovaControl::GetCameraPosition_v1(std::string& position, std::string& orientation, std::string& nearDistance,
                                          std::string& farDistance, std::string& focalDistance,
                                          std::string& zoomfactor)
{
    return m_component->GetCameraPosition(position, orientation, nearDistance, farDistance, focalDistance,
                                          zoomfactor);
}

bool ScenovaControl::SetCameraPosition_v1(std::string& position, std::string& orientation, std::string& nearDistance,
                                          std::string& farDistance, std::string& focalDistance,
                                          std::string& zoomfactor)
{
    return m_component->SetCameraPosition(position, orientation, nearDistance, farDistance, focalDistance,
                                          zoomfactor);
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
    return m_component->HideNode(nodeName);
}

bool ScenovaControl::UnhideNode_v1(std::string& nodeName)
{
    return m_component->UnhideNode(nodeName);
}

void ScenovaControl::EnableMouseNavigation_v2()
{
    m_component->EnableMouseNavigation(true);
}

void ScenovaControl::DisableMouseNavigation_v2()
{
    m_component->EnableMouseNavigation(false);
}

void ScenovaControl::ViewAll_v2()
{
    m_component->ViewAll();
}

void ScenovaControl::SetMeaningfulThreshold(float threshold)
{
    m_component->SetMeaningfulThreshold(threshold);
}

void ScenovaControl::SetNominalThreshold(float threshold)
{
    m_component->SetNominalThreshold(threshold);
}

void ScenovaControl::SetViewportManipulationMode(uint8_t mode)
{
    m_component->SetViewportManipulationMode(mode);
}
