#pragma once
// One camera with the settings of the set-up model's own camera example
// (setup_model/testdata/camera_setup.xml), so that the builder's golden
// documents can carry the network device exactly as the model writes it.
//
//   ZVornXmlBuilder builder(0);
//   ASSERT_EQ(DefineModelCamera(builder), 0);   // camera "C0815", 8 LEDs, 20000 us

#include <array>
#include <cstdint>
#include <string>

class ZVornXmlBuilder;

// DefineZ740Systems for the camera "C0815" ("Left & right"): cycle period
// 20000 us, pulses 5 and 3, filtering and initialisation caching on. Another
// serial or other pulses change only those values in the written device.
[[nodiscard]] int DefineModelCamera(ZVornXmlBuilder& builder, const std::string& serial = "C0815",
                                    std::array<uint16_t, 5> pulses = {5, 3, 0, 0, 0});
