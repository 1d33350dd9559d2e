#pragma once
// What the calibration states share in answering the controller and their
// companion programs: the message and GUI-feedback channels shown in the GUI
// document, and the end of a calibration because its companion program
// failed. Worker thread only.

#include <cstdint>
#include <string>

class VornGuiDocument;
class VornWorker;

// The error codes a state raises for a bad feedback message.
struct FeedbackErrorCodes {
    int badMessage;       // channel 0 outside 0 to 45
    int badGuiFeedback;   // channel 1 outside 0 to 6
    int unexpected;       // any channel but 0, 1 (and the buttons' 2)
};

// Shows the message (channel 0) or flashes the GUI feedback (channel 1)
// that the text's leading number names. 0 when shown, else the code that
// applies (not raised: the caller records it).
int ShowFeedbackMessage(VornGuiDocument& document, uint32_t channel, const std::string& message,
                        const FeedbackErrorCodes& codes);

// Raises the code as a root error and hands the thread's error tree to the
// command side as an error no command caused, without sending the worker to
// ERROR: the controller is in order, only the calibration is over.
void ReportCalibrationEnd(VornWorker& worker, int code, const void* reporter);
