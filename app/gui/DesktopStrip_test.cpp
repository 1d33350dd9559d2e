/*
 * Checks the strip's properties by asking the X server for them, not by trusting the return value.
 * The helpers turn a name into an atom and copy the property's items out; the test compares these
 * with the strut it passed in. Elsewhere than on X11 it expects a refusal and skips the rest.
 */
#include "app/gui/DesktopStrip.h"

#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include "app/gui/testsupport/TestApplication.h"

namespace {

// Reads a window property of 32-bit items back from the X server.
std::vector<uint32_t> ReadStripProperty(xcb_connection_t* connection, xcb_window_t window, const char* name)
{
    // The 1 looks the name up without creating it, so a name nobody interned gives atom 0.
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name),
                              nullptr);
    if (atom == nullptr) return {};
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
    std::free(atom);
    // A request the server rejects, as for atom 0, also ends here and gives an empty list.
    if (reply == nullptr) return {};
    std::vector<uint32_t> values;
    if (reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        // The length is in bytes for format 32: twelve strut values are 48 bytes, 48 / 4 = 12.
        // They are copied because the data lies inside the reply freed below.
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

uint32_t StripAtom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name),
                              nullptr);
    const uint32_t value = atom != nullptr ? atom->atom : 0;
    std::free(atom);
    return value;
}

}  // namespace

// Runs on a real X server (the CTest entry app_gui_on_x11 starts one); on the
// offscreen platform there is nothing to ask and the band stays an ordinary window.
TEST(DesktopStripOnX11, TheBandCarriesItsStripAndIsADock)
{
    TestApplication();
    QWidget band;
    // The third value reserves 61 pixels at the top; the ninth and tenth give its span, x from 0
    // to 1919 inclusive.
    const std::array<uint32_t, 12> strut{0, 0, 61, 0, 0, 0, 0, 0, 0, 1919, 0, 0};
    if (QGuiApplication::platformName() != "xcb") {
        EXPECT_FALSE(ReserveDesktopStrip(band, strut));
        GTEST_SKIP() << "not on X11 (" << QGuiApplication::platformName().toStdString() << ")";
    }
    ASSERT_TRUE(ReserveDesktopStrip(band, strut));
    // The same connection that wrote the properties, so the server handles the reads after the
    // writes.
    xcb_connection_t* connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    const auto window = static_cast<xcb_window_t>(band.winId());
    EXPECT_EQ(ReadStripProperty(connection, window, "_NET_WM_STRUT_PARTIAL"),
              (std::vector<uint32_t>{0, 0, 61, 0, 0, 0, 0, 0, 0, 1919, 0, 0}));
    EXPECT_EQ(ReadStripProperty(connection, window, "_NET_WM_STRUT"), (std::vector<uint32_t>{0, 0, 61, 0}));
    EXPECT_EQ(ReadStripProperty(connection, window, "_NET_WM_WINDOW_TYPE"),
              (std::vector<uint32_t>{StripAtom(connection, "_NET_WM_WINDOW_TYPE_DOCK")}));
}
