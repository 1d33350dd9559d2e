/*
 * Keeps the arrangement of the button bar as a list of command ids and checks it against one fixed
 * table of buttons. A saved byte string is decoded into ids, and the list constructor takes them
 * as a whole or leaves the default eight in place. The editing methods work on positions in that
 * list and refuse what would put a button on the bar twice or reach past its end. Encode turns the
 * list back into the bytes the decoder reads.
 */
#include "probe_calibration/OstrelButtonBarLayout.h"

#include <algorithm>

#include "probe_calibration/CalibrationState.h"

const std::vector<OstrelButtonBarLayout::Button>& OstrelButtonBarLayout::Buttons()
{
    static const std::vector<Button> buttons = {
        {CalibrationCommand::Origin, true},     {CalibrationCommand::XDirection, true},
        {CalibrationCommand::YDirection, true}, {CalibrationCommand::ZDirection, true},
        {OstrelCommand::kMonitor, true},        {OstrelCommand::kExit, false},
        {OstrelCommand::kSave, false},          {OstrelCommand::kNoCommand, false}};
    return buttons;
}

const OstrelButtonBarLayout::Button* OstrelButtonBarLayout::FindButton(uint32_t command)
{
    const std::vector<Button>& buttons = Buttons();
    const auto found =
        std::find_if(buttons.begin(), buttons.end(), [command](const Button& b) { return b.command == command; });
    // The pointer leads into the static table, which is not changed after it is built, so callers
    // may keep it.
    return found == buttons.end() ? nullptr : &*found;
}

OstrelButtonBarLayout::OstrelButtonBarLayout()
{
    for (const Button& button : Buttons()) m_items.push_back(button.command);
}

namespace {

// The ids of a saved layout; false when it is no whole number of ids.
bool OstrelDecodeLayout(const std::string& saved, std::vector<uint32_t>& items)
{
    if (saved.size() % 4 != 0) return false;
    for (size_t at = 0; at < saved.size(); at += 4) {
        uint32_t id = 0;
        // The bytes are taken from the highest down, so 2B 04 00 00 becomes 0x042B = 1067. The
        // cast to unsigned char keeps a byte such as 0x80 from being sign-extended over the higher
        // bits.
        for (size_t k = 4; k-- > 0;) id = (id << 8) | static_cast<unsigned char>(saved[at + k]);
        items.push_back(id);
    }
    return true;
}

}  // namespace

OstrelButtonBarLayout::OstrelButtonBarLayout(const std::string& saved) : OstrelButtonBarLayout()
{
    std::vector<uint32_t> items;
    // An empty string would decode to no ids, which the list constructor accepts as an empty bar,
    // so it is caught here and the eight buttons stay.
    if (saved.empty() || !OstrelDecodeLayout(saved, items)) return;
    *this = OstrelButtonBarLayout(items);
}

OstrelButtonBarLayout::OstrelButtonBarLayout(const std::vector<uint32_t>& items) : OstrelButtonBarLayout()
{
    for (size_t at = 0; at < items.size(); ++at) {
        const uint32_t id = items[at];
        if (id == kSeparator) continue;
        // A button twice would make one action stand in two places.
        const auto before = items.begin() + static_cast<std::ptrdiff_t>(at);
        // Returning here keeps the eight buttons the delegated constructor put in; m_items is
        // replaced only after the last id has passed, so no half-read layout can result.
        if (FindButton(id) == nullptr || std::count(items.begin(), before, id) != 0) return;
    }
    m_items = items;
}

std::string OstrelButtonBarLayout::Encode() const
{
    std::string bytes;
    // Lowest byte first, the order the decoder expects: 32802 = 0x8022 gives 22 80 00 00.
    for (const uint32_t id : m_items)
        for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((id >> shift) & 0xFF);
    return bytes;
}

std::vector<uint32_t> OstrelButtonBarLayout::Available() const
{
    std::vector<uint32_t> available{kSeparator};
    for (const Button& button : Buttons())
        if (std::count(m_items.begin(), m_items.end(), button.command) == 0) available.push_back(button.command);
    return available;
}

bool OstrelButtonBarLayout::Insert(size_t position, uint32_t command)
{
    // A position equal to the size is allowed and appends.
    if (position > m_items.size()) return false;
    if (command != kSeparator &&
        (FindButton(command) == nullptr || std::count(m_items.begin(), m_items.end(), command) != 0))
        return false;
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(position), command);
    return true;
}

bool OstrelButtonBarLayout::Remove(size_t position)
{
    if (position >= m_items.size()) return false;
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(position));
    return true;
}

bool OstrelButtonBarLayout::MoveUp(size_t position)
{
    // Position 0 is ruled out before position - 1 is formed, which would wrap round in an unsigned
    // type.
    if (position == 0 || position >= m_items.size()) return false;
    std::swap(m_items[position - 1], m_items[position]);
    return true;
}

bool OstrelButtonBarLayout::MoveDown(size_t position)
{
    // Adding to the position instead of subtracting from the size keeps an empty bar right: 1 >= 0
    // refuses, while size() - 1 would wrap.
    if (position + 1 >= m_items.size()) return false;
    std::swap(m_items[position], m_items[position + 1]);
    return true;
}
