#pragma once
// The toolbar window's About box: the program icon, the product with its
// version, the build number and the maker's notices, with one OK button. It
// centres itself on the desktop and stays on top.
//
//   auto* about = new VornAboutDialog(version, parent);   // parent owns it
//   about->open();                                          // never blocks

#include <QDialog>

class QLabel;
class ZVersionInfo;

class VornAboutDialog : public QDialog {
    Q_OBJECT
public:
    VornAboutDialog(const ZVersionInfo& version, QWidget* parent = nullptr);

    QString NameLine() const;
    QString BuildLine() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_name;
    QLabel* m_build;
};
