#pragma once
// The pages' boxes and dialogs answered by a test: each box is recorded, a
// question gets the answer set beforehand, a page's own dialog is handed to
// a function the test gives (which may edit it) and closed with its answer.

#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

#include "app/gui/PreferencePageWidget.h"

class RecordingPreferenceMessages : public PreferenceMessages {
public:
    void ShowError(QWidget*, const QString& text) override { errors.push_back(text); }
    void ShowWarning(QWidget*, const QString& text) override { warnings.push_back(text); }
    bool AskYesNo(QWidget*, const QString& text) override
    {
        questions.push_back(text);
        return answerYes;
    }
    bool AskOkCancel(QWidget*, const QString& text) override
    {
        questions.push_back(text);
        return answerYes;
    }
    void ShowInformation(QWidget*, const QString& text) override { informations.push_back(text); }
    bool RunDialog(QDialog& dialog) override
    {
        ++dialogs;
        if (editDialog) editDialog(dialog);
        return acceptDialog;
    }
    QString ChooseOpenFile(QWidget*, const QString& current, const QString&) override
    {
        offeredFile = current;
        return chosenFile;
    }

    std::vector<QString> errors;     // stop icon
    std::vector<QString> warnings;   // exclamation icon
    std::vector<QString> questions;
    std::vector<QString> informations;
    bool answerYes = false;
    int dialogs = 0;
    bool acceptDialog = true;
    std::function<void(QDialog&)> editDialog;
    QString offeredFile;
    QString chosenFile;
};
