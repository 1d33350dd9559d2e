#pragma once
// The set-up builder: turns the settings and the connected hardware into the
// measurement set-up document that the controller service evaluates.
//
//   ZVornXmlBuilder builder(0);                       // document with the standard devices
//   if (builder.DefineZ740Systems(...) != 0) ...      // cameras first, always
//   if (builder.DefineAerotip(...) != 0) ...
//   if (builder.TrackAerotip(serial, centre) != 0) ...
//   std::string text;
//   builder.GetXml(text);                             // completes every camera, writes
//
// One builder serves one document and one thread. Every operation that adds
// pieces returns 0 or the code it raised as the root error of the calling
// thread (texts in SetupBuilderRegistration.cpp); it checks all its
// preconditions first, so a refused call leaves the document and the records
// as they were. The pieces of a document find one another by their ids,
// fixed texts or templates filled with a serial or a number.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/ZErrorReport.h"
#include "math/FltMatrix.h"
#include "math/Frame.h"
#include "math/Vector.h"
#include "math/VectorArray.h"
#include "settings/VeliqProbeSettings.h"
#include "settings/ZCameraTemperatureTestSettings.h"
#include "settings/ZImageModeSettings.h"
#include "settings/ZProbeSettings.h"
#include "settings/ZTemperatureSettings.h"
#include "setup_builder/ZVornXmlBuilderErrors.h"

class ZXmlInitialisation;
class ZXmlConditionEvent;
class ZZ740CycleSettings;
class ZZ740CameraSettings;

// The class id under which the builder logs its errors.
inline constexpr int kVornXmlBuilderClassId = 12300;
// The agent identity written into every set-up the builder makes.
inline constexpr int32_t kVornXmlBuilderAgentIdentity = 2600;

// How a triggered Aerotip behaves besides its averaging and its delay
// (ZVornXmlBuilder::TriggerAerotip, TriggerAerotipPreTouch).
struct AerotipTriggerOptions {
    // Scanning button event codes (4 x button + word) that switch from
    // triggering to scanning and back; the pre-touch triggering takes them
    // and sets up no scanning.
    std::vector<int32_t> scanStartEvents;
    std::vector<int32_t> scanStopEvents;
    // Only the program's "TAKETRIGGER" triggers, no short button release.
    bool noButtonTrigger = false;
    // Poses the service accepted with reservations (orange) count as measured.
    bool allowOrangeMeasurements = false;
    // Without scanning, a long press of buttons 1-4 beeps until the release.
    bool beepOnLongPress = false;
    // The whole trigger buffer goes out on every cycle, without the slip
    // gate (TriggerAerotip only).
    bool outputTriggerBuffer = false;
};

class ZVornXmlBuilder {
public:
    // Registers the class name with the logger, reads the program's version
    // and starts the first document (Reset).
    explicit ZVornXmlBuilder(uint8_t debugLevel);
    virtual ~ZVornXmlBuilder();
    ZVornXmlBuilder(const ZVornXmlBuilder&) = delete;
    ZVornXmlBuilder& operator=(const ZVornXmlBuilder&) = delete;

    // Starts a new document with the standard devices. The cameras, probe
    // registries and per-camera records stay: one builder serves one document.
    void Reset(uint8_t debugLevel);

    // Adds the devices and channel groups every document starts with and
    // clears the cycle period, the tracked and triggered serials and the
    // exclusive-scanning flag. Called by Reset on a new root.
    void DefineStandardDevices();

    // The position of the first defined camera with exactly that serial, or
    // the number of defined cameras when there is none.
    uint32_t GetCameraIndex(std::string cameraSerial) const;
    // The message the probe control device sends for a button event code:
    // 0-19 the Aerotip's buttons 0-4, 20-27 the Veliq's buttons 0-1 (four
    // words per button); empty for any other code.
    static std::string GetProbeButtonEventMessage(std::string probeName, int code);

    // ---- camera system, completion, idle set-up ----------------------------

