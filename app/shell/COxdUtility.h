#pragma once
// One run of the automatic reference procedure: it checks and corrects the
// camera model of the selected camera with the automatic reference bar, a
// rigid bar with three LED pairs (X, D, Z) of known distances. The user
// carries the bar through a list of target positions; at each the procedure
// takes samples of one LED pair while the bar lies within tolerance, then
// identifies a correction of the camera model (the TPC parameters), shows
// the lengths before and after it, and on the user's OK writes the camera's
// TPC file and then its result file.
//
// The procedure thread (cOxdUtilityThread) makes the object, calls Init, then
// StartAcquisition and Process as the action demands, and destroys it. The
// object belongs to that thread; the window thread reaches it only through
// the window's callbacks: cancel (OnStopRequest: the atomic running flag, the
// locked channel-data queue, the owner's locked answers), rotate (the atomic
// camera orientation) and skip (a message to the procedure thread).
//
//   COxdUtility procedure(options);
//   int action = kOxdActionAcquire;
//   std::vector<int> repeat;
//   if (procedure.Init(&action) == 0)
//       while (action == kOxdActionAcquire && procedure.StartAcquisition(&action, &repeat) == 0 &&
//              action == kOxdActionProcess && procedure.Process(&action, &repeat) == 0) {}

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_data/VornAppFileLocations.h"
#include "app/shell/cAcquisitionWindowProxy.h"
#include "core/Clock.h"
#include "math/FltMatrix.h"
#include "math/Vector.h"
#include "reference/DovanResults.h"
#include "reference/ZAutoDovanData.h"
#include "settings/DovanSettings.h"
#include "settings/VornSettings.h"

class ChannelDataQueue;
class OxdThreadMessageQueue;
class VornGuiBoundaryInterfaceForOxdGui;
class ZUnifiedEzqModel;

// What comes next, as the procedure's steps and the results dialog set it.
enum OxdAction : int {
    kOxdActionStop = 1,      // the user ended the procedure; no error message
    kOxdActionProcess = 2,   // Process runs next; the dialog's OK
    kOxdActionAcquire = 3,   // StartAcquisition runs next; the dialog's Retry
    kOxdActionError = 4,     // the procedure failed
};

inline constexpr int VORNOXDUTILITY_INIT_EMPTY_CAMERA_SERIAL = 1340500;
inline constexpr int VORNOXDUTILITY_INIT_CAN_NOT_RETRIEVE_TPC_FILE = 1340501;
inline constexpr int VORNOXDUTILITY_INIT_CAN_NOT_READ_TPC_PARAMS = 1340502;
inline constexpr int VORNOXDUTILITY_INIT_CAN_NOT_READ_TARGET_POSITIONS = 1340503;
inline constexpr int VORNOXDUTILITY_INIT_CAN_NOT_REACH_APP_SETTINGS = 1340504;
inline constexpr int VORNOXDUTILITY_INIT_EMPTY_EZQ_SERIAL = 1340505;
inline constexpr int VORNOXDUTILITY_INIT_CAN_NOT_LOAD_EZQ_MODEL = 1340506;
inline constexpr int VORNOXDUTILITY_INIT_CAN_NOT_INITIALIZE_ACQUISITION_WINDOW = 1340507;
inline constexpr int VORNOXDUTILITY_INIT_ACQUISITION_WINDOW_CAN_NOT_REACH_APP_SETTINGS = 1340508;
inline constexpr int VORNOXDUTILITY_INIT_ACQUISITION_WINDOW_DIALOG_ERROR = 1340516;
inline constexpr int VORNOXDUTILITY_CALCULATE_QIDENTOXD_FAILED = 1340517;
inline constexpr int VORNOXDUTILITY_PROCESS_CALCULATE_FAILED = 1340518;
inline constexpr int VORNOXDUTILITY_PROCESS_CAN_NOT_RETRIEVE_TPC_FILE = 1340519;
inline constexpr int VORNOXDUTILITY_PROCESS_CAN_NOT_WRITE_TPC_FILE = 1340520;
inline constexpr int VORNOXDUTILITY_START_ACQUISITION_NOT_INITIALIZED = 1340521;
inline constexpr int VORNOXDUTILITY_PROCESS_CAN_NOT_WRITE_RESULT_FILE = 1340522;
inline constexpr int VORNOXDUTILITY_CANNOT_LOAD_DOVANSETTINGS = 1340523;
inline constexpr int VORNOXDUTILITY_PROCESS_ERROR_IN_RESULT_DLG = 1340525;
inline constexpr int VORNOXDUTILITY_INIT_INVALID_CAMERA_GEOMETRY = 1340526;
inline constexpr int VORNOXDUTILITY_INIT_EZQ_SERIAL_NOT_A_NAME = 1340527;

