#include "worker/SetupXmlRequest.h"

namespace {

// The markers of the handheld probe where the controller service expects
// them by default.
constexpr double kDefaultMarkerPositions[9][3] = {
    {0, 0, 247}, {-56, 0, 16}, {56, 0, 16}, {8, 0, 263}, {-75, 0, 16},
    {65, 0, 0},  {-8, 0, 263}, {-65, 0, 0}, {75, 0, 16},
};

}  // namespace

SetupXmlRequest::SetupXmlRequest() : markerPositions(9, 1.0)
{
    for (int i = 0; i < 9; ++i) {
        for (int axis = 0; axis < 3; ++axis) markerPositions(axis, i) = kDefaultMarkerPositions[i][axis];
    }
}
