#pragma once
// The "Image Mode" page: how many LEDs of ports 3 and 4 an image takes, how
// image mode triggers (by distance, by time or by hand) with its steps, and
// averaging. Its access map applies at level 16 while the toolbar's
// image-mode button is on and at 0 while it is off; ports 1 and 2 always
// show 0 and stay greyed. The page cannot be left with a time, delay or
// distance out of range. See PageForm.h.

#include "app/shell/PageForm.h"

class CImageSettings : public PageForm {
public:
    explicit CImageSettings(const VornSettings& settings);

    const char* Caption() const override { return "Image Mode"; }
    std::span<const PageItem> Items() const override;
    std::vector<PageBinding> Bindings() override;
    int CurrentLevel() const override { return m_currentLevel; }
    // TriggerType, the marker list of ports 3 and 4, the steps and
    // averaging. Choosing the manual trigger while image mode is on (see
    // SetImageModeOn) switches image mode off. A different marker list total
    // counts as a change, AllowProbeInImagemode belongs to CPropImageAdv.
    bool Store(VornSettings& settings) const override;

    // Whether the program's image mode is on when the sheet is closed.
    void SetImageModeOn(bool on) { m_imageModeOn = on; }

    enum Trigger { kDistanceTrigger, kTimeTrigger, kManualTrigger };   // the buttons' order

    int m_ledCount[4] = {0, 0, 0, 0};   // ports 1 to 4; ports 1 and 2 stay 0
    int m_trigger = kManualTrigger;
    float m_distanceStep = 0.0f;        // mm, at most 1000
    int m_postTriggerTime = 1000;       // ms
    int m_timeStep = 10;                // ms
    int m_averagingOn = 0;

private:
    int m_currentLevel = 16;
    bool m_imageModeOn = false;
};
