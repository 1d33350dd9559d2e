#include "app/gui/CDEditScript.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <string>

#include <gtest/gtest.h>

#include "app/gui/testsupport/TestApplication.h"
#include "core/testsupport/TempFolder.h"
#include "platform/KeyStore.h"

namespace {

TEST(CDEditScript, TabInTheEditorInsertsATab)
{
    TestApplication();
    CDEditScript editor;
    editor.SetScriptText("trigger");   // as the page opens it on the script file
    editor.show();
    QTest::keyClick(editor.Editor(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(editor.Editor(), Qt::Key_Tab);
    EXPECT_EQ(editor.ScriptText(), "trigger\t");
}

// The dialog opens with the size and place it had when the user last
// closed it, with OK or Cancel, in this run or an earlier one: the key store
// keeps them under "ScriptDialog". A maximised dialog comes back as a
// normal window of its size before.
TEST(CDEditScript, OpensWhereTheUserLastClosedIt)
{
    TestApplication();
    TempFolder folder;
    const std::string keys = folder / "keys.xml";
    {
        CDEditScript fresh(nullptr, keys);
        EXPECT_EQ(fresh.size(), QSize(520, 400));   // nothing remembered yet
    }
    const QRect places[] = {QRect(40, 50, 610, 420), QRect(120, 90, 560, 400)};
    for (const QRect& place : places) {
        SCOPED_TRACE(place.x());
        {
            CDEditScript editor(nullptr, keys);
            editor.show();
            editor.setGeometry(place);   // where the user dragged it
            QTest::mouseClick(editor.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
            EXPECT_EQ(editor.result(), QDialog::Rejected);
        }
        KeyStore::Value stored;
        EXPECT_EQ(KeyStore(keys).GetValue("HKEY_CURRENT_USER\\Software\\Halvec\\Vorn\\ScriptDialog",
                                          "WindowPlacement", stored),
                  0);
        CDEditScript again(nullptr, keys);
        again.show();
        EXPECT_EQ(again.geometry(), place);
        EXPECT_FALSE(again.isMaximized());
        QTest::mouseClick(again.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        EXPECT_EQ(again.result(), QDialog::Accepted);
    }
    {
        CDEditScript maximised(nullptr, keys);
        maximised.showMaximized();
        maximised.reject();
    }
    CDEditScript normal(nullptr, keys);
    normal.show();
    EXPECT_FALSE(normal.isMaximized());
    EXPECT_EQ(normal.geometry(), places[1]);
    SaveScreenshot(normal, "script-editor-restored");
}

}  // namespace
