// The Veliq laser-scanner probe: the measured probe with its pose search and
// correction chain, and a connected probe that another probe's measurement
// only keeps informed (description, LEDs, buttons).

#include "setup_builder/ZVornXmlBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/Status.h"
#include "setup_builder/PositionCorrections.h"
#include "setup_builder/internal/BuilderIds.h"
#include "setup_builder/internal/EventActions.h"
#include "setup_builder/internal/MarkerLeds.h"
#include "setup_builder/internal/Operations.h"
#include "setup_builder/internal/SetupConstants.h"
#include "setup_builder/internal/StatusEvents.h"
#include "setup_model/ZXmlAction.h"
#include "setup_model/ZXmlChannelGroup.h"
#include "setup_model/ZXmlCondition.h"
#include "setup_model/ZXmlElement.h"
#include "setup_model/ZXmlEventMapping.h"
#include "setup_model/ZXmlFunctionCatalogue.h"
#include "setup_model/ZXmlInitialisation.h"
#include "setup_model/ZXmlOperand.h"
#include "setup_model/ZXmlProbeDevices.h"
#include "setup_model/ZXmlRegister.h"
#include "setup_model/ZXmlValue.h"

namespace {

// Fewer markers than this do not give the pose search enough to work with.
constexpr int kMinimumVeliqMarkers = 9;
// The Veliq's button codes on "Vorn Button Feedback": button 0 from 20,
// every other button from 24, one code per event word.
constexpr int kFirstButtonCode = 20;
// Four event words take button 0 from 20 to 23, so 24 is the first code it leaves free. Buttons 1
// to 4 all start here and share 24 to 27: the code tells which event happened, not which of those
// four buttons caused it.
constexpr int kOtherButtonsCode = 24;
// What the probe drivers are told of every Veliq: its tip number and the
// delay of its buttons.
constexpr int32_t kVeliqTip = 12;
constexpr int32_t kVeliqButtonDelay_ms = 1500;

// The pose search's tolerances and the markers' parameters and normals
// (one column per marker in both, which the caller checked).
void ConfigureVeliqPoseSearch(ZXmlFindProbePoseReflectionFiltered& find, const VeliqProbeSettings& settings,
                              bool allowOrange, const VectorArray& normalModel, const FltMatrix& modelParameters)
{
    // The count comes from the normals alone, and the loop below reads as many columns of
    // modelParameters, so DefineVeliqProbe must have refused a differing column count or fewer
    // than two rows before it calls this.
    const int markers = normalModel.GetCount();
    const double orangeRed[3] = {settings.GetC1Tolerance_mappingResiduOrangeRed(),
                                 settings.GetC2Tolerance_mappingResiduOrangeRed(),
                                 settings.GetC3Tolerance_mappingResiduOrangeRed()};
    // Without orange measurements the green limit is the red one: a
    // pose is either good or refused.
    const double greenOrange[3] = {allowOrange ? settings.GetC1Tolerance_mappingResiduGreenOrange() : orangeRed[0],
                                   allowOrange ? settings.GetC2Tolerance_mappingResiduGreenOrange() : orangeRed[1],
                                   allowOrange ? settings.GetC3Tolerance_mappingResiduGreenOrange() : orangeRed[2]};
    std::vector<double> first(markers), second(markers), normalX(markers), normalY(markers), normalZ(markers);
    // Turns the matrices round, from one column per marker to one array per quantity; marker 2 has
    // its values at index 2 of all five arrays.
    for (int marker = 0; marker < markers; ++marker) {
        first[marker] = modelParameters(0, marker);
        second[marker] = modelParameters(1, marker);
        normalX[marker] = normalModel(0, marker);
        normalY[marker] = normalModel(1, marker);
        normalZ[marker] = normalModel(2, marker);
    }
    // None of these can refuse: at least 9 points, a condition tolerance
    // above 1 and five arrays of one value per point, all checked above.
    BestEffort(find.SetNumberOfPoints(static_cast<uint32_t>(markers)));
    BestEffort(find.SetConditionTolerance(6));
    BestEffort(find.SetParameter4(79));
    find.SetMinimumTotalWeight(settings.GetMinimumTotalWeight());
    find.SetReflectionTolerances(
        settings.GetReflectionTolerancePrimaryFactor(), settings.GetReflectionTolerancePrimaryDivider(),
        settings.GetReflectionToleranceSecondaryFactor(), settings.GetReflectionToleranceSecondaryDivider(),
        orangeRed[0], orangeRed[1], orangeRed[2]);
    // The first tolerance carries the green limit and the second the red one. If C1 is 0.2 for
    // green-orange and 0.5 for orange-red, allowOrange gives 0.2 and 0.5; without it both calls
    // get 0.5, and no band is left between them for an orange pose.
    find.SetFirstResidualTolerance(1, greenOrange[0], greenOrange[1], greenOrange[2]);
    find.SetSecondResidualTolerance(1, orangeRed[0], orangeRed[1], orangeRed[2]);
    BestEffort(find.AddPointParameters(first, second, normalX, normalY, normalZ));
}

// The tri-colour LED and the message numbers for the statuses of the
// probe's pose.
void AddVeliqStatusFeedback(ZXmlInitialisation& root, const std::string& position, const std::string& triColour,
                            bool allowOrange)
{
    const std::string red = "RED";
    const std::string orange = "ORANGE";
    const std::string message = kMessageFeedback;
    const std::pair<std::string, std::string> redLed{red, triColour};
    const std::pair<std::string, std::string> orangeLed{orange, triColour};
    auto number = [&message](const char* text) { return std::pair<std::string, std::string>{text, message}; };
    AddStatusFeedback(root, position, StatusTest::kEquals, 280, {redLed, number("15")});
    AddStatusFeedback(root, position, StatusTest::kEquals, 250, {redLed, number("15")});
    AddStatusFeedback(root, position, StatusTest::kEquals, 230, {redLed, number("15")});
    AddStatusFeedback(root, position, StatusTest::kEquals, 210, {redLed, number("15")});
    AddStatusFeedback(root, position, StatusTest::kEquals, 70, {orangeLed, number("14")});
    AddStatusFeedback(root, position, StatusTest::kEquals, 220, {redLed, number("14")});
    AddStatusFeedback(root, position, StatusTest::kEquals, 200, {redLed, number("15")});
    AddStatusFeedback(root, position, StatusTest::kEquals, 90, {redLed, number("16")});
    AddStatusFeedback(root, position, StatusTest::kEquals, 20, {redLed, number("14")});
    // The one status here whose colour follows allowOrange; 70 stays orange either way.
    AddStatusFeedback(root, position, StatusTest::kEquals, 40, {number("6"), allowOrange ? orangeLed : redLed});
    // A range test instead of an equality: it also takes in statuses without a line of their own,
    // such as 100. The statuses 90 and 200 to 280 listed above satisfy it too, besides their own
    // test.
    AddStatusFeedback(root, position, StatusTest::kAbove, 70, {redLed, number("15")});
}

}  // namespace