// One accepted measurement: the two LEDs of the measured pair (the
// lower-numbered first), in camera coordinates.
struct OxdSamplePair {
    Vector first;
    Vector second;
};

// One selected target position and what was measured there.
struct OxdTargetRecord {
    std::vector<OxdSamplePair> samples;   // sized to the samples per target
    std::vector<int> pairIndices;         // the LED pair (0 X, 1 D, 2 Z) of each sample
    DovanPositionResult result;
    bool accepted = false;                // measured to the end, not skipped
    int index = 0;                        // the place in the target list
};

// The LED pair a target measures: its ID holds "X" (0), else "D" (1), else 2.
[[nodiscard]] int GetOxdPairOfTarget(const std::string& targetId);
// The visit order of a pass: the repeat list's first entries when it is not
// empty and not as long as the target list, otherwise every target in order.
std::vector<int> GetOxdVisitOrder(const std::vector<int>& repeat, size_t targetCount);
// The allowed absolute deviation (mm) of a length of nominal mm at a target
// whose centre lies at depth z (mm): zone 1 below 3000, zone 2 up to 5000,
// zone 3 beyond; (A + B x length in m) micrometres.
double GetOxdZoneTolerance(const DovanZoneTolerances& zones, double z, double nominal);

class COxdUtility {
public:
    struct Options {
        VornGuiBoundaryInterfaceForOxdGui* owner = nullptr;   // borrowed; outlives the procedure
        AcquisitionWindowPort* port = nullptr;                // the window side; borrowed
        OxdThreadMessageQueue* messages = nullptr;            // this thread's; borrowed
        // The application's paths; none when its settings cannot be reached.
        std::optional<VornAppFileLocations> fileLocations;
        std::string programFolder;       // where relative paths start; empty: the program's folder
        std::string settingsPath;        // empty: the reference-check settings file beside the program
        std::string dumpFolder = "../datadump";
        Clock clock;
        std::function<void(const std::string&)> debugOutput;   // empty: DebugLine
        // How often the acquisition publishes to the window (the window refreshes every 100 ms).
        uint32_t refreshPeriodMs = 100;
        // Writes the camera's TPC file whole; empty: WriteTPCFile (tests hand in a failing one).
        std::function<bool(const std::string& path, const FltMatrix& model, double h, double tgAlfa0)> writeTpcFile;
    };
    // Percent 0..100 and the step's text; false asks the procedure to stop.
    using ProgressCallback = std::function<bool(int percent, const std::string& text)>;

    // Opens the acquisition window's thread side and registers the window's callbacks.
    explicit COxdUtility(Options options);
    // Closes the window, writes the camera orientation back into the
    // settings file when Init loaded it, tells the owner that the procedure ended.
    ~COxdUtility();
    COxdUtility(const COxdUtility&) = delete;
    COxdUtility& operator=(const COxdUtility&) = delete;

    void SetProgressCallback(ProgressCallback callback) { m_progress = std::move(callback); }

