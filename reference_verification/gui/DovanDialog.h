#pragma once
// Dovan's window: guides the user through the bar positions of a camera's
// verification, shows each evaluated position and the results of all, and
// on OK writes the results and the camera's corrected TPC file.
//
// Left, the "Current Measurement" table: the position to measure with its
// preview and the point counter, then the evaluated position with its
// length, deviation and warning. Right, the "Measurement Results" table:
// the accepted positions and the compensations, coloured by tolerance.
//
//   DovanDialog dialog(options);
//   if (!dialog.Initialise()) return 1;   // the reason was shown
//   dialog.show();                        // the link thread runs from here
//
// GUI thread only. The link thread reaches the dialog through the sink
// calls, which queue their work onto the GUI thread and never wait for it,
// so that ending the link thread from the GUI thread cannot block.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>
#include <QPixmap>

#include "math/FltMatrix.h"
#include "reference_verification/DovanCommandLine.h"
#include "reference_verification/DovanLinkIntake.h"
#include "settings/DovanSettings.h"

class DovanProcedure;
class QLabel;
class QPushButton;
class QTableWidget;
class QToolButton;

struct DovanDialogOptions {
    DovanCommandLine commandLine;
    // The program's folder; relative paths lie in it.
    std::string programFolder;
    // The channel's shared objects (tests use their own); no link when empty.
    std::string channelBaseName = ZSharedMemoryCommunication::kDefaultBaseName;
    // Shows a message to the user; a message box unless set.
    std::function<void(const QString&)> showMessage;
};

class DovanDialog : public QDialog, public DovanLinkSink {
    Q_OBJECT
public:
    explicit DovanDialog(DovanDialogOptions options, QWidget* parent = nullptr);
    ~DovanDialog() override;   // the link thread has ended before the dialog goes

    // Settings, TPC file and camera parameters, then the tables, then the
    // link. False, the reason shown, when the program cannot go on.
    [[nodiscard]] bool Initialise();

    // DovanLinkSink, on the link thread: each queues its work.
    void OnSample(const double temperatures[3], const Vector& point, const VectorArray& leds) override;
    void OnDeletePoint() override;
    void OnPeerConfirm() override;
    void OnPeerAbort() override;
    void OnLinkFailed() override;

    const DovanProcedure& Procedure() const { return *m_procedure; }
    QTableWidget* CurrentTable() const { return m_currentTable; }
    QTableWidget* ResultsTable() const { return m_resultsTable; }
    QPushButton* NextButton() const { return m_nextButton; }
    QPushButton* BackButton() const { return m_backButton; }
    QPushButton* DeleteButton() const { return m_deleteButton; }
    QPushButton* OkButton() const { return m_okButton; }
    QPushButton* CancelButton() const { return m_cancelButton; }
    QToolButton* OrientationButton() const { return m_orientationButton; }

public slots:
    void accept() override;   // OK
    void reject() override;   // Cancel: nothing is written

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWindow();
    void SetupCurrentTable();
    // The two tables' rows and columns for their present size and whether a
    // result is shown.
    void LayoutGrids();
    void LoadPreviews();
    void OnNext();
    void OnBack();
    void OnDeletePosition();
    void OnChangeOrientation();
    void ShowAbout();
    void Refresh();
    void RefreshCurrentTable();
    void RefreshResultsTable();
    void Shutdown();
    void ShowMessage(const QString& text);
    std::string ProgramPath(const std::string& path) const;

    DovanDialogOptions m_options;
    std::string m_settingsPath;
    DovanSettings m_settings;
    FltMatrix m_model;
    double m_h = 0.0;
    double m_tgAlfa0 = 0.0;
    std::unique_ptr<DovanProcedure> m_procedure;
    std::unique_ptr<DovanLinkIntake> m_intake;
    std::vector<QPixmap> m_previews;      // one per settings position; null when missing
    QPixmap m_cameraPictures[4];          // 0, 90, 180, 270 degrees
    bool m_finished = false;

    // Children of the dialog.
    QTableWidget* m_currentTable = nullptr;
    QTableWidget* m_resultsTable = nullptr;
    QLabel* m_orientationLabel = nullptr;
    QToolButton* m_orientationButton = nullptr;
    QPushButton* m_backButton = nullptr;
    QPushButton* m_nextButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