// Asks the feedback device in the document, not the builder's maps, so the answer covers probes of
// other kinds as well. Both Veliq define operations call it before they write anything.
bool ZVornXmlBuilder::IsProbeDescribed(const std::string& serial) const
{
    const auto* feedback = dynamic_cast<const ZXmlProbeFeedbackDevice*>(
        m_pInitialisation->GetFeedbackDeviceGroup()->GetDevice(kProbeFeedback));
    if (feedback == nullptr) return false;
    for (uint32_t i = 0; i < feedback->GetNumberOfProbes(); ++i) {
        if (feedback->GetProbe(i)->GetIdentity() == serial) return true;
    }
    return false;
}

// Numbers run from 0 across Aerotip and Veliq probes together: with two Aerotips and one Veliq
// defined the next is 3. It must be called before the new probe enters m_veliqProbes, or the probe
// would count itself and get 4, and its feedback channels would move with it.
int32_t ZVornXmlBuilder::NextVeliqProbeNumber() const
{
    return static_cast<int32_t>(m_aerotipProbes.size() + m_veliqProbes.size());
}

// Every refusal comes before the first change to the maps or the document, so a rejected call
// leaves no half-built probe behind. After that the method registers the probe, describes it to
// the drivers, then adds the marker inputs, the pose search, the status feedback, the correction
// chain and last the button events. The steps are linked by id strings, so the same text must be
// used where a value is written and where it is read.
int ZVornXmlBuilder::DefineVeliqProbe(std::string cameraSerial, std::string serial,
                                      const std::vector<int32_t>& ledNumbers, const VectorArray& ledModel,
                                      const VeliqProbeSettings& veliqProbeSettings,
                                      const ZTemperatureSettings& temperatureSettings, bool allowOrange,
                                      const Vector& workpieceCentre, const VectorArray& normalModel,
                                      const FltMatrix& modelParameters)
{
    const VeliqProbeSettings settings(veliqProbeSettings);
    const ZTemperatureSettings temperatures(temperatureSettings);
    const int markers = ledModel.GetCount();

    if (!IsCameraDefined(cameraSerial)) {
        return Fail(ZVORNXMLBUILDER_DEFINEVELIQPROBE_CAMERANOTDEFINED, ParameterItem("&cameraSerial", cameraSerial));
    }
    // Each marker needs its LED number: a list shorter than the model would
    // be read past its end, a longer one does not describe this model.
    if (markers < kMinimumVeliqMarkers || ledNumbers.size() != static_cast<size_t>(markers)) {
        // Below the minimum the two numbers can agree: 8 LED numbers for 8 markers are refused
        // with 8 and 8 in the message.
        return Fail(ZVORNXMLBUILDER_DEFINEVELIQPROBE_INCORRECTNUMBEROFLEDSINMODEL,
                    ParameterItem("$expectedNumberOfLeds", std::to_string(ledNumbers.size())) +
                        ParameterItem("$numberOfLeds", std::to_string(markers)));
    }
    // Inactive Veliq probes are kept in the same map, so a serial already defined as inactive is
    // refused here too.
    if (m_veliqProbes.count(serial) != 0) {
        return Fail(ZVORNXMLBUILDER_DEFINEVELIQPROBE_PROBEALREADYDEFINED, ParameterItem("&serial", serial));
    }
    // Every marker needs its own normal; a short model would be read past
    // its end.
    if (normalModel.GetCount() != markers) return Fail(ZVORNXMLBUILDER_DEFINEVELIQPROBE_INVALIDNORMALMODEL);
    // Rows 0 and 1 of every marker's column are read.
    if (modelParameters.GetColumns() != markers || modelParameters.GetRows() < 2) {
        return Fail(ZVORNXMLBUILDER_DEFINEVELIQPROBE_INVALIDMODELPARAMS);
    }
    // Another probe of the serial (an Aerotip) would share its channel ids,
    // and the feedback device would refuse this description.
    if (IsProbeDescribed(serial)) {
        return Fail(ZVORNXMLBUILDER_DEFINEVELIQPROBE_PROBEALREADYDESCRIBED, ParameterItem("&serial", serial));
    }

    const int32_t probeNumber = NextVeliqProbeNumber();
    m_veliqProbes.insert_or_assign(serial, settings);
    m_veliqProbeCameras.insert_or_assign(serial, cameraSerial);

    AddProbeControlDeviceOnce();
    AddProbeDescription(serial, kVeliqTip, settings.GetProbeVolume(), kVeliqButtonDelay_ms, temperatures);

    ZXmlInitialisation* root = m_pInitialisation.get();
    // Points into the by-value parameter serial, which must therefore stay unchanged while ids are
    // still built from it; the same holds for camera.
    const char* probe = serial.c_str();
    const char* camera = cameraSerial.c_str();
    const uint32_t cameraIndex = GetCameraIndex(cameraSerial);
    auto ledInput = [&](int marker) { return LedInput(cameraIndex, ledNumbers[marker]); };
    const std::string firstLedInput = ledInput(0);
    const std::string triColour = serial + " TriColor Led Feedback";
    const std::string position = BuilderId("VeliqProbe %s Position", probe);
    const std::string mapping = BuilderId("Find VeliqProbe %s Mapping", probe);

    {
        // What makes this value invalid is its status; zero coordinates by themselves would read
        // as a point at the origin.
        const ZXmlValue3D invalidLed(Vector(0.0, 0.0, 0.0, 1.0), 0.0, kInvalidStatus);
        const ZXmlConstant constant(BuilderId("VeliqProbe %s Invalid Led", probe), firstLedInput, &invalidLed);
        root->AddConstant(kEngine, &constant);
    }
    {
        const ZXmlValue6D invalidPose(Frame(), 0.0, kInvalidStatus);
        const ZXmlConstant constant(BuilderId("Invalid VeliqProbe %s Position", probe), firstLedInput, &invalidPose);
        root->AddConstant(kEngine, &constant);
    }
    {
        // The pose search feeds two variables through the same mapping id: this one is what the
        // status feedback watches, while the verified one, added after the search, starts the
        // correction chain.
        const ZXmlVariable variable(position, mapping, k6D, XVT_STANDARD);
        root->AddVariable(kEngine, &variable, 16);
    }

    ZXmlOperandList positions;
    ZXmlOperandList model;
    std::vector<std::string> inputs;
    // The inputs are listed in marker order, the order of the columns in ledModel, normalModel and
    // modelParameters, so one index means the same marker in all of them.
    for (int marker = 0; marker < markers; ++marker) inputs.push_back(ledInput(marker));
    // Must run before find.SetOperands, since it fills the two still empty lists, positions and
    // model, that the search takes as operands.
    AddMarkerLeds(*root, BuilderId("VeliqProbe %s", probe), inputs, ledModel, "", positions, model);

    ZXmlFindProbePoseReflectionFiltered find(XFK_OPERATION, mapping);
    ConfigureVeliqPoseSearch(find, settings, allowOrange, normalModel, modelParameters);
    const std::string maximalResidual = BuilderId("VeliqProbe %s Maximal Mapping Residual", probe);
    {
        const ZXmlValue1D residual(1000.0, 0.0, 0);
        const ZXmlConstant constant(maximalResidual, firstLedInput, &residual);
        root->AddConstant(kEngine, &constant);
    }
    {
        const ZXmlOperand residual(maximalResidual);
        find.SetOperands(&residual, &positions, &model);
        BestEffort(root->AddOperation(kEngine, &find));
        const ZXmlVariable verified(BuilderId("Verified VeliqProbe %s Position", probe), mapping, k6D, XVT_STANDARD);
        root->AddVariable(kEngine, &verified, 17);
    }

    AddVeliqStatusFeedback(*root, position, triColour, allowOrange);

    // From here each step reads the id the one before it wrote: verified pose, dynamic reference,
    // camera jump, workpiece temperature. A step put in between has to take over the input id and
    // hand a new one on to its successor.
    const std::string dynamicReference = BuilderId("Dynamic Reference VeliqProbe %s", probe);
    const std::string referenced = BuilderId("Dynamic Referenced VeliqProbe %s", probe);
    AddTransformed<ZXmlTransform6D>(*root, dynamicReference, BuilderId("Verified VeliqProbe %s Position", probe),
                                    BuilderId("Dynamic Reference Camera %s Transformation", camera), referenced, k6D,
                                    0x10);
    const std::string postJump = BuilderId("Post Jump VeliqProbe %s Position", probe);
    AddJumpTransform(root, referenced, BuilderId("Camera %s Jump Transformation", camera), postJump, kEngine);
    // Ends the chain. StreamVeliqProbe finds the result by building the same id text again, so a
    // changed wording here must be changed there as well.
    AddWorkpieceTemperatureCompensation(root, postJump, mapping, BuilderId("Camera %s Workpiece Scale Factor", camera),
                                        BuilderId("Post Temperature Compensation VeliqProbe %s Position", probe),
                                        workpieceCentre, kEngine);

    AddProbeFeedbackChannels(serial, static_cast<uint32_t>(probeNumber));
    AddProbeActivationEvents(serial);
    for (int button = 0; button <= 4; ++button) {
        AddProbeButtonEvents(serial, button, button == 0 ? kFirstButtonCode : kOtherButtonsCode);
    }
    return 0;
}

