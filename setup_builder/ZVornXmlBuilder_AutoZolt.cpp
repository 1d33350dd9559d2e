// The automatic reference bar (the Ezq): a bar with LEDs at known positions
// whose pose the controller finds every cycle from its first six LEDs.

#include <cstdint>
#include <string>
#include <vector>

#include "core/Status.h"
#include "core/ZErrorReport.h"
#include "setup_builder/ZVornXmlBuilder.h"
#include "setup_builder/internal/BuilderIds.h"
#include "setup_builder/internal/MarkerLeds.h"
#include "setup_builder/internal/SetupConstants.h"
#include "setup_builder/internal/StatusEvents.h"
#include "setup_model/ZXmlAction.h"
#include "setup_model/ZXmlCondition.h"
#include "setup_model/ZXmlElement.h"
#include "setup_model/ZXmlEventMapping.h"
#include "setup_model/ZXmlFunctionCatalogue.h"
#include "setup_model/ZXmlInitialisation.h"
#include "setup_model/ZXmlRegister.h"
#include "setup_model/ZXmlValue.h"

namespace {

// The bar's pose always comes from its first six LEDs.
constexpr int kBarLeds = 6;

}  // namespace

int ZVornXmlBuilder::DefineAutoZolt(std::string cameraSerial, std::string ezqSerial, const VectorArray& markers,
                                    const std::vector<int>& exposureIndices, double minMappingModelDiameter,
                                    double maxMappingResidualTolerance, double maxMappingConditionTolerance)
{
    if (!IsCameraDefined(cameraSerial)) {
        return Fail(ZVORNXMLBUILDER_DEFINEAUTOZOLT_CAMERANOTDEFINED, ParameterItem("&cameraSerial", cameraSerial));
    }
    // Six markers and six exposure indices are read only when the model
    // holds them.
    if (markers.GetCount() < kBarLeds || exposureIndices.size() < size_t{kBarLeds}) {
        return Fail(ZVORNXMLBUILDER_DEFINEAUTOZOLT_NOTENOUGHMARKERS,
                    ParameterItem("&numberOfMarkers", std::to_string(markers.GetCount())) + "," +
                        ParameterItem("&numberOfExposureIndices", std::to_string(exposureIndices.size())));
    }
    // The registration takes only a condition tolerance above 1. The bar is
    // still set up with the registration's own default (4), so that a bad
    // reference-check setting does not stop the bar's calibration; the log
    // tells that the setting was not used.
    const bool conditionToleranceUsable = maxMappingConditionTolerance > 1;   // false for NaN too
    if (!conditionToleranceUsable) LogDismissedError(ZVORNXMLBUILDER_DEFINEAUTOZOLT_INVALIDCONDITIONTOLERANCE, this);

    ZXmlInitialisation& root = *m_pInitialisation;
    const int64_t cameraIndex = GetCameraIndex(cameraSerial);
    const char* const s = ezqSerial.c_str();
    // Every constant names the same source: channel 1 of a camera counted
    // with six channels per camera, whatever the camera's LEDs, as the
    // set-ups of every version have it.
    const std::string modelSource = "Led " + std::to_string(6 * cameraIndex + 1) + " in";
    root.GetEventMapping();

    ZXmlOperandList positions;
    ZXmlOperandList model;
    std::vector<std::string> inputs;
    for (int i = 1; i <= kBarLeds; ++i) {
        inputs.push_back(LedInput(static_cast<uint32_t>(cameraIndex), exposureIndices[size_t(i - 1)]));
    }
    AddMarkerLeds(root, BuilderId("Ezq %s", s), inputs, markers, modelSource, positions, model);
    for (int i = 1; i <= kBarLeds; ++i) {
        const std::string led = BuilderId("Ezq %s Led %d", s, i);
        AddStatusMessage(root, led, StatusTest::kEquals, 90, "39");
        AddStatusMessage(root, led, StatusTest::kEquals, 80, "39");
    }

    // The checks above leave the registration nothing to refuse.
    const std::string mapping = BuilderId("Ezq %s Mapping", s);
    ZXmlRegisterPose registration =
        MarkerRegistration(root, mapping, BuilderId("Ezq %s Max Mapping Residual", s), maxMappingResidualTolerance,
                           modelSource, positions, model, static_cast<uint32_t>(markers.GetCount()));
    BestEffort(registration.SetDiameterTolerance(minMappingModelDiameter));
    if (conditionToleranceUsable) BestEffort(registration.SetConditionTolerance(maxMappingConditionTolerance));
    BestEffort(root.AddOperation(0, &registration));

    const std::string position = BuilderId("Ezq %s Position", s);
    const ZXmlVariable pose(position, mapping, k6D, kStandard);
    root.AddVariable(0, &pose, 0x11);

    const std::string track = BuilderId("Ezq %s Track Position", s);
    ZXmlCopy6D copy(XFK_OPERATION, track);
    const ZXmlOperand positionOperand(position);
    copy.SetOperand(&positionOperand);
    BestEffort(root.AddOperation(0, &copy));
    AddPyloOutputChannel(4, BuilderId("Ezq %s Tracking Output", s), track, k6D);

    for (const int32_t status : {220, 210, 230, 250}) {
        AddStatusMessage(root, position, StatusTest::kEquals, status, "38");
    }
    AddStatusMessage(root, position, StatusTest::kAbove, 55, "37");
    return 0;
}
