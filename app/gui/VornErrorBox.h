#pragma once
// The box in which the toolbar tells the user of an error ("Vorn -  Error"):
// the error icon and OK, in front of every other window, in the middle of the
// desktop, with a text the user can select and copy (to quote it in a call
// for help). It deletes itself when closed. GUI thread only.

#include <QMessageBox>

class VornErrorBox : public QMessageBox {
    Q_OBJECT
public:
    VornErrorBox(const QString& text, QWidget* owner);

protected:
    void showEvent(QShowEvent* event) override;
};