    // 0, or an error of the table (1340500 to 1340527); *action becomes 1
    // when the user stopped meanwhile (result 0).
    [[nodiscard]] int Init(int* action);
    [[nodiscard]] int InitAcquisitionWindow(const std::string& cameraSerial, int* action);
    // One pass over the targets (or the repeat list's): 0 with action 2 when
    // done, 1 when stopped; 1340521 or 1340516 with action 4.
    [[nodiscard]] int StartAcquisition(int* action, std::vector<int>* repeat);
    // The identification from every accepted sample; 0 or 1340517.
    [[nodiscard]] int Calculate();
    // Calculates, shows the results and acts on the user's answer: OK writes
    // the TPC file, then the result file; Retry fills the repeat list.
    [[nodiscard]] int Process(int* action, std::vector<int>* repeat);

    // The pair index when the measurement is accepted for the target, -1
    // otherwise; sets the LED statuses shown and hands the deviation to the window.
    [[nodiscard]] int CheckTargetPosition(ZAutoDovanData& measurement, int target);
    // Fills the selected targets from all by the camera's index list.
    [[nodiscard]] bool SelectTargetPositions(const std::vector<OxdTargetPositionID>& all,
                                             const std::string& cameraSerial);
    // The window's cancel (window thread): asks "Quit anyway?"; true stops.
    [[nodiscard]] bool OnStopRequest();
    // Empties the channel-data queue.
    void StopCollectingData();

    // The proxy of the acquisition window (the thread shows the initialisation progress through it).
    cAcquisitionWindowProxy* GetProxy() { return m_proxy.get(); }

private:
    [[nodiscard]] bool ReportProgress(int step);
    void Reset();
    void Debug(const std::string& line) const;
    void PushAnswer(int answer);
    [[nodiscard]] int LoadReferenceSettings();
    void WriteBackReferenceSettings();
    [[nodiscard]] int ConfigureWindow(const std::string& cameraSerial, int* action);
    // Waits for the next record a short while (the messages are looked at
    // between two waits).
    void WaitForRecords(ChannelDataQueue* queue);
    // One target of the acquisition loop: 0, or 1 when it was skipped.
    [[nodiscard]] bool AcquireTarget(int target, bool& resultsFlag, bool& errorFlag);
    void TakeRecord(std::pair<int, std::vector<std::unique_ptr<ZValue>>>& record, ZAutoDovanData& measurement,
                    int target, int& taken, bool& resultsFlag, bool& errorFlag, int64_t& nextRefresh,
                    Clock::TimePoint started);
    void EvaluateTargets();
    [[nodiscard]] int WriteCameraFiles(int* action);
    std::string ProgramPath(const std::string& path) const;

    Options m_options;
    ProgressCallback m_progress;
    std::unique_ptr<cAcquisitionWindowProxy> m_proxy;
    std::atomic<ChannelDataQueue*> m_queue{nullptr};   // read by the cancel callback too

    VornSettings m_settings;                 // the copy taken from the owner in Init
    DovanSettings m_reference;               // the reference-check settings as loaded
    bool m_referenceLoaded = false;
    std::atomic<int32_t> m_cameraOrientation{0};   // the window's rotate callback writes it
    std::atomic<bool> m_running{true};             // the window's cancel callback clears it

    std::vector<OxdTargetRecord> m_records;
    std::vector<double> m_nominalLengths;
    std::vector<OxdTargetPositionID> m_targets;
    unsigned m_samplesPerTarget = 0;
    double m_cosAxisTolerance = -1.0;
    Vector m_centerTolerance{0.0, 0.0, 0.0, 1.0};
    double m_qidentResidualTolerance = -1.0;
    double m_h = -1.0;
    double m_tgAlfa0 = -1.0;
    FltMatrix m_identifiedModel;
    FltMatrix m_cameraModel;
    FltArray m_identifiedParameters{10};
    double m_temperatureSums[3] = {0.0, 0.0, 0.0};
    int m_temperatureCount = 0;
    double m_temperatureMeans[3] = {0.0, 0.0, 0.0};
    std::unique_ptr<ZUnifiedEzqModel> m_barModel;
    bool m_initialised = false;
    DovanZoneTolerances m_zoneTolerances;
    std::string m_description;
    std::string m_cameraSerial;
    std::string m_barSerial;
};
