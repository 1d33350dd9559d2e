#pragma once
// The toolbar window: the row of buttons through which the user drives the
// measuring system and, under the option buttons, the status fields with the
// status line. It sits inside the main window's band. Every 50 ms it shows
// the next pending error message of other threads and refreshes its look
// from the GUI document (the decisions are ToolbarStatusRefresh's); a button
// press becomes a GUI command in the boundary's queue, or a call on the
// application object.
//
// GUI thread only. Owned by the main window (Qt parent).

#include <QWidget>
#include <bitset>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/shell/FeedbackGridLayout.h"
#include "app/shell/SettingsSheetState.h"
#include "app/shell/ToolbarStatusRefresh.h"
#include "core/Clock.h"

class QLabel;
class QMessageBox;
class QToolButton;
class VornApp;
class VornDropDownList;
class PreferenceMessages;
class VornProbeAssistantWindow;
class VornSettingsSheet;

class VornToolbarWindow : public QWidget {
    Q_OBJECT
public:
    struct Options {
        Clock clock;              // the refresh throttle, the double-press guard, the boxes' quiet spell
        bool startTimer = true;   // tests drive Tick themselves
        // Runs the settings sheet; true for OK. Empty: modal, as the user
        // closes it (tests answer it themselves).
        std::function<bool(VornSettingsSheet&)> runSettingsSheet;
        // The boxes of the sheet's pages; null: the standard boxes.
        PreferenceMessages* preferenceMessages = nullptr;
    };

    VornToolbarWindow(VornApp& app, Options options, QWidget* parent = nullptr);
    ~VornToolbarWindow() override;

    // One refresh: the next pending error box, then the look.
    void Tick();
    void UpdateDialog();
    // lParam of the enable message: 0 leaves the buttons as configured.
    void EnableToolBar(bool enabled) { m_toolbarEnabled = enabled; }
    void ShowManual();
    // The settings sheet on the page chosen last, modal; on OK the pages'
    // values go into the settings, which are released (and the application
    // settings saved when asked). A second call while it is open does nothing.
    void OnSettings(bool saveAppSettings);
    bool IsSettingsSheetOpen() const { return m_sheetState.IsOpen(); }
    // A right-click on a button: the sheet opens on the button's page.
    void OnButtonRightClick(int commandId);
    // The two views: the buttons (upper) or the status fields and line
    // (lower). The band shows one at a time; a switch is immediate.
    void ShowUpperView();
    void ShowLowerView();
    bool IsUpperView() const { return m_upperView; }
    // Asked before the worker's wish for the lower view is followed: while it
    // answers true (the cursor rests on the band) the upper view stays.
    void SetUpperViewHold(std::function<bool()> holds) { m_upperViewHold = std::move(holds); }
    // The height of one view: the band's height.
    int ViewHeight() const { return sizeHint().height() / 2; }

    // The drop-down lists of the start button (cameras; offered only with
    // more than one camera) and of the dynamic-reference button (the file's
    // parts; a file that does not read leaves the list as it was).
    void UpdateCameraDropDown();
    // Takes off the buttons the toolbar configuration removes, shows the
    // others, and lays the status fields out under their buttons again.
    void UpdateToolbarAndFeedbackGrid();
    void UpdateDynReferenceDropDown(bool reload);
    // While a list is open the band does not roll its views.
    bool IsDropDownOpen() const { return m_dropDownOpen; }
    // Whether the probe assistant shows (as the assistant's page of the
    // settings sheet leaves it); the next refresh follows.
    void SetAssistantShown(bool shown) { m_refresh.SetAssistantShown(shown); }

    // What a test or the main window reads.
    QToolButton* Button(int commandId) const;
    QString StatusText() const;
    QString StatusFieldText(int commandId) const;
    QLabel* StatusField(int commandId) const;
    QMessageBox* ErrorBox() const { return m_errorBox; }
    // Null before the first refresh.
    VornProbeAssistantWindow* Assistant() const { return m_assistant; }
    // The list of button 1110 or 1117; null for any other.
    VornDropDownList* DropDown(int commandId) const;

signals:
    void BringToForegroundRequested();
    void ViewChanged();
    // The user clicked a view toggle: the cursor is on the band.
    void ViewToggled();
    // The toolbar's position changed: the band moves to the other edge.
    void LayoutRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void OnCommand(int commandId);
    void OnCameraPicked(int index);
    void OnDynReferencePicked(int index);
    void PushGuarded(int commandId, int code);
    void LayoutStatusFields();
    void StyleStatusField(int commandId);
    void ApplyLook(const ToolbarLook& look);
    void ReactToPendingErrorMessages();
    void ShowError(const QString& text);
    VornProbeAssistantWindow* EnsureAssistant();
    // Button 1122: the assistant shown or hidden at once; the refresh keeps
    // the choice.
    void ToggleAssistant();
    void FitStatusText();

    VornApp& m_app;
    Options m_options;
    SettingsSheetState m_sheetState;
    ToolbarStatusRefresh m_refresh;
    DoublePressGuard m_guard;
    PendingErrorPresenter m_errors;
    bool m_toolbarEnabled = true;
    bool m_workerAtWork = false;   // a measurement or any calibration, as the last refresh saw it
    bool m_upperView = true;
    std::function<bool()> m_upperViewHold;
    std::map<int, QToolButton*> m_buttons;             // by command, children
    std::map<int, QLabel*> m_statusFields;             // by status command, children
    std::map<int, FeedbackCellBorder> m_fieldBorders;  // by status command
    std::map<int, bool> m_fieldGreen;                  // by status command
    QWidget* m_feedback = nullptr;
    QLabel* m_statusIcon = nullptr;
    QLabel* m_statusText = nullptr;
    QMessageBox* m_errorBox = nullptr;                 // the open error box, child
    QMessageBox* m_manualBox = nullptr;
    VornProbeAssistantWindow* m_assistant = nullptr;   // child window, made on the first refresh
    VornDropDownList* m_cameraList = nullptr;          // child
    VornDropDownList* m_dynRefList = nullptr;          // child
    bool m_dropDownOpen = false;
};
