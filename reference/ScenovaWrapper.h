#pragma once
// The host side of the 3D viewer control: opens the control's shared library
// through the component table, creates the control and calls its dispatch
// methods (platform/ScenovaDispatch.h). The methods of interface version 2
// (17 to 21) and 3 (22) are called only when the control says it supports
// that version; the others always. The acquisition window holds one wrapper,
// and runs without a 3D view when Create fails.
//
//   ScenovaWrapper viewer;
//   if (!viewer.Create(MakeAbsolutePath(kScenovaComponentTable), {}, holderWidget)) return;  // no 3D view
//   viewer.DisableMouseNavigation_v2();   // skipped by a version-1 control
//
// Used from the thread that owns the parent widget.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ComponentTable.h"
#include "platform/ScenovaDispatch.h"

// Where the programs look for the component table, from the program's folder.
inline constexpr const char* kScenovaComponentTable = "../settings/ComponentTable.txt";

class ScenovaWrapper {
public:
    ScenovaWrapper() = default;
    ScenovaWrapper(const ScenovaWrapper&) = delete;
    ScenovaWrapper& operator=(const ScenovaWrapper&) = delete;
    virtual ~ScenovaWrapper() = default;

    // Opens the library the table at tablePath names for the control (a
    // relative library path is taken from programFolder, or the program's
    // folder when empty), creates the control under parentWidget and fills the
    // support table. False, without a control, when the table or the library
    // cannot be read, the library exports no factory, or the factory gives none.
    [[nodiscard]] bool Create(const std::string& tablePath, const std::string& programFolder, void* parentWidget);
    bool HasControl() const { return m_control != nullptr; }
    // Asks SupportsVersion once for each of 1, 2 and 3 and sets the entries of
    // methods 1 to 16, 17 to 21 and 22 from the answers.
    void InitSupportTable();
    // Whether method dispid (1 to 22) is called.
    bool IsSupported(int dispid) const;

    // One per method of the control; without a control they do nothing and
    // give false, 0 or an empty answer.
    bool SupportsVersion(int32_t versionNumber);
    void SetBackgroundColour_v1(float rTop, float gTop, float bTop, float rBottom, float gBottom, float bBottom);
    std::vector<uint8_t> SendChannels_v1(const std::vector<uint8_t>& encodedChannels);
    std::vector<uint8_t> InitializeViewer_v1(std::string& xmlDescription, std::string& xmlDescriptionAnnotated,
                                             std::string& neededChannelGroups);
    void SetForegroundColour_v1(double r, double g, double b);
    void RemoveForegroundColour_v1();
    void EnableContextMenu_v1();
    void DisableContextMenu_v1();
    void EnableNavigationControls_v1();
    void DisableNavigationControls_v1();
    [[nodiscard]] bool GetCameraPosition_v1(std::string& position, std::string& orientation, std::string& nearDistance,
                                            std::string& farDistance, std::string& focalDistance,
                                            std::string& zoomfactor);
    [[nodiscard]] bool SetCameraPosition_v1(std::string& position, std::string& orientation, std::string& nearDistance,
                                            std::string& farDistance, std::string& focalDistance,
                                            std::string& zoomfactor);
    int32_t GetMinimalWindowWidth_v1();
    int32_t GetMinimalWindowHeight_v1();
    [[nodiscard]] bool HideNode_v1(std::string& nodeName);
    [[nodiscard]] bool UnhideNode_v1(std::string& nodeName);
    void EnableMouseNavigation_v2();
    void DisableMouseNavigation_v2();
    void ViewAll_v2();
    void SetMeaningfulThreshold(float threshold);
    void SetNominalThreshold(float threshold);
    void SetViewportManipulationMode(uint8_t mode);

private:
    ScenovaDispatch* Gated(int dispid) const;

    // Declared first, so the control is gone before its library closes.
    ComponentLibrary m_library;
    std::unique_ptr<ScenovaDispatch> m_control;
    std::array<bool, 23> m_support{};  // by dispid; entry 0 unused
};

// Whether the component table names a control that loads and creates.
bool IsScenovaRegistered(const std::string& tablePath, const std::string& programFolder = {});
