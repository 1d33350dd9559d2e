#pragma once
// The window of the "Hardware Configuration::Probe Configuration" page
// (CTipDatabaseDlg, app/shell): the probe type, the Aerotip list with the
// chosen probe's tip database, and the user-defined probe with its port.
//
// GUI thread only; the sheet owns the widget, the widget borrows the page.

#include <memory>

#include "app/gui/PreferencePageWidget.h"
#include "app/shell/CTipDatabaseDlg.h"

class QButtonGroup;
class QComboBox;
class QTableWidget;

class CTipDatabaseDlgWidget : public PreferencePageWidget {
    Q_OBJECT
public:
    CTipDatabaseDlgWidget(CTipDatabaseDlg& page, PreferenceMessages& messages, QWidget* parent = nullptr);
    // The widget owns the page (the sheet's pages).
    CTipDatabaseDlgWidget(std::unique_ptr<CTipDatabaseDlg> page, PreferenceMessages& messages);

    void WriteFields() override;
    // Nothing is typed on this page; the choices reach the page as they are
    // made, and the user-defined probe the list shows when the page is left.
    [[nodiscard]] bool ReadFields() override;

    QComboBox* AerotipList() const { return m_aerotips; }
    QComboBox* UserProbeList() const { return m_userProbes; }
    QTableWidget* Grid() const { return m_grid; }

protected:
    void OnInitDialog() override;

private:
    void ShowGrid();

    std::unique_ptr<CTipDatabaseDlg> m_owned;   // null when the page is borrowed
    CTipDatabaseDlg& m_page;
    QButtonGroup* m_types = nullptr;
    QButtonGroup* m_ports = nullptr;
    QComboBox* m_aerotips = nullptr;
    QComboBox* m_userProbes = nullptr;
    QTableWidget* m_grid = nullptr;
    bool m_filling = false;
};