    // The camera network with its input channels "time-in" and "Led %d in";
    // records the cameras, the LEDs per camera and the cycle period. Comes
    // before every other operation that adds pieces. The cycle settings of
    // the second and later cameras are switched to follower state in place.
    [[nodiscard]] int DefineZ740Systems(const std::vector<std::pair<std::string, std::string>>& cameras,
                                        const std::vector<std::string>& compensationParameters,
                                        const std::vector<ZCameraTemperatureTestSettings>& temperatureTestSettings,
                                        const std::vector<FltArray>& temperatureArrays,
                                        ZZ740CycleSettings* cycleSettings, const ZZ740CameraSettings* cameraSettings,
                                        bool initialisationCaching, bool filtering, double passband_Hz,
                                        double stopband_Hz, double attenuation_dB, double monitoringRetention,
                                        double monitoringWarningLevel, double monitoringCutoffLevel,
                                        const std::string& targetPlatform, int32_t alarmRefreshPeriod,
                                        int32_t bufferSize);
    // Completes every defined camera with the default pieces it lacks (and
    // tracks the triggered Aerotip when nothing is tracked), then writes the
    // whole document.
    std::string GetXml();
    // The small set-up of the idle state, in a document of its own; either
    // serial may be empty.
    std::string CreateIdleXml(std::string aerotipSerial, std::string veliqSerial) const;

    // ---- Aerotip probe, tip checks, feedback events, tracking --------------

    // One Aerotip probe seen by a defined camera: its probe control and
    // feedback devices, the tips of its three LED triplets, the depth-dependent
    // quality checks and the verified tip "Aerotip %s Tip Position", the
    // three-coloured LED, message and button events. ledModel holds the nine
    // LEDs in the order of the camera's first nine LED channels;
    // orientationModel at least LED 1 of each triplet. With
    // withoutStatus40Event the tip position's status 40 raises no event.
    // Refused (nothing changed) for an unknown camera, a model of another
    // size, a camera of fewer than nine LEDs (1230050), a negative button
    // delay (1230051) and a document without "Probe Feedback" (1230052).
    [[nodiscard]] int DefineAerotip(std::string cameraSerial, std::string serial, int32_t tipNumber,
                                    const VectorArray& ledModel, const VectorArray& orientationModel,
                                    const ZProbeSettings& probeSettings,
                                    const ZTemperatureSettings& temperatureSettings, bool withoutStatus40Event);
    // The polynomial sum(coefficients[i] * input^i) as the variable `output`,
    // evaluated by Horner's rule in the engine; `source` is the source of its
    // first constant. An empty coefficient array adds nothing.
    static void DefinePolynomial(ZXmlInitialisation* root, FltArray coefficients, std::string input,
                                 std::string source, std::string output, uint32_t engine);

    // Makes a defined Aerotip the tracked probe; its tip, corrected for the
    // camera's jump and the workpiece temperature about the centre, goes out
    // on "Aerotip Tracking Output". Refused (nothing changed) for an unknown
    // probe, when a probe is tracked already, when another probe is
    // triggered, and for a document without the tracking output (1230053).
    [[nodiscard]] int TrackAerotip(std::string serial, const Vector& workpieceCentre);

    // ---- triggering, pre-touch triggering, exclusive scanning --------------

    // Makes a defined Aerotip the triggered probe: a short release of buttons
    // 1-4 (unless noButtonTrigger) or "TAKETRIGGER" records triggerAveraging
    // valid tip poses, after triggerPointDelay_s when above 0, into a buffer
    // whose average goes out on "Aerotip Trigger Output" when the tip did not
    // slip (the whole buffer on every cycle when outputTriggerBuffer). With
    // scanning button event codes (4 x button + word) and a ScanButtonMode
    // other than 0, those buttons switch to sending scan points on "Aerotip
    // Scanning Output". Refuses a document with exclusive scanning or another
    // triggered probe, a tracked probe other than this one, an averaging of 0
    // or one whose buffer or beep exceeds 32 bits, a negative delay or one
    // that gives no whole cycle, a cycle period of 0 where the delay or the
    // scan time step needs it, and scanning codes of the trigger buttons.
    [[nodiscard]] int TriggerAerotip(std::string serial, uint32_t triggerAveraging, int32_t triggerPointDelay_s,
                                     const AerotipTriggerOptions& options);
    // The triggering above with a pre-touch point: triggers alternate between
    // the pre-touch point and the touch, and the pose made of the touch
    // position, the line to the pre-touch position and the touch's Z axis
    // goes out on "Aerotip Trigger Output". The scanning lists and the delay
    // are taken and not used; the checks are those of TriggerAerotip without
    // the scanning ones.
    [[nodiscard]] int TriggerAerotipPreTouch(std::string serial, uint32_t triggerAveraging, int32_t triggerPointDelay_s,
                                             const AerotipTriggerOptions& options, int32_t preTouchDelay_ms);
    // The tracked Aerotip as a hand-held scanner: a short release of buttons
    // 1-4 toggles scanning, and scan points go out on "Aerotip Scanning
    // Output" every cycle, per time step or per distance step (ScanTriggerMode
    // 0, 1, other). Refuses a second call, a triggered probe, an undefined
    // probe, and for the time step a cycle period of 0 or a negative step.
    [[nodiscard]] int ExclusiveScanningAerotip(std::string serial);

