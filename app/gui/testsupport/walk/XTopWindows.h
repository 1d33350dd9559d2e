#pragma once
// Top-level windows of the X server: how the walk sees the companion
// programs' windows, and closes them as a user closes a window.
//
// One connection to the display of DISPLAY for the object's life; one
// thread at a time.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct xcb_connection_t;

namespace vornwalk {

class XTopWindows {
public:
    XTopWindows();
    ~XTopWindows();
    XTopWindows(const XTopWindows&) = delete;
    XTopWindows& operator=(const XTopWindows&) = delete;

    // The first viewable top-level window whose name starts with the text; 0 for none.
    uint32_t Find(const std::string& namePrefix);

    // Every viewable top-level window whose name starts with the text, from
    // the bottom of the stack to its top (a box over its window comes later).
    // Tool tips and pop-ups (which bypass the window manager, and carry the
    // program's name for a title) are not counted.
    std::vector<uint32_t> FindAll(const std::string& namePrefix);

    // The names of the viewable top-level windows, quoted, for a step's
    // failure: what stayed open, a companion's box among them.
    std::string Names();

    // Asks the window's program to close it, as a window manager's close
    // button does.
    void Close(uint32_t window);

private:
    std::vector<std::pair<uint32_t, std::string>> Viewable();
    bool IsViewable(uint32_t window);
    std::string Name(uint32_t window);
    uint32_t Atom(const char* name);

    xcb_connection_t* m_connection;
};

}  // namespace vornwalk
