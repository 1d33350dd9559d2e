#pragma once
// What the measurement worker hands DefineVeliqProbe, with small values a
// test can change one at a time: nine markers on LEDs 3 to 11 of their
// camera, one normal and one parameter column per marker.
//
//   VeliqProbeArguments veliq;                  // camera "C2", probe "V1"
//   veliq.normals = VectorArray(4, 0.0);        // one normal short
//   EXPECT_EQ(veliq.Define(builder), 1230043);

#include <cstdint>
#include <string>
#include <vector>

#include "math/FltMatrix.h"
#include "math/Vector.h"
#include "math/VectorArray.h"
#include "settings/VeliqProbeSettings.h"
#include "settings/ZTemperatureSettings.h"
#include "setup_builder/ZVornXmlBuilder.h"

struct VeliqProbeArguments {
    explicit VeliqProbeArguments(int markers = 9) { SetMarkers(markers); }

    // Marker i (from 0) on LED 3 + i at (i, 2i, 3i), normal (i / 4, -1, 0.5),
    // parameters (10 + i, i / 2).
    void SetMarkers(int markers)
    {
        ledNumbers.clear();
        model = VectorArray(markers, 1.0);
        normals = VectorArray(markers, 0.0);
        parameters = FltMatrix(2, markers);
        for (int i = 0; i < markers; ++i) {
            ledNumbers.push_back(3 + i);
            model(0, i) = i;
            model(1, i) = 2 * i;
            model(2, i) = 3 * i;
            normals(0, i) = i / 4.0;
            normals(1, i) = -1.0;
            normals(2, i) = 0.5;
            parameters(0, i) = 10 + i;
            parameters(1, i) = i / 2.0;
        }
    }

    [[nodiscard]] int Define(ZVornXmlBuilder& builder) const
    {
        return builder.DefineVeliqProbe(camera, serial, ledNumbers, model, settings, temperatures, allowOrange, centre,
                                        normals, parameters);
    }

    std::string camera = "C2";
    std::string serial = "V1";
    std::vector<int32_t> ledNumbers;
    VectorArray model;
    VeliqProbeSettings settings;
    ZTemperatureSettings temperatures;
    bool allowOrange = false;
    Vector centre{0.0, 0.0, 0.0, 1.0};
    VectorArray normals;
    FltMatrix parameters;
};
