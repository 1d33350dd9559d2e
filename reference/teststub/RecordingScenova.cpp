// A viewer control for the host's tests: it answers SupportsVersion for the
// versions up to the highest one a test sets, and records every call as
// "<dispid> <name>" lines that the test reads back. Built as a shared library
// for the tests alone, never installed.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ScenovaDispatch.h"

namespace {

// Shared by every control this library creates: calls from several controls run together in call
// order until ResetRecordingScenova clears them.
std::string g_recordedCalls;
// Until a test sets another value, versions 1 and 2 are supported.
int g_highestVersion = 2;

// Appends one line per call, for example "19 ViewAll_v2" and a line feed.
void Record(int dispid, const char* name)
{
    g_recordedCalls += std::to_string(dispid) + " " + name + "\n";
}

// Each method records its dispid, 1 to 22 in the order of declaration, and returns a fixed answer
// where one is due. Most arguments are left out of the record, so a test sees that a call came,
// not with which values.
class RecordingScenova final : public ScenovaDispatch {
public:
    bool SupportsVersion(int32_t versionNumber) override
    {
        // The version asked for is part of the line, so refused queries can be told apart as well.
        Record(1, ("SupportsVersion " + std::to_string(versionNumber)).c_str());
        // Zero and negative versions are refused; a highest version of 0 therefore refuses all.
        return versionNumber >= 1 && versionNumber <= g_highestVersion;
    }
    void SetBackgroundColour_v1(float, float, float, float, float, float) override
    {
        Record(2, "SetBackgroundColour_v1");
    }
    std::vector<uint8_t> SendChannels_v1(const std::vector<uint8_t>& encodedChannels) override
    {
        // Records the number of bytes, not their content; the empty reply carries no data.
        Record(3, ("SendChannels_v1 " + std::to_string(encodedChannels.size())).c_str());
        return {};
    }
    std::vector<uint8_t> InitializeViewer_v1(std::string& xmlDescription, std::string&, std::string&) override
    {
        // Only the description's length is recorded, and none of the three strings is changed.
        Record(4, ("InitializeViewer_v1 " + std::to_string(xmlDescription.size())).c_str());
        return {};
    }
    void SetForegroundColour_v1(double, double, double) override { Record(5, "SetForegroundColour_v1"); }
    void RemoveForegroundColour_v1() override { Record(6, "RemoveForegroundColour_v1"); }
    void EnableContextMenu_v1() override { Record(7, "EnableContextMenu_v1"); }
    void DisableContextMenu_v1() override { Record(8, "DisableContextMenu_v1"); }
    void EnableNavigationControls_v1() override { Record(9, "EnableNavigationControls_v1"); }
    void DisableNavigationControls_v1() override { Record(10, "DisableNavigationControls_v1"); }
    bool GetCameraPosition_v1(std::string& position, std::string&, std::string&, std::string&, std::string&,
                              std::string&) override
    {
        Record(11, "GetCameraPosition_v1");
        // Just the first string is filled; the other five keep what the caller put in them.
        position = "0 0 1";
        return true;
    }
    bool SetCameraPosition_v1(std::string&, std::string&, std::string&, std::string&, std::string&,
                              std::string&) override
    {
        Record(12, "SetCameraPosition_v1");
        return true;
    }
    int32_t GetMinimalWindowWidth_v1() override
    {
        Record(13, "GetMinimalWindowWidth_v1");
        // A fixed width that a test can expect, like the height of 480 below.
        return 463;
    }
    int32_t GetMinimalWindowHeight_v1() override
    {
        Record(14, "GetMinimalWindowHeight_v1");
        return 480;
    }
    bool HideNode_v1(std::string&) override
    {
        Record(15, "HideNode_v1");
        return true;
    }
    bool UnhideNode_v1(std::string&) override
    {
        Record(16, "UnhideNode_v1");
        return true;
    }
    void EnableMouseNavigation_v2() override { Record(17, "EnableMouseNavigation_v2"); }
    void DisableMouseNavigation_v2() override { Record(18, "DisableMouseNavigation_v2"); }
    void ViewAll_v2() override { Record(19, "ViewAll_v2"); }
    void SetMeaningfulThreshold(float) override { Record(20, "SetMeaningfulThreshold"); }
    void SetNominalThreshold(float) override { Record(21, "SetNominalThreshold"); }
    void SetViewportManipulationMode(uint8_t) override { Record(22, "SetViewportManipulationMode"); }
};

}  // namespace

extern "C" {

// C linkage and default visibility let a host find the function by its plain name. The argument is
// ignored, and creating a control does not clear the record.
__attribute__((visibility("default"))) ScenovaDispatch* CreateScenovaControl(void*)
{
    return std::make_unique<RecordingScenova>().release();  // the host owns it
}

// Points into the live record: the next recorded call or reset can invalidate it, so copy the text
// before going on.
__attribute__((visibility("default"))) const char* RecordingScenovaCalls()
{
    return g_recordedCalls.c_str();
}

// Controls that already exist follow the new limit at once, since they read it on each query.
__attribute__((visibility("default"))) void ResetRecordingScenova(int highestVersion)
{
    g_recordedCalls.clear();
    g_highestVersion = highestVersion;
}

}  // extern "C"
