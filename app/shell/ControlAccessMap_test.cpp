/*
 * Checks how access levels lock, disable or hide controls. The tests of Apply run it on recorders
 * in place of a dialog's children and read back the flags it left.
 */
#include "app/shell/ControlAccessMap.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A control that remembers what was done to it, starting enabled and shown.
class RecordedControl : public ControlAccessMap::Control {
public:
    explicit RecordedControl(int id) : m_id(id) {}
    int Id() const override { return m_id; }
    void SetEnabled(bool on) override { enabled = on; }
    void SetShown(bool on) override { shown = on; }
    void Collapse() override { collapsed = true; }
    bool enabled = true;
    bool shown = true;
    bool collapsed = false;

private:
    int m_id;
};

TEST(ControlAccessMap, LocksControlsAboveTheUsersLevel)
{
    ControlAccessMap map;
    map.Set(10, 16);
    map.Set(11, 64);
    map.Set(11, 32);   // an insertion replaces the entry
    EXPECT_FALSE(map.IsLocked(10, 32));
    // Equal levels are allowed: only a level strictly above the user's locks.
    EXPECT_FALSE(map.IsLocked(11, 32));
    EXPECT_TRUE(map.IsLocked(11, 16));
    EXPECT_TRUE(map.IsLocked(99, 1000));   // no entry: locked
}

TEST(ControlAccessMap, ApplyDisablesHidesAndLeavesAlone)
{
    struct ApplyCase {
        int level;
        int userLevel;
        bool enabled;
        bool shown;
    };
    // Level 128 lies above the hidden level yet only disables, since hiding depends on equality
    // with 64.
    const ApplyCase cases[] = {
        {16, 32, true, true}, {32, 32, true, true}, {128, 32, false, true},
        {64, 32, true, false},   // hidden, its enabled state untouched
        {64, 64, true, true},
    };
    for (const ApplyCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " for " + std::to_string(c.userLevel));
        ControlAccessMap map;
        map.Set(5, c.level);
        RecordedControl control(5);
        control.shown = c.level != 64;   // a hidden control is shown again when allowed
        RecordedControl untouched(6);
        // Starts disabled, unlike the recorder's default, so that enabling a control without an
        // entry would be noticed.
        untouched.enabled = false;
        map.Apply({&control, &untouched}, c.userLevel);
        EXPECT_EQ(control.enabled, c.enabled);
        EXPECT_EQ(control.shown, c.shown);
        EXPECT_FALSE(untouched.enabled);
        EXPECT_TRUE(untouched.shown);
    }
}

TEST(ControlAccessMap, ThePasswordButtonIsAlwaysHidden)
{
    // The map stays empty, so hiding and collapsing must follow from the id alone, whatever the
    // user's level.
    for (int userLevel : {0, 32, 1000}) {
        ControlAccessMap map;
        RecordedControl password(ControlAccessMap::kPasswordButton);
        map.Apply({&password}, userLevel);
        EXPECT_FALSE(password.shown);
        EXPECT_TRUE(password.collapsed);
    }
}

}  // namespace
