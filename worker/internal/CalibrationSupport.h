#pragma once
// What the calibration states share: the controller channels they listen
// to, the message and GUI-feedback channels shown in the GUI document, the
// end of a calibration because its companion program failed, the settings
// of their set-ups, the selected camera's place among the available ones,
// their errors of the worker and their diagnostic copies. Worker thread only.

#include <cstdint>
#include <span>
#include <string>

class VornGuiDocument;
class VornSettings;
class VornWorker;
class VornWorkerState;
class ZCoreDeviceHardwareAlarmEvent;
class ZCycleHandler;
class ZFeedbackMessageHandler;
class ZMeasurementHandle;
class ZSharedMemoryCommunication;
class ZWorkerStateRunning;

// The controller's feedback channels and output channel groups a
// calibration listens to, each in the order it registers them.
struct CalibrationChannels {
    std::span<const uint32_t> feedback;
    std::span<const uint32_t> groups;
};

// Registers the handlers for every channel and group, then subscribes to
// them; the first failure ends it (0 or its code). A missing handle is
// 170510.
[[nodiscard]] int SubscribeCalibration(ZWorkerStateRunning& state, ZMeasurementHandle* handle,
                                       ZFeedbackMessageHandler* feedback, ZCycleHandler* cycles,
                                       const CalibrationChannels& channels);
// Unregisters the handlers, in the order given; a failure is logged and the
// next one tried. Nothing without a handle.
void UnsubscribeCalibration(ZMeasurementHandle* handle, ZFeedbackMessageHandler* feedback, ZCycleHandler* cycles,
                            const CalibrationChannels& channels, const void* reporter);

// One step of the controller's walk; a failure gets the state's step code
// on top (returned).
[[nodiscard]] int MoveOnOrCascade(ZWorkerStateRunning& state, int stepCode, const void* reporter);

// In the set-up's settings: no filtering of the scanner probe and the
// handheld probe's scan button off (with forbidSwitching, no switch to the
// other probe either).
void PrepareCalibrationProbes(VornSettings& settings, bool forbidSwitching);

// The selected camera's position among the available cameras in index (-1
// when it is not there); 0, or the available set-up's failure.
[[nodiscard]] int FindAvailableCameraIndex(VornSettings& settings, const std::string& serialNumber, int32_t& index);

// The code as a root error, reported to the command side with the worker
// sent to ERROR; logged as dismissed.
void RaiseWorkerError(VornWorkerState& state, int code);

// A probe LED with low current (alarm 130805) is an error of the worker,
// its text naming the probe and the LEDs; other alarms are ignored.
void RaiseBrokenLedAlarm(VornWorkerState& state, const ZCoreDeviceHardwareAlarmEvent* event);

// With the DiagnosticMode setting on, the text goes to the named file of
// the diagnostics folder; a failure is of no concern to the calibration.
void WriteDiagnosticCopy(VornWorker& worker, const std::string& fileName, const std::string& text);

// The error codes a state raises for a bad feedback message.
struct FeedbackErrorCodes {
    int badMessage;       // channel 0 outside 0 to 45
    int badGuiFeedback;   // channel 1 outside 0 to 6
    int unexpected;       // any channel but 0, 1 (and the buttons' 2)
};

// Shows the message (channel 0) or flashes the GUI feedback (channel 1)
// that the text's leading number names. 0 when shown, else the code that
// applies (not raised: the caller records it).
[[nodiscard]] int ShowFeedbackMessage(VornGuiDocument& document, uint32_t channel, const std::string& message,
                                      const FeedbackErrorCodes& codes);

// Tells the companion program to give up and closes its channel; nothing
// when the channel is closed. The abort waits half a second at most for the
// companion and stays signalled until the companion has taken it, also
// after the close: one stopped or busy meanwhile takes it when it runs
// again and ends, so that the program's end does not wait for it in vain.
void AbortCompanion(ZSharedMemoryCommunication& link);

// While the channel waits for the companion's acknowledgement, the
// controller's link notes what comes on its connections, so that a press
// that comes meanwhile is later taken between the cycles that came before
// and after it (ZPyloConnectionClient::NoteArrivals).
void NoteControllerTrafficWhileWaiting(VornWorker& worker, ZSharedMemoryCommunication& link);

// Raises the code as a root error and hands the thread's error tree to the
// command side as an error no command caused, without sending the worker to
// ERROR: the controller is in order, only the calibration is over.
void ReportCalibrationEnd(VornWorker& worker, int code, const void* reporter);
