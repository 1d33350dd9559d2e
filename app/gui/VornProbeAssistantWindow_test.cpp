/*
 * Checks where the assistant window opens and what it leaves behind, using a key store file in a
 * temporary folder. The first test makes two windows one after the other on the same file,
 * standing for two runs of the program; the second gives the window no file at all.
 */
#include "app/gui/VornProbeAssistantWindow.h"

#include <QApplication>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/gui/testsupport/TestApplication.h"
#include "core/testsupport/TempFolder.h"

namespace {

// The first run opens the assistant beside the toolbar, not over its
// buttons; where the user leaves it, the next run finds it.
TEST(VornProbeAssistantWindow, OpensBesideTheToolbarAndRemembersItsPlace)
{
    TestApplication();
    TempFolder folder;
    const std::string keys = folder / "keys.xml";
    QWidget toolbar;
    toolbar.setGeometry(0, 0, 700, 60);
    toolbar.show();
    QRect left;
    {
        VornProbeAssistantWindow assistant(1.0, keys, &toolbar);
        assistant.show();
        QApplication::processEvents();
        EXPECT_FALSE(assistant.frameGeometry().intersects(toolbar.frameGeometry()))
            << "over the toolbar at " << assistant.geometry().x() << "," << assistant.geometry().y();
        EXPECT_EQ(assistant.size(), QSize(VornProbeAssistantWindow::kPictureWidth,
                                          VornProbeAssistantWindow::kPictureHeight));
        assistant.setGeometry(120, 150, 2 * VornProbeAssistantWindow::kPictureWidth,
                              2 * VornProbeAssistantWindow::kPictureHeight);
        left = assistant.geometry();
    }
    // The first window's destructor stored its rectangle at the end of the scope above. This
    // constructor already restores it, so the check needs no show.
    VornProbeAssistantWindow again(1.0, keys, &toolbar);
    EXPECT_EQ(again.geometry(), left);
}

TEST(VornProbeAssistantWindow, WithoutAKeyStoreRemembersNothing)
{
    TestApplication();
    TempFolder folder;
    {
        // With an empty path, restoring and storing both return before a KeyStore is made.
        VornProbeAssistantWindow assistant(1.0, "", nullptr);
        assistant.show();
        QApplication::processEvents();
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

}  // namespace
