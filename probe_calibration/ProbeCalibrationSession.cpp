#include "probe_calibration/ProbeCalibrationSession.h"

#include "math/IntMatrix.h"
#include "math/VectorArray.h"
#include "core/ZErrorReport.h"
#include "probe_calibration/AerotipProbeFile.h"
#include "probe_calibration/ProbeCalibrationErrors.h"

namespace {

// Where the nine LEDs sit on the Aerotip, in mm, the tip at the origin.
constexpr double kNominalLeds[9][3] = {{0, 0, 247}, {-56, 0, 16}, {56, 0, 16}, {8, 0, 263}, {-75, 0, 16},
                                       {65, 0, 0},  {-8, 0, 263}, {-65, 0, 0}, {75, 0, 16}};

}  // namespace

ProbeCalibrationSession::ProbeCalibrationSession(OstrelLinkSink& sink, std::string channel)
    : m_sink(sink), m_channel(std::move(channel))
{
}

ProbeCalibrationSession::~ProbeCalibrationSession()
{
    FreeProbe();
}

void ProbeCalibrationSession::CreateProbe(double tipDiameter)
{
    if (m_probe) return;
    IntArray markerList(9);
    VectorArray model(9, 1.0);
    for (int i = 0; i < 9; ++i) {
        markerList[i] = i + 1;
        for (int axis = 0; axis < 3; ++axis) model(axis, i) = kNominalLeds[i][axis];
    }
    m_probe = std::make_unique<T6DProbe>(nullptr, nullptr, markerList, model, tipDiameter * 0.5, 0);
    m_originDone = false;
}

bool ProbeCalibrationSession::StartThreads()
{
    if (!m_probe || ThreadsRunning()) return false;
    m_procedure = std::make_unique<CalibrationProcedure>(m_shared, m_dialogRecord, *m_probe, m_probeLock, m_axes);
    m_intake = std::make_unique<OstrelLinkIntake>(m_shared, m_dialogRecord, m_sink, m_channel);
    if (m_procedure->Start() && m_intake->Start()) return true;
    StopThreads();
    return false;
}

void ProbeCalibrationSession::StopThreads()
{
    m_intake.reset();      // joins
    m_procedure.reset();   // joins
}

bool ProbeCalibrationSession::ThreadsRunning() const
{
    return (m_intake && m_intake->IsRunning()) || (m_procedure && m_procedure->IsRunning());
}

void ProbeCalibrationSession::FreeProbe()
{
    // The threads stop before the probe goes: a calibration pass may still be
    // writing its LED model.
    StopThreads();
    std::lock_guard lock(m_probeLock);
    m_probe.reset();
}

double ProbeCalibrationSession::ReadProbeFile(const std::string& path, int tipNumber)
{
    // Noted before the read: a file written in between is taken as changed.
    m_fileKnown = StampProbeFile(path);
    return ReadTipDiameter(path, tipNumber);
}

int ProbeCalibrationSession::Save(const std::string& path, int tipNumber, double tipDiameter,
                                  const ZCalibrationRecord& record)
{
    VectorArray markers;
    {
        std::lock_guard lock(m_probeLock);
        if (!m_probe || !m_fileKnown) return SetRootErrorFromMap(OSTREL_SAVE);
        markers = m_probe->GetMarkerLocation();
    }
    // Vorn may have ended this calibration and started another, whose
    // Ostrel stored its tip since: that tip is the newer one and stays.
    if (StampProbeFile(path) != *m_fileKnown) return SetRootErrorFromMap(OSTREL_SAVE_CHANGED);
    if (const int result = SaveAerotipTip(path, tipNumber, tipDiameter, markers, record)) return result;
    m_fileKnown = StampProbeFile(path);
    m_shared.changed = 0;
    return 0;
}

int ProbeCalibrationSession::Import(const std::string& path, int tipNumber)
{
    const ProbeFileStamp read = StampProbeFile(path);
    VectorArray markers;
    if (const int result = ImportAerotipTip(path, tipNumber, markers)) return result;
    m_fileKnown = read;
    std::lock_guard lock(m_probeLock);
    if (m_probe) {
        m_probe->SetMarkerLocation(markers);
        m_probe->SetCalibrated(1);
    }
    m_shared.changed = 0;
    return 0;
}