// Shares the maps, the numbering and the driver description with the measured probe, but adds no
// marker inputs, no pose search and no corrections, so the probe gets no position of its own. Here
// too the checks precede the first change.
int ZVornXmlBuilder::DefineInactiveVeliqProbe(std::string cameraSerial, std::string probeSerial,
                                              const VeliqProbeSettings& veliqProbeSettings,
                                              const ZTemperatureSettings& temperatureSettings)
{
    const VeliqProbeSettings settings(veliqProbeSettings);
    const ZTemperatureSettings temperatures(temperatureSettings);

    if (!IsCameraDefined(cameraSerial)) {
        return Fail(ZVORNXMLBUILDER_DEFINEINACTIVEVELIQPROBE_CAMERANOTDEFINED,
                    ParameterItem("&cameraSerial", cameraSerial));
    }
    if (m_veliqProbes.count(probeSerial) != 0) {
        return Fail(ZVORNXMLBUILDER_DEFINEINACTIVEVELIQPROBE_PROBEALREADYDEFINED, ParameterItem("&serial", probeSerial));
    }
    if (IsProbeDescribed(probeSerial)) {
        return Fail(ZVORNXMLBUILDER_DEFINEINACTIVEVELIQPROBE_PROBEALREADYDESCRIBED,
                    ParameterItem("&serial", probeSerial));
    }

    const int32_t probeNumber = NextVeliqProbeNumber();
    m_veliqProbes.insert_or_assign(probeSerial, settings);
    m_veliqProbeCameras.insert_or_assign(probeSerial, cameraSerial);

    AddProbeControlDeviceOnce();
    AddProbeDescription(probeSerial, kVeliqTip, settings.GetProbeVolume(), kVeliqButtonDelay_ms, temperatures);

    ZXmlEventMapping* events = m_pInitialisation->GetEventMapping();
    const std::string triColour = probeSerial + " TriColor Led Feedback";
    {
        // The LED channel comes first although its number is higher; the
        // beeper's number 3k + 2 stays unused.
        ZXmlFeedbackChannelGroup group(probeSerial + " Probe Feedback Group");
        // Each probe number owns three channel numbers: probe 3 has 9 for the tri-colour LED and
        // 10 for the LED, 11 is left out and probe 4 starts at 12.
        group.AddChannel(kProbeFeedback, 3 * probeNumber + 1, probeSerial + " Led Feedback");
        group.AddChannel(kProbeFeedback, 3 * probeNumber, triColour);
        events->AddFeedbackChannelGroup(&group);
    }
    {
        ZXmlTransitionEvent measuring("Armed", "Measuring");
        // Without a pose there is no status to colour the LED, so it gets this one command, on the
        // change from Armed to Measuring. The channel text must match the one registered in the
        // group above.
        AddFeedback(measuring, "DEACTIVATE", triColour);
        events->AddEvent(&measuring);
    }
    // Only buttons 0 and 1 are reported here, with the same first codes as on the measured probe,
    // which reports 0 to 4.
    AddProbeButtonEvents(probeSerial, 0, kFirstButtonCode);
    AddProbeButtonEvents(probeSerial, 1, kOtherButtonsCode);
    return 0;
}
