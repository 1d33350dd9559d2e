#pragma once
// The buttons of Ostrel's button bar and the layout the user arranges them
// in: which of the eight buttons stand on the bar, in which order, with
// separators between them. The layout is kept in the key store as the
// command ids, four little-endian bytes each, 0 for a separator (the
// default the program seeds holds Origin, Save, Exit, Monitor, Z direction
// and the button without command). No windows; one thread at a time.
//
//   OstrelButtonBarLayout layout(savedBytes);   // all eight when unreadable
//   layout.Insert(1, OstrelButtonBarLayout::kSeparator);
//   store.SetValue(kOstrelKey, kToolbarValue, {"binary", layout.Encode()});

#include <cstdint>
#include <string>
#include <vector>

// The program's commands besides the four calibrations (CalibrationCommand).
namespace OstrelCommand {
constexpr uint32_t kSave = 1064;
constexpr uint32_t kExit = 1066;
constexpr uint32_t kMonitor = 1075;
constexpr uint32_t kNoCommand = 32802;   // a button that does nothing, always disabled
}  // namespace OstrelCommand

class OstrelButtonBarLayout {
public:
    // One button the bar can carry: its command, and whether it stays
    // pressed while its command runs (the calibrations and the monitor).
    struct Button {
        uint32_t command;
        bool check;
    };
    static constexpr uint32_t kSeparator = 0;
    // The eight buttons in the order of their pictures; the last one has no
    // command and stays disabled.
    static const std::vector<Button>& Buttons();
    static const Button* FindButton(uint32_t command);

    // The eight buttons in their order.
    OstrelButtonBarLayout();
    // A saved layout; one that is empty, not a whole number of ids, or names
    // a command the bar has no button for gives the eight buttons.
    explicit OstrelButtonBarLayout(const std::string& saved);
    // The items in their order; the eight buttons when one is not a button
    // of the bar or stands twice.
    explicit OstrelButtonBarLayout(const std::vector<uint32_t>& items);

    const std::vector<uint32_t>& Items() const { return m_items; }
    std::string Encode() const;
    // The buttons not on the bar, in the table's order, after a separator
    // (which can always be added).
    std::vector<uint32_t> Available() const;

    // Each returns false and changes nothing for a position or a command
    // that does not fit: a button already on the bar, a place beyond the
    // end, the first item up or the last down.
    [[nodiscard]] bool Insert(size_t position, uint32_t command);
    [[nodiscard]] bool Remove(size_t position);
    [[nodiscard]] bool MoveUp(size_t position);
    [[nodiscard]] bool MoveDown(size_t position);

    bool operator==(const OstrelButtonBarLayout&) const = default;

private:
    std::vector<uint32_t> m_items;
};
