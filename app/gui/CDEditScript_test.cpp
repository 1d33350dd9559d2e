#include "app/gui/CDEditScript.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include "app/gui/testsupport/TestApplication.h"

namespace {

TEST(CDEditScript, TabInTheEditorInsertsATab)
{
    TestApplication();
    CDEditScript editor;
    editor.SetScriptText("trigger");
    QTextCursor cursor = editor.Editor()->textCursor();
    cursor.movePosition(QTextCursor::End);
    editor.Editor()->setTextCursor(cursor);
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, "\t");
    QApplication::sendEvent(editor.Editor(), &tab);
    EXPECT_EQ(editor.ScriptText(), "trigger\t");
}

TEST(CDEditScript, OpensWhereItWasLastClosed)
{
    TestApplication();
    QRect closedAt;
    {
        CDEditScript editor;
        editor.setGeometry(40, 50, 610, 420);
        closedAt = editor.geometry();
        editor.reject();
    }
    CDEditScript again;
    EXPECT_EQ(again.geometry(), closedAt);
}

}  // namespace
