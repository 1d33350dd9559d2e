// The per-camera values and limits that the probes' turbulence verification
// compares: four constants, made once per camera.

#include <string>
#include <utility>

#include "setup_builder/ZVornXmlBuilder.h"
#include "setup_builder/internal/BuilderIds.h"
#include "setup_model/ZXmlElement.h"
#include "setup_model/ZXmlInitialisation.h"
#include "setup_model/ZXmlValue.h"

int ZVornXmlBuilder::DefineTrubuLed(std::string cameraSerial)
{
    if (m_turbuLedCameras.count(cameraSerial) != 0) return Fail(ZVORNXMLBUILDER_DEFINETURBULED_TURBULEDALREADYDEFINED);

    // The probe chains read these by id; the values are fixed and the order
    // is the one every set-up has had.
    const char* const serial = cameraSerial.c_str();
    const std::pair<std::string, double> constants[] = {
        {BuilderId("Camera %s TurbuLed Magnitude", serial), 0.01},
        {BuilderId("Camera %s TurbuLed Magnitude Limit", serial), 0.1},
        {BuilderId("Camera %s LowPass TurbuLed", serial), 0.05},
        {BuilderId("Camera %s LowPass TurbuLed Limit", serial), 0.5},
    };
    for (const auto& [id, number] : constants) {
        const ZXmlValue1D value(number, 0.0, 0);
        const ZXmlConstant constant(id, "time-in", &value);
        m_pInitialisation->AddConstant(0, &constant);
    }
    m_turbuLedCameras.insert(cameraSerial);
    return 0;
}