    // ---- inactive Aerotip, Aerotip image mode, image mode ------------------

    // An Aerotip that is connected but not measured: its description on
    // "Probe Feedback" (when it has none), its three feedback channels, its
    // tri-colour LED switched off when measuring starts and every button event
    // reported on "Vorn Button Feedback" as 4 x button + word (0 to 19, the
    // same numbers as the measured probe). Records the probe like DefineAerotip.
    [[nodiscard]] int DefineInactiveAerotip(std::string cameraSerial, std::string probeSerial, int32_t tip,
                                            const ZProbeSettings& probeSettings,
                                            const ZTemperatureSettings& temperatureSettings);
    // Image mode with a defined Aerotip: a short release of button 1 to 4
    // collects 1.5 x `averaging` turbulence-checked positions of each of its
    // nine LEDs, averages them (at least `averaging` valid, 0 read as 1) and
    // streams each LED's trigger buffer on a channel of "Vorn Image Out".
    // `leaveOutStatus40` drops the two events on the status 40 (orange).
    // Refuses an unknown camera, a camera of fewer than nine LEDs (1230050),
    // a negative button delay, and an averaging count whose buffer or
    // acquisition time would not fit a 32-bit signed number.
    [[nodiscard]] int AerotipImageMode(std::string cameraSerial, std::string probeSerial, int32_t tip,
                                       const ZProbeSettings& probeSettings,
                                       const ZTemperatureSettings& temperatureSettings, uint32_t averaging,
                                       bool leaveOutStatus40);
    // Image mode on single LEDs of one camera (`imageModeLeds`: numbers from
    // 1 within the camera, at least one): each trigger (TriggerType 0 the
    // command "TAKEIMAGETRIGGER", 1 a travelled distance, 2 a period, any
    // other none) averages the next 1.5 x `averaging` compensated positions
    // of each LED (at least `averaging` valid; 0 reads as 1) onto channels
    // of "Vorn Image Out". Refuses a negative averaging count, and for the
    // time and distance triggers a negative time or delay, or a cycle
    // period of 0 (a document started anew before its cameras).
    [[nodiscard]] int DefineImageMode(std::string cameraSerial, const ZImageModeSettings& imageModeSettings,
                                      const std::vector<int>& imageModeLeds, const Vector& workpieceCenter,
                                      int averaging);

    // ---- Veliq probe -------------------------------------------------------

    // The measured Veliq probe seen by one camera: its LED variables and
    // model, the pose search with per-marker parameters and normals, status
    // feedback, the chain through the camera's dynamic reference, jump and
    // workpiece temperature compensation into "Post Temperature Compensation
    // VeliqProbe %s Position", its description on "Probe Feedback", its three
    // feedback channels (numbered after every defined Aerotip) and the codes
    // 20-27 for its buttons. ledNumbers, normalModel and the columns of
    // modelParameters (rows 0 and 1 used) go one per marker of ledModel, which
    // needs at least 9.
    [[nodiscard]] int DefineVeliqProbe(std::string cameraSerial, std::string serial,
                                       const std::vector<int32_t>& ledNumbers, const VectorArray& ledModel,
                                       const VeliqProbeSettings& veliqProbeSettings,
                                       const ZTemperatureSettings& temperatureSettings, bool allowOrange,
                                       const Vector& workpieceCentre, const VectorArray& normalModel,
                                       const FltMatrix& modelParameters);
    // A Veliq probe that is connected but not measured: its description,
    // its LED and tri-colour channels, "DEACTIVATE" when a measurement starts
    // and the codes 20-27 for buttons 0 and 1.
    [[nodiscard]] int DefineInactiveVeliqProbe(std::string cameraSerial, std::string probeSerial,
                                               const VeliqProbeSettings& veliqProbeSettings,
                                               const ZTemperatureSettings& temperatureSettings);
    // Sends a defined Veliq probe's position to the scanner over the static
    // TCP interface as "T..." lines (internal triggers) or "M..." lines, and
    // its button events as "A1"/"A0" (button 0) or "B1"/"B0" (the others).
    [[nodiscard]] int StreamVeliqProbe(std::string probeSerial, bool useInternalTriggers, int32_t invalidThreshold);

