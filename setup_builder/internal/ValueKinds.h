#pragma once
// Poses (6D) and positions (3D) go through the same distance trigger and the
// same workpiece-centre compensation; the two differ only in their element
// classes, the value type and the "6D"/"3D" in the trigger's ids. A kind
// names those, so that one template serves both (Triggers.cpp,
// PositionCorrections.cpp).

#include <cstdint>

#include "math/Frame.h"
#include "math/Vector.h"
#include "setup_builder/internal/SetupConstants.h"
#include "setup_model/ZXmlFunctionCatalogue.h"
#include "setup_model/ZXmlValue.h"

namespace value_kinds {

// The pose with identity rotation whose origin is the point.
inline Frame FrameAt(const Vector& origin)
{
    Frame frame;
    frame.SetVector(3, origin);
    return frame;
}

struct Poses {
    using Copy = ZXmlCopy6D;
    using Distance = ZXmlDistance6D;
    using InverseTransform = ZXmlInverseTransform6D;
    using Scale = ZXmlScale6D;
    using Transform = ZXmlTransform6D;
    static constexpr uint32_t kValueType = k6D;
    static constexpr const char* kName = "6D";
    static ZXmlValue6D Start(const Vector& point) { return ZXmlValue6D(FrameAt(point), 0.0, 0); }
};

struct Positions {
    using Copy = ZXmlCopy3D;
    using Distance = ZXmlDistance3D;
    using InverseTransform = ZXmlInverseTransform3D;
    using Scale = ZXmlScale3D;
    using Transform = ZXmlTransform3D;
    static constexpr uint32_t kValueType = k3D;
    static constexpr const char* kName = "3D";
    static ZXmlValue3D Start(const Vector& point) { return ZXmlValue3D(point, 0.0, 0); }
};

}  // namespace value_kinds
