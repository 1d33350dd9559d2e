#pragma once
// The resizable "Edit script" dialog in which the user edits the output
// protocol's script: one text field that grows with the dialog (Tab in it
// inserts a tab character) and OK and Cancel at the lower right. It opens
// with the size and place it had when it was last closed, in this run or an
// earlier one: the user's key store keeps them (section "ScriptDialog").
// GUI thread only; modal, owned by whoever runs it.

#include <QDialog>
#include <QString>
#include <string>

class QPlainTextEdit;

class CDEditScript : public QDialog {
    Q_OBJECT
public:
    // Remembers its place in the user's key store.
    explicit CDEditScript(QWidget* parent = nullptr);
    // Remembers its place in the key store at keyStorePath (empty: nowhere).
    CDEditScript(QWidget* parent, std::string keyStorePath);
    ~CDEditScript() override;

    void SetScriptText(const QString& text);
    QString ScriptText() const;
    QPlainTextEdit* Editor() const { return m_edit; }

protected:
    void done(int result) override;

private:
    QPlainTextEdit* m_edit;   // child
    std::string m_keyStorePath;
};
