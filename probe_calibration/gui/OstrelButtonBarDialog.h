#pragma once
// "Customize Toolbar": arranges Ostrel's button bar. The buttons not on the
// bar (and a separator, always) stand on the left, the bar's buttons in
// their order on the right; Add, Remove, Move Up and Move Down change the
// bar at once, Reset goes back to the saved layout, Help says there is
// none. The window that opened it applies each change to its bar and saves
// the layout when the dialog closes. GUI thread only; modal.
//
//   OstrelButtonBarDialog customise(current, this);
//   connect(&customise, &OstrelButtonBarDialog::LayoutChanged, this, ...apply to the bar...);
//   connect(&customise, &OstrelButtonBarDialog::ResetRequested, this, [&] { customise.SetLayout(saved); });
//   customise.exec();   // then save customise.Layout()

#include <QDialog>

#include "probe_calibration/OstrelButtonBarLayout.h"

class QListWidget;
class QPushButton;

class OstrelButtonBarDialog : public QDialog {
    Q_OBJECT
public:
    explicit OstrelButtonBarDialog(const OstrelButtonBarLayout& layout, QWidget* parent = nullptr);

    const OstrelButtonBarLayout& Layout() const { return m_layout; }
    void SetLayout(const OstrelButtonBarLayout& layout);

    QListWidget* AvailableList() const { return m_available; }
    QListWidget* CurrentList() const { return m_current; }
    // The item's name in the lists: the command's, or "Separator".
    static QString ItemName(uint32_t command);

    // The steps the buttons take, on the lists' selected rows.
    void AddSelected();
    void RemoveSelected();
    void MoveSelected(bool up);

signals:
    void LayoutChanged(const OstrelButtonBarLayout& layout);
    void ResetRequested();
    void HelpRequested();

private:
    void Refill(int currentRow);
    void UpdateButtons();

    OstrelButtonBarLayout m_layout;
    QListWidget* m_available = nullptr;   // children of the dialog
    QListWidget* m_current = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
};
