/*
 * Makes the probe pages that need more than the current settings tree. Each function builds the
 * page's model, hands its ownership to a new widget and passes on the owner's message boxes. The
 * Dovan and tip database pages first have their folders resolved against the program folder.
 */
#include "app/gui/ProbePreferencePages.h"

#include "app_data/VornAppSettings.h"
#include "app/gui/CDovanSettingsDlgWidget.h"
#include "app/gui/CTipDatabaseDlgWidget.h"
#include "app/shell/CPropProbeAssistant.h"
#include "app/shell/ResolveRelativePath.h"
#include "settings/DovanSettings.h"

namespace {

// The probe-calibration and camera-calibration folders as absolute paths.
VornAppFileLocations ResolvedLocations(const PreferenceSheetInputs& inputs)
{
    // The resolved paths go into a local object returned by value, so each page made gets its own
    // set. Only the two paths below are rewritten.
    VornAppFileLocations locations(inputs.appSettings.GetFileLocations());
    locations.SetOstrelSearchPath(ResolveRelativePath(locations.GetOstrelSearchPath(), inputs.programFolder));
    locations.SetCameraCalibrationPath(
        ResolveRelativePath(locations.GetCameraCalibrationPath(), inputs.programFolder));
    return locations;
}

}  // namespace

std::unique_ptr<PreferencePageWidget> MakeProbeAssistantPage(const PreferenceSheetInputs& inputs)
{
    return std::make_unique<FormPageWidget>(std::make_unique<CPropProbeAssistant>(inputs.settings, inputs.appSettings),
                                            inputs.messages);
}

std::unique_ptr<PreferencePageWidget> MakeDovanSettingsPage(const PreferenceSheetInputs& inputs)
{
    // The settings file's path is resolved separately, as it is a constant and not one of the
    // configured locations.
    return std::make_unique<CDovanSettingsDlgWidget>(
        std::make_unique<CDovanSettingsDlg>(inputs.settings, ResolvedLocations(inputs),
                                            ResolveRelativePath(kDovanSettingsFile, inputs.programFolder)),
        inputs.messages, inputs.scale);
}

std::unique_ptr<PreferencePageWidget> MakeTipDatabasePage(const PreferenceSheetInputs& inputs)
{
    return std::make_unique<CTipDatabaseDlgWidget>(
        std::make_unique<CTipDatabaseDlg>(inputs.settings, ResolvedLocations(inputs)), inputs.messages);
}
