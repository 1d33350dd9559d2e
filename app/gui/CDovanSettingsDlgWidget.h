#pragma once
// The window of the "Dovan" page (CDovanSettingsDlg, app/shell): the bar
// choice with the nominal length or the LED bar's serial number and the
// import of bar files, and a camera's last reference-check results with
// Reset and Report. The boxes go through PreferenceMessages, all with the
// exclamation icon; the report's file is asked through chooseReportFile,
// which tests replace.
//
// GUI thread only; the sheet owns the widget, the widget borrows the page.

#include <QString>
#include <functional>
#include <memory>

#include "app/gui/PreferencePageWidget.h"
#include "app/shell/CDovanSettingsDlg.h"

class QComboBox;
class QTableWidget;

class CDovanSettingsDlgWidget : public PreferencePageWidget {
    Q_OBJECT
public:
    // scale: the screen's scale factor, which the grid's columns follow.
    CDovanSettingsDlgWidget(CDovanSettingsDlg& page, PreferenceMessages& messages, double scale = 1.0,
                            QWidget* parent = nullptr);
    // The widget owns the page (the sheet's pages).
    CDovanSettingsDlgWidget(std::unique_ptr<CDovanSettingsDlg> page, PreferenceMessages& messages, double scale);

    void WriteFields() override;
    [[nodiscard]] bool ReadFields() override;
    // The fields, then a serial number for the LED bar; a refusal keeps the
    // page (and the sheet) open.
    [[nodiscard]] bool OnKillActive() override;

    // The save-file dialog of the report (default name given); empty when
    // cancelled.
    std::function<QString(const QString&)> chooseReportFile;

    QComboBox* SerialList() const { return m_serials; }
    QComboBox* CameraList() const { return m_cameras; }
    QTableWidget* Grid() const { return m_grid; }

protected:
    void OnInitDialog() override;
    void AfterAccessApplied() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Browse();
    void Report();
    void Reset();
    void ShowResults();
    // Columns 1 to 3 of fixed widths, the positions' column the rest.
    void LayoutResultsGrid();
    // A width at the screen's scale.
    int Scaled(int width) const;

    std::unique_ptr<CDovanSettingsDlg> m_owned;   // null when the page is borrowed
    CDovanSettingsDlg& m_page;
    QComboBox* m_serials = nullptr;
    QComboBox* m_cameras = nullptr;
    QTableWidget* m_grid = nullptr;
    double m_scale;
    bool m_filling = false;   // the lists are being refilled: their signals are no user's choice
};