    // ---- dynamic references, jump transformations --------------------------

    // "Dynamic Reference Camera %s Transformation" measured from the camera's
    // reference LEDs (numbers counted from 1 within the camera, one per model
    // point) or, for a Perivo reference, from its reference probes (three
    // LEDs each; the model holds every probe's LEDs, then every tip). Not
    // active: the plain identity. With the settings' averaging on, also a
    // copy that stops following once a value has a status of 100 or less.
    // Records the camera, its model and LED list (when a model is given) and
    // the Perivo flag. 1230016 when the camera has a dynamic reference
    // already, 1230020/1230021 for an active reference without a model,
    // 1230075 without settings, 1230076 without the LED list it needs,
    // 1230077 for an averaging count that gives no averaging window; the
    // reference's own refusals (camera, points, probes, LEDs) come back as
    // 1230004 on top of theirs. A refused call changes nothing.
    [[nodiscard]] int DefineDynamicReference(std::string cameraSerial, bool dynamicReferenceActive,
                                             bool isPerivoReference, const std::vector<int32_t>* leds,
                                             const class ZDynRefSettings* settings, int32_t averagingCount,
                                             const VectorArray* model);
    // "Dynamic Reference Camera %s Transformation" as the identity with status
    // 22222, which marks a requested reference that cannot be used; every
    // update sends message 27. Records the camera; always 0, no check.
    [[nodiscard]] int DefineIdentityDynamicReference(std::string cameraSerial);
    // The plain identity (status 0) for a camera without a dynamic reference;
    // records nothing, always 0.
    [[nodiscard]] int DefineDefaultDynamicReference(std::string cameraSerial);
    // "Camera %s Jump Transformation" from the frame; 1230017 when the camera
    // has one already.
    [[nodiscard]] int DefineJumpTransformation(std::string cameraSerial, Frame jumpTransformation);

    // ---- temperature compensation, LED turbulence --------------------------

    // "Camera %s Workpiece Scale Factor" and its compensation pieces; 0 at
    // once for a camera that has them.
    [[nodiscard]] int DefineTemperatureCompensation(std::string cameraSerial,
                                                    const ZTemperatureSettings& temperatureSettings);
    // The four LED turbulence constants of the camera.
    [[nodiscard]] int DefineTrubuLed(std::string cameraSerial);

    // ---- user-defined probe, delay timer, reference bar --------------------

    // The user-defined probe seen by the camera: its pose from the LEDs
    // `ledNumbers` (counted from 1 within the camera, one per column of
    // `markers`, at least 3) registered to the model, corrected for the
    // dynamic reference, LED turbulence, the camera's jump and the workpiece
    // temperature about `workpieceCenter`; then tracked on the tracking
    // output and, on "TAKETRIGGER", averaged over at least `triggerAveraging`
    // valid poses (0 counts as 1) onto the trigger output, `triggerPointDelay`
    // whole seconds later when that is above 0 (0 or below: at once).
    // Refuses a camera that is not defined (1230047), a negative averaging or
    // one whose buffer needs more than 31 bits (1230086), a model that does
    // not match its LEDs (1230087), and a delay without a cycle period or of
    // less than one or more than 2^31-1 cycles (1230085).
    [[nodiscard]] int DefineUserProbe(std::string cameraSerial, std::string probeName, int32_t triggerAveraging,
                                      int32_t triggerPointDelay, const VectorArray& markers,
                                      const std::vector<int32_t>& ledNumbers, double maxResidualError,
                                      const Vector& workpieceCenter);
    // The automatic reference bar seen by the camera: the pose of its first
    // six LEDs (input picked by their exposure indices) registered to the
    // model, streamed on "Vorn Oxd Tracking Out", and its LED and pose status
    // reported on "Vorn Message Feedback". Refuses a camera that is not
    // defined (1230048) and a model with fewer than six markers or exposure
    // indices (1230088). A condition tolerance not above 1 (or NaN) is not
    // used: the registration keeps its default 4, and the log records 1230089.
    [[nodiscard]] int DefineAutoZolt(std::string cameraSerial, std::string ezqSerial, const VectorArray& markers,
                                     const std::vector<int>& exposureIndices, double minMappingModelDiameter,
                                     double maxMappingResidualTolerance, double maxMappingConditionTolerance);

protected:
    // The failure of a check: the code's text (with the parameters in
    // parentheses when there are any) becomes the thread's root error, a
    // Root_error record is logged for the builder, and the code returned.
    int Fail(int code, const std::string& parameters = {}, ErrorSite where = ErrorSite::Current()) const
    {
        return SetRootErrorFromMap(code, this, parameters, where);
    }
    // The failure of an operation this one called: the code is cascaded on
    // the tree the inner failure started.
    int Cascade(int code, ErrorSite where = ErrorSite::Current()) const
    {
        return AddCascadedError(code, this, where);
    }
    // One item of a parameter string: name="value" (name with its & or $).
    static std::string ParameterItem(const std::string& name, const std::string& value);

