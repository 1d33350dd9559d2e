#pragma once
// The fixture of the tests of Ostrel's main window: the Qt application, a
// temporary folder for the probe file and the key store, a companion channel
// of the test's own, and the messages and questions the window would have
// shown, answered as the test says. Header only.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMenuBar>
#include <QToolBar>

#include "app/gui/testsupport/TestApplication.h"
#include "app/gui/testsupport/UserInput.h"
#include "core/testsupport/TempFolder.h"
#include "probe_calibration/CalibrationState.h"
#include "probe_calibration/OstrelStartup.h"
#include "probe_calibration/ProbeCalibrationRegistration.h"
#include "probe_calibration/gui/OstrelMainDialog.h"
#include "probe_calibration/testsupport/TestChannelName.h"

class OstrelWindowTest : public testing::Test {
protected:
    OstrelWindowTest()
    {
        [[maybe_unused]] static const bool registered = (RegisterProbeCalibrationLibrary(), true);
        TestApplication();
    }

    // The program's start as Vorn makes it for tip 3 of the probe file, with
    // the seeded button bar.
    OstrelDialogOptions Options(const std::string& fileName = "0042.probe")
    {
        OstrelDialogOptions options;
        options.probePath = folder / fileName;
        options.tipNumber = 3;
        options.toolbarLayout = DefaultToolbarLayout();   // as the program seeds the key store
        options.keyStorePath = folder / "keys.xml";
        options.channelBaseName = TestChannelName("OstrelWindowTest");
        options.showMessage = [this](const QString& text) { messages.push_back(text.toStdString()); };
        options.askYesNo = [this](const QString& question) {
            questions.push_back(question.toStdString());
            return answer;
        };
        return options;
    }
    // The user's click on the command's button on the window's button bar,
    // or in its menus where the bar shows no button for it (the window shown
    // first).
    static void PressCommand(OstrelMainDialog& dialog, uint32_t command)
    {
        dialog.show();
        QAction* action = dialog.CommandAction(command);
        ASSERT_NE(action, nullptr) << "no command " << command;
        if (auto* button = qobject_cast<QAbstractButton*>(dialog.ButtonBar()->widgetForAction(action))) {
            ClickButton(*button);
        } else {
            EXPECT_TRUE(ClickMenuEntry(*dialog.menuBar(), *action)) << "no menu offers command " << command;
        }
    }
    // As the calibration thread publishes a pass.
    static void Publish(OstrelMainDialog& dialog, int points, double residual, double front, double side)
    {
        CCalibrationExchange pass;
        pass.points = points;
        pass.residual = residual;
        pass.frontAngle = front;
        pass.sideAngle = side;
        pass.Exchange(&dialog.Session().DialogRecord(), CCalibrationExchange::kPublishResults);
    }

    TempFolder folder;
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    bool answer = true;   // to the question whether to save
};
