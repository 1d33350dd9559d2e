#pragma once
// Which controls of a dialog or preference page the user may use: each
// control id maps to the access level of the setting it edits (the values of
// the settings' *_AL keys: 16, 32, 64 ...). A control whose level is above
// the user's is disabled, or hidden when its level is exactly 64; the
// "Password..." button (id 1000) of the preference pages is always hidden.
//
//   ControlAccessMap map;
//   map.Set(1021, settings.GetMeasurementFrequency_AL());
//   map.Apply(controls, 32);          // controls: the dialog's children
//
// A value; one thread at a time (the GUI thread).

#include <map>
#include <vector>

// The access level at which the dialogs hide a control instead of greying
// it while the user's level is below it.
inline constexpr int kHiddenAccessLevel = 64;

class ControlAccessMap {
public:
    // One child control of a dialog, as Apply sees it.
    class Control {
    public:
        virtual ~Control() = default;
        virtual int Id() const = 0;
        virtual void SetEnabled(bool enabled) = 0;
        virtual void SetShown(bool shown) = 0;
        // Moves it to (0, 0) with no size.
        virtual void Collapse() = 0;
    };

    static constexpr int kPasswordButton = 1000;
    static constexpr int kHiddenLevel = kHiddenAccessLevel;

    // Inserts or replaces the control's level.
    void Set(int controlId, int accessLevel) { m_levels[controlId] = accessLevel; }
    // True without an entry for the control, or with a level above the user's.
    bool IsLocked(int controlId, int userLevel) const;
    // Walks the children in order; those without an entry stay as they are.
    void Apply(const std::vector<Control*>& children, int userLevel) const;

private:
    std::map<int, int> m_levels;
};