    bool IsCameraDefined(const std::string& cameraSerial) const
    {
        return GetCameraIndex(cameraSerial) < m_definedCameras.size();
    }
    // A probe's ProbeVolume setting as the beeper volume 0, 1 or 2: below 0
    // reads 0, above 2 reads 2 (settings files of any age may hold either).
    static int32_t ClampProbeVolume(int32_t probeVolume)
    {
        return probeVolume < 0 ? 0 : probeVolume > 2 ? 2 : probeVolume;
    }

    // ---- private helpers of the camera system, completion, idle set-up -----

    // Takes the agent name and the version text from a program's version:
    // its ProductName, and its four file-version numbers joined by "."
    // ("0.0.0.0" and an empty name for a program without a version).
    void TakeAgentVersion(const class ZVersionInfo& version);
    // The feedback channel group "Vorn Feedback" with its four channels, in
    // the event mapping of a root: every set-up has it, the idle one too.
    static void AddStandardFeedbackChannels(ZXmlInitialisation& root);
    // The cameras whose default dynamic-reference transformation GetXml has
    // added. Nothing else records that default, and a second GetXml must not
    // add it again.
    std::set<std::string> m_defaultDynamicReferenceCameras;

    // ---- private helpers of the Aerotip probe ------------------------------

    // The pieces of DefineAerotip once its checks have passed.
    void AddAerotipPieces(const std::string& cameraSerial, const std::string& serial, int32_t tipNumber,
                          const VectorArray& ledModel, const VectorArray& orientationModel,
                          const ZProbeSettings& probeSettings, const ZTemperatureSettings& temperatureSettings,
                          bool withoutStatus40Event);

    // ---- private helpers of triggering -------------------------------------

