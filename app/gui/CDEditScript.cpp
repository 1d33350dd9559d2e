/*
 * Wraps one plain-text field in a dialog and ties the dialog's geometry to a key store. The
 * constructor restores the stored placement as its last step, and done(), through which both
 * accept and reject pass, writes it back before the dialog closes.
 */
#include "app/gui/CDEditScript.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "app/gui/WindowPlacementQt.h"
#include "core/Status.h"
#include "platform/KeyStore.h"

namespace {

constexpr const char* kScriptDialogSection = "ScriptDialog";

}  // namespace

CDEditScript::CDEditScript(QWidget* parent) : CDEditScript(parent, KeyStore::DefaultPath()) {}

CDEditScript::CDEditScript(QWidget* parent, std::string keyStorePath)
    : QDialog(parent), m_edit(new QPlainTextEdit(this)), m_keyStorePath(std::move(keyStorePath))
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
    // Runs after resize so that a stored rectangle replaces 520 by 400, which stays when nothing
    // is stored. Only the rectangle is taken, so a dialog closed maximised comes back normal.
    BestEffort(RestoreWindowPlacement(*this, m_keyStorePath, kScriptDialogSection, PlacementRestore::kRectOnly));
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
    // Saved first, while the dialog is still on screen with the user's geometry; QDialog::done
    // hides it.
    SaveWindowPlacement(*this, m_keyStorePath, kScriptDialogSection);
    QDialog::done(result);
}
