#pragma once
// The results of the automatic reference check of one camera: per accepted
// bar position the tolerance and the deviations before and after the
// camera-model correction, coloured by tolerance, and a tick per position
// that marks it for repetition. OK (only when every deviation after is
// within tolerance), Cancel, Retry with the ticked positions, or an HTML
// report. Modeless, on the GUI thread: the procedure, on its own thread,
// waits for Finished (see AcquisitionWindowQtPort). OK only reports the
// decision; the procedure stores the camera model and then the results.
//
//   auto* dialog = new cOxd_ResultsDlg(input, scale);
//   connect(dialog, &cOxd_ResultsDlg::Finished, [=](int code) { use(code, dialog->Repeat()); dialog->deleteLater(); });
//   dialog->Start();

#include <QDialog>
#include <string>
#include <vector>

#include "app/shell/OxdResultsTable.h"

class QLabel;
class QPushButton;
class QTableWidget;

class cOxd_ResultsDlg : public QDialog {
    Q_OBJECT
public:
    // date, when empty, becomes now as the user's locale writes it.
    explicit cOxd_ResultsDlg(OxdResultsInput input, double scale = 1.0, std::string date = {},
                             QWidget* parent = nullptr);

    // Shows it centred on the screen.
    void Start();
    // Ends it with kStopped (the procedure was asked to stop); nothing once it ended.
    void Stop();
    // 0 while it runs, then one of OxdResultsTable's codes.
    int ResultCode() const { return m_result; }
    // The target indices the user marked, after a Retry.
    const std::vector<int32_t>& Repeat() const { return m_repeat; }
    const OxdResultsTable& Table() const { return m_table; }

    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }
    QPushButton* RetryButton() const { return m_retry; }
    QPushButton* ReportButton() const { return m_report; }
    QTableWidget* Grid() const { return m_grid; }

signals:
    // Once, with the result code.
    void Finished(int result);

public slots:
    void reject() override;   // the close box and Escape act as Cancel

private:
    void OnOk();
    void OnRetry();
    void OnReport();
    void End(int result);
    void FillGrid(double scale);

    OxdResultsTable m_table;
    std::vector<int32_t> m_repeat;
    int m_result = 0;
    QTableWidget* m_grid;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QPushButton* m_retry;
    QPushButton* m_report;
};
