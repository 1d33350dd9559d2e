#pragma once
// The dispatch interface of the 3D viewer control (Scenova): the 22 methods
// the host calls, with the numbers older hosts invoked them by (the comment
// at each). The control is a shared library in the program's bin/ folder that
// the component table names by its class identifier; the host opens it with
// ComponentLibrary and creates the control through its factory:
//
//   extern "C" ScenovaDispatch* CreateScenovaControl(void* parentWidget);
//
// parentWidget is the host's QWidget (or null, for a control without a
// window); the control's widget becomes its child and fills it, so the
// host's layout keeps the view sized. The host owns the returned object and
// deletes it before it closes the library. Both sides include this header and
// nothing else of each other; changing a method's signature breaks every
// installed control, so methods are only ever added at the end and announced
// through SupportsVersion.
//
// Texts are byte strings (the host's code page); the control converts at its
// Qt boundary. The methods returning bytes hand back an error text, empty on
// success. Everything runs on the thread that owns the parent widget.

#include <cstdint>
#include <string>
#include <vector>

// The class identifier under which the component table lists the control.
inline constexpr const char* kScenovaClassId = "{BB854A60-F6CC-4A34-A4F7-A23E1213AF37}";
// The symbol of the factory the control's library exports.
inline constexpr const char* kScenovaFactorySymbol = "CreateScenovaControl";

class ScenovaDispatch {
public:
    virtual ~ScenovaDispatch() = default;

    // True for the interface versions the control implements (1: methods 2
    // to 16, 2: 17 to 21, 3: 22).
    virtual bool SupportsVersion(int32_t versionNumber) = 0;  // 1
    virtual void SetBackgroundColour_v1(float rTop, float gTop, float bTop, float rBottom, float gBottom,
                                        float bBottom) = 0;  // 2
    // One channel group in the byte format of the host's encoder.
    virtual std::vector<uint8_t> SendChannels_v1(const std::vector<uint8_t>& encodedChannels) = 0;  // 3
    virtual std::vector<uint8_t> InitializeViewer_v1(std::string& xmlDescription,
                                                     std::string& xmlDescriptionAnnotated,
                                                     std::string& neededChannelGroups) = 0;  // 4
    virtual void SetForegroundColour_v1(double r, double g, double b) = 0;                    // 5
    virtual void RemoveForegroundColour_v1() = 0;                                             // 6
    virtual void EnableContextMenu_v1() = 0;                                                  // 7
    virtual void DisableContextMenu_v1() = 0;                                                 // 8
    virtual void EnableNavigationControls_v1() = 0;                                           // 9
    virtual void DisableNavigationControls_v1() = 0;                                          // 10
    [[nodiscard]] virtual bool GetCameraPosition_v1(std::string& position, std::string& orientation,
                                                    std::string& nearDistance, std::string& farDistance,
                                                    std::string& focalDistance, std::string& zoomfactor) = 0;  // 11
    [[nodiscard]] virtual bool SetCameraPosition_v1(std::string& position, std::string& orientation,
                                                    std::string& nearDistance, std::string& farDistance,
                                                    std::string& focalDistance, std::string& zoomfactor) = 0;  // 12
    virtual int32_t GetMinimalWindowWidth_v1() = 0;                  // 13
    virtual int32_t GetMinimalWindowHeight_v1() = 0;                 // 14
    [[nodiscard]] virtual bool HideNode_v1(std::string& nodeName) = 0;             // 15
    [[nodiscard]] virtual bool UnhideNode_v1(std::string& nodeName) = 0;           // 16
    virtual void EnableMouseNavigation_v2() = 0;                     // 17
    virtual void DisableMouseNavigation_v2() = 0;                    // 18
    virtual void ViewAll_v2() = 0;                                   // 19
    virtual void SetMeaningfulThreshold(float threshold) = 0;        // 20
    virtual void SetNominalThreshold(float threshold) = 0;           // 21
    // 0 zoom, 1 pan, 2 rotate; other values change nothing.
    virtual void SetViewportManipulationMode(uint8_t mode) = 0;      // 22
};

using ScenovaFactory = ScenovaDispatch* (*)(void* parentWidget);