    // The counts a trigger is made of (see the .cpp), computed once the
    // arguments have been checked.
    struct AerotipTriggerCounts;
    // What "Send Aerotip %s Trigger Out" sends.
    enum class AerotipTriggerOutput { Averaged, Buffer, PretouchPose };
    // The established checks on a trigger, in their order.
    [[nodiscard]] int CheckAerotipTriggering(const std::string& serial, uint32_t triggerAveraging) const;
    // Our checks on the numbers of a trigger; 0 and the counts, or the code.
    [[nodiscard]] int CheckAerotipTriggerCounts(uint32_t triggerAveraging, int32_t triggerPointDelay_s,
                                                AerotipTriggerCounts& counts) const;
    // The scan time step in cycles (at least 1) and the pause that ends the
    // start beep of a time-stepped scan; 0, or the code raised for a cycle
    // period of 0 or a step that is negative or too long.
    [[nodiscard]] int CheckScanTimeStep(double scanTimeStep_ms, uint32_t& period, int32_t& beepPause) const;
    // Whether the output device and channel group the Aerotip outputs need
    // exist (the standard devices make them); raises the code when not.
    [[nodiscard]] int CheckAerotipOutputChannels();
    // The recording, averaging, tip-slip, beep-updater and trigger-output
    // pieces (with the delay timer's events). A refusal of a set-up element
    // is kept in `refused`.
    void AddAerotipTriggerPieces(const std::string& serial, const AerotipTriggerCounts& counts,
                                 AerotipTriggerOutput output, int& refused);
    // Which of the optional trigger events a triggering adds.
    struct AerotipTriggerEventSet {
        bool everyUpdate;   // the buffer's message and the beep on every trigger
        bool slipAlarm;     // the tip-slip alarm
        bool orange;        // the doubtful-point event
    };
    // The trigger events from the button releases to the status alarms; the
    // options give the button trigger and the colour of a doubtful point.
    void AddAerotipTriggerEvents(const std::string& serial, const AerotipTriggerCounts& counts,
                                 const AerotipTriggerOptions& options, AerotipTriggerEventSet events);
    // "Aerotip %s Send Scan Point Out" by the ScanTriggerMode, with its
    // timer or distance trigger and the channel "Aerotip Scanning Output";
    // true when it made the group "Aerotip %s Send Scan Point Out Group".
    bool AddAerotipScanPointOutput(const std::string& serial, const ZProbeSettings& settings, uint32_t period,
                                   int& refused);
    // A channel of six-dimensional values in the device group of "Pylo output
    // driver", entered as `id` fed by `source` in output channel group 0.
    void AddAerotipOutputChannel(uint32_t deviceGroup, const std::string& id, const std::string& source);

    // ---- private helpers of the image modes --------------------------------

    // Adds the control device "Probe Control" when the document lacks it.
    void AddProbeControlDeviceOnce();
    // 0, or the refusal of a negative scanning button delay, which every
    // operation that describes an Aerotip shares.
    [[nodiscard]] int RefuseNegativeButtonDelay(const ZProbeSettings& probeSettings,
                                                ErrorSite where = ErrorSite::Current()) const;
    // 0, or the refusal (1230050) of a camera with fewer LED channels than an
    // Aerotip has LEDs, which every operation that reads an Aerotip's LEDs shares.
    [[nodiscard]] int RefuseCameraOfTooFewLeds(const std::string& cameraSerial,
                                               ErrorSite where = ErrorSite::Current()) const;
    // Describes the Aerotip on "Probe Feedback" unless a description with its
    // serial is there; true when one was there already.
    bool DescribeAerotipOnce(const std::string& probeSerial, int32_t tip, const ZProbeSettings& probeSettings,
                             const ZTemperatureSettings& temperatureSettings);
    // A probe's description on "Probe Feedback" (nothing without that
    // device), whose serial the caller found not described yet: the beeper
    // volume from ProbeVolume, the probe temperature limits and a lifetick
    // timeout that grows with the number of cameras.
    void AddProbeDescription(const std::string& probeSerial, int32_t tip, int32_t probeVolume,
                             int32_t buttonDelay_ms, const ZTemperatureSettings& temperatureSettings);
    // The probe's three feedback channels (tri-colour LED 3k, LED 3k + 1,
    // beeper 3k + 2) in the group "<serial> Probe Feedback Group".
    void AddProbeFeedbackChannels(const std::string& probeSerial, uint32_t probeNumber);
    // The four events of one button of the probe on "Probe Control": event
    // word w reports firstCode + w on "Vorn Button Feedback".
    void AddProbeButtonEvents(const std::string& probeSerial, int button, int firstCode);
    // The probe's tri-colour LED: "ACTIVATE" when measuring starts,
    // "DEACTIVATE" when it ends.
    void AddProbeActivationEvents(const std::string& probeSerial);

    // ---- private helpers of the Veliq probe --------------------------------

    // Whether "Probe Feedback" holds a description of the serial already
    // (another probe of that serial); a second one would be refused there.
    bool IsProbeDescribed(const std::string& serial) const;
    // The number k of a Veliq probe about to be recorded: its feedback
    // channels are 3k, 3k + 1 and 3k + 2.
    int32_t NextVeliqProbeNumber() const;

    // ---- private helpers of the references ---------------------------------

