// Every test of the viewer's intake runs with the library's error texts
// registered, as the control registers them when it is loaded.

#include "viewer_control/ViewerControlRegistration.h"

namespace {

const bool kViewerRegistered = (RegisterViewerControlLibrary(), true);

}  // namespace
