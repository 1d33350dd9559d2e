#include "app/gui/CDEditScript.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRect>
#include <QVBoxLayout>

namespace {

// Where the dialog was last closed in this run; empty before.
QRect& LastScriptDialogGeometry()
{
    static QRect geometry;
    return geometry;
}

}  // namespace

CDEditScript::CDEditScript(QWidget* parent) : QDialog(parent), m_edit(new QPlainTextEdit(this))
{
    setWindowTitle("Edit script");
    setSizeGripEnabled(true);
    m_edit->setObjectName("1297");
    m_edit->setTabChangesFocus(false);
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_edit->setTabStopDistance(m_edit->fontMetrics().horizontalAdvance(' ') * 4);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText("&OK");
    buttons->button(QDialogButtonBox::Cancel)->setText("&Cancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit, 1);
    layout->addWidget(buttons);
    resize(520, 400);
    if (!LastScriptDialogGeometry().isEmpty()) setGeometry(LastScriptDialogGeometry());
}

CDEditScript::~CDEditScript() = default;

void CDEditScript::SetScriptText(const QString& text)
{
    m_edit->setPlainText(text);
}

QString CDEditScript::ScriptText() const
{
    return m_edit->toPlainText();
}

void CDEditScript::done(int result)
{
    LastScriptDialogGeometry() = geometry();
    QDialog::done(result);
}
