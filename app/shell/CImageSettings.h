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
    // SetImageModeOn) switches image mode off. A value left as it was read
    // stays as stored: the marker list keeps its entries of other ports, a
    // distance keeps the digits a float drops. A different marker list
    // counts as a change. AllowProbeInImagemode belongs to CPropImageAdv.
    bool Store(VornSettings& settings) const override;
    // The sheet's write-back: whether image mode is on is what the GUI
    // document reports as the sheet closes (PreferenceWriteBack::imageModeOn).
    void StoreSettings(PreferenceWriteBack& back) override;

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
    // The members as the constructor read them.
    struct ReadValues {
        int ledCount3 = 0;
        int ledCount4 = 0;
        float distanceStep = 0.0f;
        int timeStep = 0;
        bool corrected = false;   // the distance or the time step was out of the page's range
    };

    int m_currentLevel = 16;
    ReadValues m_read;
    bool m_imageModeOn = false;
};
