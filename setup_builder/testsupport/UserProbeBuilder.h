#pragma once
// A builder whose cameras are recorded without the camera system's devices,
// so that a test document holds only the standard devices and what the
// operation under test adds.
//
//   UserProbeTestBuilder builder({"C1", "C2"}, 12, 10000);   // 12 LEDs per camera

#include <cstdint>
#include <string>
#include <vector>

#include "setup_builder/ZVornXmlBuilder.h"

class UserProbeTestBuilder : public ZVornXmlBuilder {
public:
    UserProbeTestBuilder(std::vector<std::string> cameras, uint32_t ledsPerCamera, uint32_t cyclePeriod)
        : ZVornXmlBuilder(0)
    {
        m_definedCameras = std::move(cameras);
        m_numberOfLeds = ledsPerCamera;
        m_cyclePeriod = cyclePeriod;
    }
};
