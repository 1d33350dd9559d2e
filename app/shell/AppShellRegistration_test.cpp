// Every error code of the library has its registered text.

#include "app/shell/AppShellRegistration.h"

#include <string>

#include <gtest/gtest.h>

#include "core/ZErrorMap.h"

namespace {

// Compares the shell's registered texts with literals, so rewording one of them means changing the
// literal here too. The lookups pass no parameters, which is why placeholders such as ${file}
// stand unreplaced in the expected texts.
TEST(AppShellRegistration, EveryCodeHasItsText)
{
    RegisterAppShellLibrary();
    // Reads the same ZErrorMap instance that the registration has just filled; before that call
    // the shell's texts would not be there to find.
    const auto text = [](int code) { return ZErrorMap::GetInstance().GetErrorText(code); };
    EXPECT_EQ(text(159000), "VornGuiController::ToggleImageMode() Error. \n\t (VORNGUICONTROLLER_TOGGLEIMAGEMODE)");
    EXPECT_EQ(text(159001), "VornGuiController::HandleEvents() Error. \n\t (VORNGUICONTROLLER_TOGGLEDYNAMICREFERENCE)");
    EXPECT_EQ(text(159002), "VornGuiController::HandleEvents() Error. \n\t (VORNGUICONTROLLER_HANDLEEVENTS)");
    EXPECT_EQ(text(159003), "VornGuiController::TogglePretouchMode() Error. \n\t (VORNGUICONTROLLER_TOGGLEPRETOUCHMODE)");
    EXPECT_EQ(text(159004), "VornGuiController::ToggleWorkPieceCompensation() Error. \n\t "
                            "(VORNGUICONTROLLER_TOGGLEWORKPIECECOMPENSATION)");
    EXPECT_EQ(text(159006), "VornGuiController::UpdateToolbarButtonSettings() Error. \n\t "
                            "(VORNGUICONTROLLER_UPDATETOOLBARBUTTONSETTINGS)");
    EXPECT_EQ(text(159007), "VornGuiController::OnResult() Error. \n\t (VORNGUICONTROLLER_ONRESULT)");
    EXPECT_EQ(text(159008), "VornGuiController::SelectCamera() Error. \n\t (VORNGUICONTROLLER_SELECTCAMERA)");
    EXPECT_EQ(text(159011), "LanguageSettings::ReadFromFile() Error. \n\t The language ${language} is no plain "
                            "name. (LANGUAGESETTINGS_READFROMFILE_INVALID_LANGUAGE)");
    EXPECT_EQ(text(159012), "LaunchProcess() Error. \n\t The program ${program} could not be started: ${reason}. "
                            "(LAUNCHPROCESS_START_FAILED)");
    EXPECT_EQ(text(159020), "CPComport::EditScript() Error. \n\t The script file ${file} could not be written: "
                            "${reason}. (CPCOMPORT_SCRIPT_NOT_WRITTEN)");
    EXPECT_EQ(text(159021), "CPSettingsDynRef::SaveCameraConfiguration() Error. \n\t The configuration file ${file} "
                            "could not be written. (CPSETTINGSDYNREF_CONFIGURATION_NOT_WRITTEN)");
    EXPECT_EQ(text(159010), "VornGuiControllerBoundary::PushBack() Error. \n\t The queue between the GUI and the "
                            "command processor is full. (VORNGUICONTROLLERBOUNDARY_LIST_FULL)");
    // These are the twelve consecutive codes of the enum in CDovanSettingsDlg.h. Only the class
    // prefix is looked for, so rewording the rest of a text passes. EXPECT_NE lets the loop go on
    // after a failure, and the streamed code tells which number failed. A thirteenth code, 159072,
    // would need the upper bound raised.
    for (int code = 159060; code <= 159071; ++code) {
        EXPECT_NE(text(code).find("CDovanSettingsDlg::"), std::string::npos) << code;
    }
    // The placeholders ${text} and ${field} are part of the expected string, as in the file and
    // program texts above.
    EXPECT_EQ(text(159050), "ReadPageNumber() Error. \n\t The text ${text} typed for ${field} is no number within "
                            "the field's bounds. (PAGEFORM_NUMBER_REFUSED)");
}

}  // namespace
