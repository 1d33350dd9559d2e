#pragma once
// The resizable "Edit script" dialog in which the user edits the output
// protocol's script: one text field that grows with the dialog (Tab in it
// inserts a tab character) and OK and Cancel at the lower right. It opens
// with the size and place it had when it was last closed in this run.
// GUI thread only; modal, owned by whoever runs it.

#include <QDialog>
#include <QString>

class QPlainTextEdit;

class CDEditScript : public QDialog {
    Q_OBJECT
public:
    explicit CDEditScript(QWidget* parent = nullptr);
    ~CDEditScript() override;

    void SetScriptText(const QString& text);
    QString ScriptText() const;
    QPlainTextEdit* Editor() const { return m_edit; }

protected:
    void done(int result) override;

private:
    QPlainTextEdit* m_edit;   // child
};
