/*
 * Works out the strip a toolbar takes at the top or bottom edge of the screen, and what to do as
 * the cursor moves. The base work area, the one without the band, is the starting point: the band
 * and the reduced work area are derived from it, and the strut from the band. The cursor watch is
 * separate and keeps its own state between calls.
 */
#include "app/shell/DesktopBand.h"

#include <algorithm>

#include <charconv>

// Exactly one edge may be cut: on 1920x1080, (0, 0, 1920, 1040) is plain, but the full screen is
// not.
bool IsPlainWorkArea(const DesktopRect& workArea, int screenWidth, int screenHeight)
{
    if (workArea.left == 0 && workArea.top == 0) {
        // A shell bar at the right or the bottom.
        return (workArea.right != screenWidth) != (workArea.bottom != screenHeight);
    }
    if (workArea.right == screenWidth && workArea.bottom == screenHeight) {
        // A shell bar at the left or the top.
        return (workArea.left != 0) != (workArea.top != 0);
    }
    return false;
}

DesktopRect DecideBaseWorkArea(const DesktopRect& current, int screenWidth, int screenHeight,
                               const std::optional<DesktopRect>& fromFile, bool toolbarTop,
                               bool& restore)
{
    if (IsPlainWorkArea(current, screenWidth, screenHeight)) {
        restore = false;
        return current;
    }
    restore = true;
    // The rectangle from the file wins unchecked; the guess below is used only without one.
    if (fromFile) return *fromFile;
    DesktopRect base = current;
    base.left = 0;
    base.right = screenWidth;
    if (toolbarTop) base.top = 0;
    else base.bottom = screenHeight;
    return base;
}

DesktopRect GetBandRect(const DesktopRect& base, int toolbarHeight, bool toolbarTop)
{
    // Integer division: a toolbar height of 81 gives a band of 40.
    const int height = toolbarHeight / 2;
    DesktopRect band{base.left, 0, base.right, 0};
    if (toolbarTop) {
        band.top = base.top;
        band.bottom = base.top + height;
    } else {
        band.bottom = base.bottom;
        band.top = base.bottom - height;
    }
    return band;
}

DesktopRect GetReservedWorkArea(const DesktopRect& base, int bandHeight, bool toolbarTop)
{
    DesktopRect reserved = base;
    if (toolbarTop) reserved.top += bandHeight;
    else reserved.bottom -= bandHeight;
    return reserved;
}

std::optional<DesktopRect> GetChangedBaseWorkArea(const DesktopRect& current, const DesktopRect& base, int bandHeight,
                                                  bool toolbarTop)
{
    const DesktopRect reserved = GetReservedWorkArea(base, bandHeight, toolbarTop);
    if (current == base || current == reserved) return std::nullopt;
    DesktopRect changed = current;
    // An edge still at the reserved position includes the band, so it goes back to the base. With
    // base bottom 1080 and band 40, a current bottom of 1040 becomes 1080, while other edges keep
    // their new values.
    if (toolbarTop && current.top == reserved.top) changed.top = base.top;
    if (!toolbarTop && current.bottom == reserved.bottom) changed.bottom = base.bottom;
    return changed;
}

std::array<uint32_t, 12> GetBandStrut(const DesktopRect& band, int rootHeight, bool toolbarTop)
{
    std::array<uint32_t, 12> strut{};
    if (band.Width() <= 0 || band.Height() <= 0) return strut;   // nothing to reserve
    // A negative value cast to unsigned would become a huge reservation.
    const auto clampToRoot = [](int value) { return static_cast<uint32_t>(std::max(value, 0)); };
    if (toolbarTop) {
        strut[2] = clampToRoot(band.bottom);
        strut[8] = clampToRoot(band.left);
        strut[9] = clampToRoot(band.right - 1);
    } else {
        // Depth counts from the root's bottom edge: 1080 - 1040 = 40. The horizontal range below
        // is inclusive, hence right - 1.
        strut[3] = clampToRoot(rootHeight - band.top);
        strut[10] = clampToRoot(band.left);
        strut[11] = clampToRoot(band.right - 1);
    }
    return strut;
}

std::string FormatDesktopSizeLine(const DesktopRect& rect)
{
    std::string line;
    for (int value : {rect.top, rect.left, rect.right, rect.bottom}) {
        if (!line.empty()) line.push_back(' ');
        line += std::to_string(value);
    }
    line.push_back('\n');
    return line;
}

bool ParseDesktopSizeLine(std::string_view text, DesktopRect& rect)
{
    // The line feed must go first, or the carriage return of a CR LF ending would not be last.
    if (text.ends_with('\n')) text.remove_suffix(1);
    if (text.ends_with('\r')) text.remove_suffix(1);
    int values[4] = {};
    const char* cursor = text.data();
    const char* const end = text.data() + text.size();
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (cursor == end || *cursor != ' ') return false;
            ++cursor;
        }
        // Accepts no leading space and reports overflow, so doubled separators and oversized
        // numbers are rejected.
        const auto [next, error] = std::from_chars(cursor, end, values[i]);
        if (error != std::errc()) return false;
        cursor = next;
    }
    if (cursor != end) return false;
    // Assigned only once the whole line has passed, so a failure leaves the caller's rectangle
    // unchanged. The text has top before left, hence the swap.
    rect = DesktopRect{values[1], values[0], values[2], values[3]};
    return true;
}

BandCursorWatch::Reaction BandCursorWatch::OnCursor(int x, int y, const DesktopRect& window,
                                                    const Situation& situation)
{
    Reaction reaction;
    m_watching = false;
    if (situation.settingsOpen) return reaction;
    const Clock::TimePoint now = m_clock.Now();
    if (y == 0 && (!m_lastForeground ||
                   now - *m_lastForeground > std::chrono::milliseconds(kForegroundIntervalMs))) {
        reaction.bringToForeground = true;
        m_lastForeground = now;
        // Forgetting the cursor makes the next look inside the window ask for the upper view
        // again.
        m_cursorInside = false;
    }
    if (!situation.isForeground || situation.dropDownOpen) return reaction;
    m_watching = true;
    if (!window.Contains(x, y)) {
        m_cursorInside = false;
        // Repeated at every call outside the window while the worker is busy, whereas the upper
        // view is requested only on entry.
        if (situation.workerAtWork) reaction.view = ViewAction::ShowLower;
    } else if (!m_cursorInside) {
        m_cursorInside = true;
        reaction.view = ViewAction::ShowUpper;
    }
    return reaction;
}
