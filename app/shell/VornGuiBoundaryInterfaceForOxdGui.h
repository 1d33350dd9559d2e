#pragma once
// What the GUI side of the automatic reference-bar check uses of the GUI
// boundary: the main window's reference-warning handler answers the
// reference-bar monitor, and the procedure's thread takes the bar's records
// and reads the active camera's geometry. The application owns the boundary
// and outlives the procedure's thread. Any thread; each call takes one lock
// for its own step.

class ChannelDataQueue;
class VornSettings;

// Answers read by the reference-bar monitor.
enum ReferenceWarningAnswer : int {
    kReferenceAnswerRunNow = 0,
    kReferenceAnswerRemind5Minutes = 1,
    kReferenceAnswerRemind30Minutes = 2,
    kReferenceAnswerRemind1Hour = 3,
    kReferenceAnswerCollectionOn = 4,
    kReferenceAnswerCollectionOff = 5,
    kReferenceAnswerProcedureEnded = 6,
};

class VornGuiBoundaryInterfaceForOxdGui {
public:
    virtual ~VornGuiBoundaryInterfaceForOxdGui() = default;
    // False when the answer queue is full (the answer is then lost, raised).
    [[nodiscard]] virtual bool PushReferenceWarningAnswer(int answer) = 0;
    virtual ChannelDataQueue* GetChannelDataQueue() = 0;
    // The geometry the monitor stored last; returns its valid flag.
    virtual bool GetActiveCameraGeometry(double* first, double* second) = 0;
    // A copy of the program's settings, taken under the boundary's lock: the
    // procedure works on it, never on the tree the GUI thread edits.
    virtual void GetSettings(VornSettings* target) = 0;
};
