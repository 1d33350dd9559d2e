#pragma once
// Everything Ostrel's main window works with apart from its widgets: the
// probe being calibrated, the records and wake-ups the threads share, the
// direction state, the calibration thread and the link thread to Vorn. The
// window holds one session and calls it from its own thread.
//
//   ProbeCalibrationSession session(sink);        // sink: Vorn's confirm and abort
//   session.CreateProbe(session.ReadProbeFile(path, tip));
//   if (!session.StartThreads()) ...;              // "Unable to start calibration!"
//   ...
//   if (session.NeedsSaveQuestion() && userSaysYes) session.Save(path, tip, diameter, record);
//   session.FreeProbe();                           // stops and joins both threads first
//
// The probe and the axis state are used under ProbeLock, which every
// calibration pass holds; the window takes it for the live copy, save and
// import. The threads always end before the probe goes, whichever way the
// session ends.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "probe_calibration/AerotipProbeFile.h"
#include "probe_calibration/CalibrationProcedure.h"
#include "probe_calibration/CalibrationState.h"
#include "probe_calibration/OstrelLinkIntake.h"
#include "probe_calibration/T6DProbe.h"

class ZCalibrationRecord;

class ProbeCalibrationSession {
public:
    // The sink outlives the session. channel names the link's shared objects
    // (tests use their own).
    explicit ProbeCalibrationSession(OstrelLinkSink& sink,
                                     std::string channel = ZSharedMemoryCommunication::kDefaultBaseName);
    ~ProbeCalibrationSession();   // FreeProbe
    ProbeCalibrationSession(const ProbeCalibrationSession&) = delete;
    ProbeCalibrationSession& operator=(const ProbeCalibrationSession&) = delete;

    // The probe before calibration: markers 1 to 9 at their nominal places on
    // the Aerotip, the tip radius half the diameter, not calibrated. Nothing
    // when a probe exists.
    void CreateProbe(double tipDiameter);
    // The calibration thread, then the link thread. False (and nothing runs)
    // when the probe is missing or either does not start.
    [[nodiscard]] bool StartThreads();
    // Stops the link thread (Vorn is told complete), then the calibration
    // thread, and waits for both.
    void StopThreads();
    bool ThreadsRunning() const;
    // Stops the threads, then frees the probe.
    void FreeProbe();

    // The probe changed since it was last saved or imported and its origin
    // is calibrated: the user is asked to save before the probe goes.
    bool NeedsSaveQuestion() const { return m_shared.changed != 0 && m_originDone; }
    // The tip's diameter as the probe file gives it (ReadTipDiameter); what
    // the file held is noted for the saves.
    double ReadProbeFile(const std::string& path, int tipNumber);
    // Stores the probe's LED model as the tip; the changed flag clears on
    // success. Only over the file as this session last read or wrote it: a
    // file that another calibration (another Ostrel) wrote since is left as
    // it is, OSTREL_SAVE_CHANGED. 0 or the code raised (SaveAerotipTip;
    // OSTREL_SAVE without a probe or before the file was read).
    [[nodiscard]] int Save(const std::string& path, int tipNumber, double tipDiameter, const ZCalibrationRecord& record);
    // Takes the tip's stored LED model into the probe and marks it calibrated
    // and unchanged; the file as read is the one later saves go over. 0 or
    // the code raised (ImportAerotipTip).
    [[nodiscard]] int Import(const std::string& path, int tipNumber);
    // The window saw three points of an origin calibration.
    void SetOriginDone() { m_originDone = true; }
    bool IsOriginDone() const { return m_originDone; }

    T6DProbe* GetProbe() { return m_probe.get(); }   // null before CreateProbe and after FreeProbe
    std::mutex& ProbeLock() { return m_probeLock; }
    AxisCalibration& Axes() { return m_axes; }       // under ProbeLock
    CalibrationShared& Shared() { return m_shared; }
    CCalibrationExchange& DialogRecord() { return m_dialogRecord; }

private:
    OstrelLinkSink& m_sink;
    std::string m_channel;
    CalibrationShared m_shared;
    CCalibrationExchange m_dialogRecord;
    std::mutex m_probeLock;
    AxisCalibration m_axes;
    bool m_originDone = false;
    // The probe file as this session last read or wrote it; none before it
    // was read.
    std::optional<ProbeFileStamp> m_fileKnown;
    // Declared before the threads, so that even without FreeProbe it goes
    // after them.
    std::unique_ptr<T6DProbe> m_probe;
    std::unique_ptr<CalibrationProcedure> m_procedure;   // borrows *m_probe
    std::unique_ptr<OstrelLinkIntake> m_intake;
};
