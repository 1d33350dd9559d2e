// Completing the document: every camera gets the neutral pieces the chains of
// the probes and references read by name, then the document is written.

#include <string>

#include "math/Frame.h"
#include "math/Vector.h"
#include "settings/ZTemperatureSettings.h"
#include "setup_builder/ZVornXmlBuilder.h"
#include "setup_model/ZXmlInitialisation.h"

std::string ZVornXmlBuilder::GetXml()
{
    // Each default is asked for only when its record lacks the camera, so the
    // operations meet none of their "already defined" refusals; whatever else
    // one refuses stays in the thread's error tree and the document is written
    // all the same, as the worker expects a text. Every kind of default walks
    // all cameras before the next kind: the service reads the pieces in the
    // order the lists hold them.
    for (const std::string& camera : m_definedCameras) {
        if (m_dynamicReferenceCameras.count(camera) != 0 || m_defaultDynamicReferenceCameras.count(camera) != 0) {
            continue;
        }
        // Recorded here only: the default is no dynamic reference of the
        // camera for the other operations.
        if (DefineDefaultDynamicReference(camera) == 0) m_defaultDynamicReferenceCameras.insert(camera);
    }
    for (const std::string& camera : m_definedCameras) {
        if (m_turbuLedCameras.count(camera) == 0) static_cast<void>(DefineTrubuLed(camera));
    }
    for (const std::string& camera : m_definedCameras) {
        if (m_jumpTransformationCameras.count(camera) == 0) static_cast<void>(DefineJumpTransformation(camera, Frame()));
    }
    for (const std::string& camera : m_definedCameras) {
        if (m_temperatureCompensationCameras.count(camera) != 0) continue;
        ZTemperatureSettings settings;
        settings.SetWorkpieceCompensation(false);
        static_cast<void>(DefineTemperatureCompensation(camera, settings));
    }
    // A triggered probe that nobody tracks is tracked about the origin.
    if (m_trackedAerotipSerial.empty() && !m_triggeredAerotipSerial.empty()) {
        static_cast<void>(TrackAerotip(m_triggeredAerotipSerial, Vector(0.0, 0.0, 0.0, 1.0)));
    }
    return m_pInitialisation->WriteXml();
}
