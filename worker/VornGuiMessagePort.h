#pragma once
// The one way the worker side reaches the main window: a message posted to
// it, which the window handles on its own thread later. A port only queues;
// it never calls a window and never waits for one, so the worker may post
// from any place. The window side takes the messages and looks up what each
// asks for in the GUI document (one message per queued request).
//
// The numbers are those the main window has always handled, user messages 50
// to 53 above the window system's first user message (0x400), and 54 beside
// them: a window layer that maps them to events of its own uses the offset
// from that base.

#include <cstdint>

inline constexpr uint32_t kVornGuiUserMessageBase = 0x400;
// A program launch was queued (VornGuiDocument::RequestLaunchApplication).
inline constexpr uint32_t kVornGuiMessageLaunchApplication = 0x432;
// A dialog's opening was queued (RequestOpenDialog).
inline constexpr uint32_t kVornGuiMessageOpenDialog = 0x433;
// A dialog's closing was queued (RequestCloseDialog).
inline constexpr uint32_t kVornGuiMessageCloseDialog = 0x434;
// A probe button while the GUI captures them: first parameter the button
// number, second 1 or 0 (PostProbeButtonEvent).
inline constexpr uint32_t kVornGuiMessageProbeButtonEvent = 0x435;
// A companion that missed its launch is to end (RequestEndApplication).
inline constexpr uint32_t kVornGuiMessageEndApplication = 0x436;

struct VornGuiPostedMessage {
    uint32_t message = 0;
    intptr_t wParam = 0;
    intptr_t lParam = 0;
    bool operator==(const VornGuiPostedMessage&) const = default;
};

// Any thread may post; an implementation takes at most a lock of its own
// that it holds for no call out, and returns without waiting for the window.
class VornGuiMessagePort {
public:
    virtual ~VornGuiMessagePort() = default;
    virtual void Post(uint32_t message, intptr_t wParam, intptr_t lParam) = 0;
};
