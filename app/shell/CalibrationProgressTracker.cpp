/*
 * Turns each polled progress value into the number, bar colour and text to show, comparing it with
 * the value before to notice a change of phase.
 */
#include "app/shell/CalibrationProgressTracker.h"

CalibrationProgressTracker::View CalibrationProgressTracker::Update(int value)
{
    View view;
    const int previous = m_previous;
    m_previous = value;
    if (value >= 0) {
        if (previous < 1) {
            view.textChanged = true;
            view.text = "Measuring LED positions.  Please Wait...";
            m_red = false;
        }
        if (value >= 100) m_done = true;
        view.shownValue = value;
    } else {
        // The previous value starts at 0, so a first value of -40 already sets the text.
        if (previous >= 0) {
            view.textChanged = true;
            view.text = "Warming up LEDs.  Please Wait...";
            m_red = true;
        }
        view.shownValue = -value;
    }
    view.red = m_red;
    return view;
}
