/*
 * Hands printable ASCII keys and Backspace to the shared entry rules, as a text with its
 * selection, and copies an accepted result back into the field; other keys take QLineEdit's own
 * path.
 */
#include "app/gui/VornFloatEdit.h"

#include <QKeyEvent>

#include "app/shell/FloatEntryRules.h"

VornFloatEdit::VornFloatEdit(QWidget* parent) : QLineEdit(parent) {}

void VornFloatEdit::Reformat()
{
    setText(QString::fromStdString(ReformatFloatEntryText(text().toStdString(), m_decimals)));
}

void VornFloatEdit::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    char key = 0;
    // Matched by key code, because Backspace's text is a control character that isPrint() turns
    // down.
    if (event->key() == Qt::Key_Backspace) key = kFloatEntryBackspace;
    else if (typed.size() == 1 && typed[0].unicode() < 0x80 && typed[0].isPrint()) key = typed[0].toLatin1();
    if (key == 0) {
        // Moving the caret, selecting, copying and the rest stay as in any field.
        QLineEdit::keyPressEvent(event);
        return;
    }
    FloatEntryState state;
    state.text = text().toStdString();
    const bool selected = hasSelectedText();
    // Without a selection both ends are the caret; selectionStart() would return -1.
    state.selectionStart = selected ? selectionStart() : cursorPosition();
    state.selectionEnd = selected ? selectionEnd() : cursorPosition();
    if (ApplyFloatEntryKey(key, m_decimals, state)) {
        setText(QString::fromStdString(state.text));
        // setText() has moved the caret to the end.
        if (state.selectionStart == state.selectionEnd) setCursorPosition(state.selectionStart);
        else setSelection(state.selectionStart, state.selectionEnd - state.selectionStart);
    }
    event->accept();
}

void VornFloatEdit::focusOutEvent(QFocusEvent* event)
{
    // Comes first, so that editingFinished, emitted by the base class, finds the rewritten text.
    Reformat();
    QLineEdit::focusOutEvent(event);
}