    // The measuring chains behind DefineDynamicReference, which has checked
    // the pointers and the averaging count. A reference of points: 1230010
    // for a camera not defined, 1230011 for fewer than 3 model points, 1230078
    // when the LED list and the model differ in length.
    [[nodiscard]] int DefineDynRef(std::string cameraSerial, std::vector<int32_t> leds, const VectorArray* model,
                                   const ZDynRefSettings* settings, int32_t averagingCount);
    // A Perivo reference: 1230009 for a camera not defined, 1230012 for fewer
    // than 3 probes, 1230013 for a model that is not 4 vectors per probe,
    // 1230079 for fewer than 3 LEDs.
    [[nodiscard]] int DefinePerivoRef(std::string cameraSerial, std::vector<int32_t> leds, const VectorArray* model,
                                      const ZDynRefSettings* settings, int32_t averagingCount);
    // The registration of the points "<prefix> Position %d" onto
    // "<prefix> Position %d Model" (d from 1 to numberOfPoints, both made by
    // the caller) into the 6D variable transformationName, guarded by the
    // last good registration and the points' movement. A tolerance the
    // registration cannot take (a condition tolerance not above 1, a rank
    // tolerance not above 0, fewer than 3 points) keeps its default.
    static void DefineReferenceRegistration(ZXmlInitialisation* root, uint32_t numberOfPoints, double maxResidual,
                                            double maxMovement, double rankTolerance, double conditionTolerance,
                                            double diameterTolerance, std::string namePrefix,
                                            std::string timeSource, std::string transformationName,
                                            uint32_t engine);

    // ---- private helpers of temperature compensation -----------------------

    // 0 with the first LED of the camera's reference, or the failure of a
    // reference that cannot be fitted: none, no model or no LEDs (1230018),
    // a model that does not fit its LEDs (1230080), fewer than three
    // positions (1230081).
    [[nodiscard]] int CheckTemperatureEstimate(const std::string& cameraSerial, int32_t& firstLed) const;
    // The continuous estimate of the fixture temperature and the scale factor
    // from it; the constants are clocked by the input of firstLed.
    void DefineTemperatureEstimate(const std::string& cameraSerial, const ZTemperatureSettings& settings,
                                   int32_t firstLed);
    // The residual error of fitting the camera's reference model, expanded
    // for the candidate temperature, onto the measured reference, as the
    // variable "<temperature> Residual Error". Checks nothing: a camera
    // without a record gets an entry (not Perivo, empty model) in both.
    void DefineTemperatureResidual(std::string cameraSerial, std::string temperature,
                                   std::string calibrationTemperature, std::string expansionCoefficient,
                                   std::string scaleFactorConstant);

    // ---- private helpers of the user-defined probe -------------------------

    // An output channel of `valueType` (1D, 3D, 6D) on "Pylo output driver":
    // a channel created in the device's channel group `groupNumber` and the
    // output channel `id` fed by `source` in engine 0's output channel group
    // of the same number. Nothing when the document lacks either.
    void AddPyloOutputChannel(uint32_t groupNumber, const std::string& id, const std::string& source,
                              uint32_t valueType);
    // The "Led %d in" input of LED `ledNumber` (from 1) of the camera with
    // index `cameraIndex`.
    std::string LedInput(uint32_t cameraIndex, int64_t ledNumber) const;

    // What the dynamic reference of a camera is made of: the nominal
    // positions of its points and the input-channel numbers of their LEDs.
    struct DynamicReferenceModel {
        VectorArray nominalPositions;
        std::vector<int32_t> ledNumbers;
    };

    std::unique_ptr<ZXmlInitialisation> m_pInitialisation;
    std::string m_productName;
    std::string m_version;
    std::vector<std::string> m_definedCameras;
    std::map<std::string, ZProbeSettings> m_aerotipProbes;
    std::map<std::string, std::string> m_aerotipProbeCameras;
    std::map<std::string, VeliqProbeSettings> m_veliqProbes;
    std::map<std::string, std::string> m_veliqProbeCameras;
    uint32_t m_numberOfLeds = 0;
    uint32_t m_cyclePeriod = 0;
    std::string m_trackedAerotipSerial;
    std::string m_triggeredAerotipSerial;
    bool m_exclusiveScanningDefined = false;
    std::set<std::string> m_dynamicReferenceCameras;
    std::map<std::string, DynamicReferenceModel> m_dynamicReferenceModels;
    std::map<std::string, bool> m_perivoReferenceCameras;
    std::set<std::string> m_jumpTransformationCameras;
    std::set<std::string> m_temperatureCompensationCameras;
    std::set<std::string> m_turbuLedCameras;
};
