// The viewer control's shared library: the host finds it through the
// component table by the control's class identifier and creates the control
// with this one exported function. Everything else stays inside the library.

#include <exception>
#include <memory>

#include <QWidget>

#include "platform/ScenovaDispatch.h"
#include "viewer_control/gui/ScenovaControl.h"

extern "C" __attribute__((visibility("default"))) ScenovaDispatch* CreateScenovaControl(void* parentWidget)
{
    // The host owns the control and deletes it before it closes the library.
    // No exception crosses into the host: a control that cannot be made is null.
    try {
        return std::make_unique<ScenovaControl>(static_cast<QWidget*>(parentWidget)).release();
    } catch (const std::exception&) {
        return nullptr;
    }
}
