#pragma once
// "About Ostrel": the program's icon, its name and version, its build
// number and the maker's notices, with one OK button. GUI thread only; modal.

#include <QDialog>

class QLabel;
class ZVersionInfo;

class OstrelAboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit OstrelAboutDialog(const ZVersionInfo& version, QWidget* parent = nullptr);

    QString NameLine() const;
    QString BuildLine() const;

private:
    QLabel* m_name = nullptr;    // children of the dialog
    QLabel* m_build = nullptr;
};
