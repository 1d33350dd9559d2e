#pragma once
// The LED calibration's progress as its dialog shows it: negative values
// while the LEDs warm up (shown without the sign, on a red bar), then 0 to
// 100 while their positions are measured (on a green bar); the dialog closes
// on the tick after 100. No window code.
//
//   CalibrationProgressTracker tracker;
//   every 200 ms: if (tracker.IsDone()) close(); else Show(tracker.Update(document value));

#include <string>

class CalibrationProgressTracker {
public:
    struct View {
        bool textChanged = false;
        std::string text;   // valid when textChanged
        bool red = false;
        int shownValue = 0;
    };

    View Update(int value);
    // Set by the tick that saw 100 or more; the next tick closes the dialog.
    bool IsDone() const { return m_done; }

private:
    int m_previous = 0;
    bool m_red = false;
    bool m_done = false;
};

// The reference warning's choices: run the check now, or be reminded after
// the delay picked in its list (0 five minutes, 1 thirty, 2 an hour).
class ReferenceWarningChoice {
public:
    void RunNow() { m_choice = -1; m_listEnabled = false; }
    void RemindLater(int selectedIndex) { m_choice = selectedIndex; m_listEnabled = true; }
    void ReminderChanged(int selectedIndex) { m_choice = selectedIndex; }
    bool IsListEnabled() const { return m_listEnabled; }
    int GetReminderChoice() const { return m_choice; }
    // The answer for the reference-bar monitor: 0 run now, 1 to 3 the delays.
    int GetAnswer() const { return m_choice >= 0 && m_choice <= 2 ? m_choice + 1 : 0; }

private:
    int m_choice = -1;
    bool m_listEnabled = false;
};
