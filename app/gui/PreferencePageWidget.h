#pragma once
// The widget side of a settings-sheet page, thin over its model
// (PreferencePage, app/shell): it holds the page's controls by their ids in
// window order, exchanges the model's members with them, and applies the
// model's access levels on the first display and again every time the page
// is shown (never reloading the values). A page that refuses a typed value
// shows its box and stays.
//
//   class PrefExampleWidget : public PreferencePageWidget {
//       void WriteFields() override { Edit(1021)->setText(...); }
//       bool ReadFields() override { return ReadInteger(1021, 1, 100, m_model.m_frequency); }
//   };
//
// The boxes and modal dialogs of the pages go through PreferenceMessages, so
// that tests answer them. GUI thread only; the sheet owns its pages.

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/shell/PreferencePage.h"

class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QRadioButton;

// The boxes and modal dialogs of the pages.
class PreferenceMessages {
public:
    virtual ~PreferenceMessages() = default;
    // Stop icon, caption "Vorn -  Error".
    virtual void ShowError(QWidget* parent, const QString& text);
    // Exclamation icon, caption "Vorn -  Error": the boxes of the Dovan page.
    virtual void ShowWarning(QWidget* parent, const QString& text);
    // Question icon, Yes and No, caption "Vorn -  Error"; true for Yes.
    virtual bool AskYesNo(QWidget* parent, const QString& text);
    // Stop icon, OK and Cancel, caption "Vorn -  Error"; true for OK.
    virtual bool AskOkCancel(QWidget* parent, const QString& text);
    // Information icon, the program's caption.
    virtual void ShowInformation(QWidget* parent, const QString& text);
    // Runs a page's own modal dialog; true when it was closed with OK.
    virtual bool RunDialog(QDialog& dialog);
    // The file-open dialog; empty when cancelled.
    virtual QString ChooseOpenFile(QWidget* parent, const QString& current, const QString& filter);

    // The boxes shown where the caller gave none.
    static PreferenceMessages& Standard();
};

class PreferencePageWidget : public QWidget {
    Q_OBJECT
public:
    PreferencePageWidget(PreferencePage& model, PreferenceMessages& messages, QWidget* parent = nullptr);
    ~PreferencePageWidget() override;

    // The page's own set-up on its first display (values into the controls,
    // levels applied); later calls do nothing.
    void Initialize();
    bool IsInitialized() const { return m_initialized; }
    // The model's members into the controls.
    virtual void WriteFields() = 0;
    // The controls into the members; false, with the page's box shown and
    // the members of the refused field unchanged, when a value is refused.
    [[nodiscard]] virtual bool ReadFields() = 0;
    // Leaving the page, and OK while it is shown: false keeps the page.
    [[nodiscard]] virtual bool OnKillActive() { return ReadFields(); }
    // The model's map at its level over the controls, in window order.
    void ApplyAccessLevels();

    // The page's values, which the sheet stores after OK.
    PreferencePage& Model() { return m_pageModel; }
    // The control registered under the id; null for none.
    QWidget* Control(int id) const;
    QLineEdit* Edit(int id) const;
    QCheckBox* Check(int id) const;
    QRadioButton* Radio(int id) const;
    QLabel* Label(int id) const;

protected:
    // Registers a control under its id; window order is registration order.
    template <class Widget>
    Widget* Add(int id, Widget* widget)
    {
        m_controls.emplace_back(id, widget);
        return widget;
    }
    // The page's own steps of the first display, before the levels.
    virtual void OnInitDialog() { WriteFields(); }
    // Runs after every application of the levels.
    virtual void AfterAccessApplied() {}
    void showEvent(QShowEvent* event) override;

    // A field read as a number within low ... high; otherwise the range
    // message names the field's label and the page stays. The member stays
    // as it was when the field is refused.
    [[nodiscard]] bool ReadInteger(int fieldId, int labelId, int low, int high, int& member);
    [[nodiscard]] bool ReadDecimal(int fieldId, int labelId, int low, int high, double& member);
    void ShowRangeMessage(int labelId, int low, int high);
    // A field handed to read as text; the range message when read refuses it.
    [[nodiscard]] bool ReadField(int fieldId, int labelId, int low, int high,
                                 const std::function<bool(const std::string&)>& read);
    static bool IsChecked(QCheckBox* box);
    void SetChecked(int id, int value);

    PreferenceMessages& Messages() { return m_messages; }
    // The window the page's boxes belong to: the sheet.
    QWidget* BoxParent() { return window(); }

private:
    PreferencePage& m_pageModel;
    PreferenceMessages& m_messages;
    bool m_initialized = false;
    std::vector<std::pair<int, QWidget*>> m_controls;   // children, window order
};

// A label's text as a range message names it: without accelerator and colon.
QString PreferenceLabelName(const QString& text);

// Refills a page's list with the entries (bytes) and selects one; none when
// the list is empty.
void FillPreferenceList(QComboBox* list, const std::vector<std::string>& entries, int selected);
