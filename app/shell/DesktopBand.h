#pragma once
// Where Vorn's main window docks on the desktop: a horizontal band at the top
// or bottom edge of the work area, which the program then takes out of the
// work area so that maximised windows do not cover it. These are the
// decisions of the docking, without any window, so that they can be tested
// on any machine; the main window reads the work area and the screen, asks
// here, and applies the answers.
//
// A run that did not end cleanly leaves the work area shrunk by its band;
// the next run recognises that and restores the work area from the file
// "./desktopSize.dat" that each run keeps while it lives.
//
//   DesktopRect base = DecideBaseWorkArea(current, screen, fileRect, toolbarTop, restore);
//   DesktopRect band = GetBandRect(base, toolbarHeight, toolbarTop);
//   DesktopRect reserved = GetReservedWorkArea(base, band.Height(), toolbarTop);

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/Clock.h"
#include "core/PixelRect.h"

// Rectangles of the desktop, in pixels of the root window.
using DesktopRect = PixelRect;

// True when the work area looks like the desktop's own shape: the whole
// screen less a shell bar on exactly one side. Anything else (the whole
// screen, or more than one side reduced) may be the band of a run that did
// not end, and is restored.
bool IsPlainWorkArea(const DesktopRect& workArea, int screenWidth, int screenHeight);

// The work area as it was before any band: the current one when it is plain;
// else the rectangle of the file when there is one; else the current one
// widened to the whole screen width and stretched to the screen edge the
// band sits at. restore says whether the result must be set as the work area.
DesktopRect DecideBaseWorkArea(const DesktopRect& current, int screenWidth, int screenHeight,
                               const std::optional<DesktopRect>& fromFile, bool toolbarTop,
                               bool& restore);

// The band: the base's width, half the toolbar window's height (the toolbar
// window is twice as high as the strip it shows), at the base's top or bottom.
DesktopRect GetBandRect(const DesktopRect& base, int toolbarHeight, bool toolbarTop);
// The work area left to other windows while the band lives.
DesktopRect GetReservedWorkArea(const DesktopRect& base, int bandHeight, bool toolbarTop);

// What a change of the work area, seen while the band is docked against
// base, means for the band: nullopt when it is nothing new (the base itself,
// or the base less the band's own reservation); otherwise the base the band
// docks against from now on, which keeps the band's own strip out of the
// edge where the reservation is still in place.
std::optional<DesktopRect> GetChangedBaseWorkArea(const DesktopRect& current, const DesktopRect& base, int bandHeight,
                                                  bool toolbarTop);

// What the band asks of an X11 window manager: the twelve values of the
// window's _NET_WM_STRUT_PARTIAL property (left, right, top, bottom, then the
// start and end of each strip: left and right along y, top and bottom along
// x, ends inclusive), in pixels of the root window, each edge's depth counted
// from that edge of the whole root window. The manager takes the strip out of
// the work area while the window lives and gives it back when the window goes,
// so nothing is left to restore after a run that did not end cleanly.
// The first four values alone form the older _NET_WM_STRUT.
std::array<uint32_t, 12> GetBandStrut(const DesktopRect& band, int rootHeight, bool toolbarTop);

// The one line of "./desktopSize.dat": top, left, right and bottom as decimal
// integers, single blanks between, a line feed at the end.
std::string FormatDesktopSizeLine(const DesktopRect& rect);
// Reads that line; a carriage return before the line feed, or no line feed,
// is accepted. False for anything else (the caller then falls back as for a
// missing file), with rect unchanged.
[[nodiscard]] bool ParseDesktopSizeLine(std::string_view text, DesktopRect& rect);

// The band's reaction to the cursor, which the main window polls: the cursor
// on the top row of the screen brings the window to the front at most every
// 200 ms; while the window is in front, leaving it during a measurement rolls
// the toolbar to its lower view and entering it rolls it back up.
class BandCursorWatch {
public:
    static constexpr int64_t kForegroundIntervalMs = 200;

    enum class ViewAction { None, ShowUpper, ShowLower };
    struct Situation {
        bool settingsOpen = false;
        bool isForeground = false;
        bool dropDownOpen = false;
        bool workerAtWork = false;   // a measurement or any calibration (VornApp::IsMeasuring)
    };
    struct Reaction {
        bool bringToForeground = false;
        ViewAction view = ViewAction::None;
    };

    explicit BandCursorWatch(Clock clock = {}) : m_clock(std::move(clock)) {}
    Reaction OnCursor(int x, int y, const DesktopRect& window, const Situation& situation);
    // True while the cursor rests in the window that is in front, as of the
    // last call: the upper view then stays, and the worker's wish for the
    // lower view waits until the cursor leaves (leaving during a measurement
    // rolls the toolbar down).
    bool HoldsUpperView() const { return m_watching && m_cursorInside; }
    // The user clicked on the window (a view toggle): the cursor is inside,
    // and the click that brought the window to the front is no entry that
    // rolls the toolbar back.
    void NoteCursorInside() { m_cursorInside = true; }

private:
    Clock m_clock;
    std::optional<Clock::TimePoint> m_lastForeground;
    bool m_cursorInside = false;
    bool m_watching = false;   // the last call followed the cursor
};
