// The two transformations every camera's chains apply by name: the pose of
// its dynamic reference ("Dynamic Reference Camera %s Transformation") and
// the correction of a camera jump ("Camera %s Jump Transformation"), with
// the chains that measure a dynamic reference of LEDs or of Perivo
// reference probes.
#include "setup_builder/ZVornXmlBuilder.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/Status.h"
#include "math/BestFitFrame.h"
#include "settings/ZDynRefSettings.h"
#include "setup_builder/internal/BuilderIds.h"
#include "setup_builder/internal/EventActions.h"
#include "setup_builder/internal/SetupConstants.h"
#include "setup_builder/internal/StatusEvents.h"
#include "setup_model/ZXmlCondition.h"
#include "setup_model/ZXmlElement.h"
#include "setup_model/ZXmlEngine.h"
#include "setup_model/ZXmlEventMapping.h"
#include "setup_model/ZXmlFunctionCatalogue.h"
#include "setup_model/ZXmlInitialisation.h"
#include "setup_model/ZXmlRegister.h"
#include "setup_model/ZXmlValue.h"

namespace {

constexpr char kTimeInput[] = "time-in";
// The registration's rank tolerance for both kinds of reference.
constexpr double kRankTolerance = 0.0001;

// Status words of a finished registration and the message the worker gets
// for each, in the order a reference of points has always listed them.
struct StatusMessage {
    int32_t status;
    const char* message;
};
// AddStatusEvents adds one event per row from top to bottom, so the row order is the order of the
// events in the set-up text. Several statuses share a message: 250, 230 and 220 give "25", while
// 90 alone gives "28".
constexpr StatusMessage kStatusMessages[] = {
    {280, "26"}, {290, "26"}, {250, "25"}, {230, "25"}, {210, "26"},
    {220, "25"}, {200, "26"}, {32767, "26"}, {22222, "26"}, {90, "28"},
};
// A Perivo reference lists 250 first; the worker does not care, but set-ups
// are compared as text.
constexpr StatusMessage kPerivoStatusMessages[] = {
    {250, "25"}, {280, "26"}, {290, "26"}, {230, "25"}, {210, "26"},
    {220, "25"}, {200, "26"}, {32767, "26"}, {22222, "26"}, {90, "28"},
};

void AddFrameConstant(ZXmlInitialisation& root, const std::string& id, const Frame& frame, int32_t status)
{
    const ZXmlValue6D value(frame, 0.0, status);
    const ZXmlConstant constant(id, kTimeInput, &value);
    root.AddConstant(kEngine, &constant);
}

// The number of samples a reference point's buffer holds: the averaging
// count, widened by the share of samples that may be invisible. False when
// there is no such number: a negative count, a window below 1 or beyond 32
// bits (the service sizes its buffers by it).
[[nodiscard]] bool AveragingWindow(int32_t averagingCount, double pctInvisiblesAllowed, uint32_t& window)
{
    // Every refusal leaves window as the caller set it. Counts 0 and 1 both give a window of 1
    // without looking at the share of invisible samples, so an unusable share is only noticed from
    // a count of 2 on.
    if (averagingCount < 0) return false;
    if (averagingCount <= 1) {
        window = 1;
        return true;
    }
    // Only whole steps widen the window: with a count of 10, a share of 0.5 gives factor 1 and
    // window 10, a share of 1.0 gives factor 2 and window 20.
    const double factor = std::trunc(pctInvisiblesAllowed + 1.0);
    // The negated test also refuses NaN, which fails any >= comparison. The factor is bounded here
    // and the product again below, because casting a double outside the range of uint32_t is
    // undefined behaviour.
    if (!(factor >= 1.0) || factor > static_cast<double>(std::numeric_limits<uint32_t>::max())) return false;
    const double product = factor * averagingCount;   // exact: both below 2^32
    if (product > static_cast<double>(std::numeric_limits<uint32_t>::max())) return false;
    window = static_cast<uint32_t>(product);
    return true;
}

// The buffer of one LED's positions and its average: rows 1 to 3 of a point
// of either kind of reference. The buffer length is only set when above 1.
void AddAveragedLed(ZXmlInitialisation& root, const std::string& input, const std::string& buffer,
                    uint32_t bufferLength, const std::string& average, const std::string& averaged, uint32_t window,
                    int32_t averagingCount)
{
    // The pieces are linked by id alone: the buffer has the input as its source, the averaging
    // names the buffer as its operand, and the averaged variable has the averaging's id as its
    // source. An id that changes must change at both ends of its link.
    ZXmlVariable bufferVariable(buffer, input, k3D, kStandard);
    if (bufferLength > 1) BestEffort(bufferVariable.SetLength(bufferLength));
    root.AddVariable(kEngine, &bufferVariable, 0x12);

    ZXmlAverageValid3D averaging(XFK_OPERATION, average);
    // The length takes the widened window while the minimum stays at the plain count. A count of
    // 10 with a window of 20 sets length 20 and a minimum of 10 valid elements, which leaves room
    // for invisible samples.
    BestEffort(averaging.SetAveragingLength(window));
    // A count of 0 keeps the element's own minimum of 1, which is what the
    // service has always received for it.
    if (averagingCount > 0) {
        BestEffort(averaging.SetMinimumNumberOfValidElements(static_cast<uint32_t>(averagingCount)));
    }
    const ZXmlOperand bufferOperand(buffer);
    averaging.SetOperand(&bufferOperand);
    BestEffort(root.AddOperation(kEngine, &averaging));

    const ZXmlVariable averagedVariable(averaged, average, k3D, kStandard);
    root.AddVariable(kEngine, &averagedVariable, 0x10);
}

void AddPointConstant(ZXmlInitialisation& root, const std::string& id, const std::string& source,
                      const VectorArray& model, int index)
{
    // The index counts from 0 and is not checked here; the size checks of DefineDynRef and
    // DefinePerivoRef keep it inside the model.
    const ZXmlValue3D value(Vector(model, index), 0.0, 0);
    const ZXmlConstant constant(id, source, &value);
    root.AddConstant(kEngine, &constant);
}

// How well the points span space, from the singular values S0 >= S1 >= S2
// of their scatter matrix: the registration's condition tolerance
// (mappingCondition x sqrt(S0 / S1)) and diameter tolerance
// (shapeSizeLimit x sqrt(S0)). Points the fit cannot take leave S at 0.
void ShapeTolerances(const VectorArray& points, int32_t mappingCondition, double shapeSizeLimit,
                     double& conditionTolerance, double& diameterTolerance)
{
    // The points are correlated with themselves about their own mean, so the matrix describes
    // nothing but their spread. The solver is called for its singular values; the fitted frame and
    // the rank are dropped.
    const Vector centre = Mean(points);
    FltMatrix scatter(3, 3);
    CrossCovariance(points, centre, points, centre, scatter);
    Frame fit;
    FltArray singularValues(3);
    for (int i = 0; i < 3; ++i) singularValues[i] = 0.0;
    int rank = 0;
    BestEffort(SolveBestFitFrame(centre, centre, scatter, fit, singularValues, &rank, 0.0));
    // With S0 = 400, S1 = 100, a mapping condition of 5 and a size limit of 0.1, the condition
    // tolerance is 5 x sqrt(4) = 10 and the diameter tolerance 0.1 x sqrt(400) = 2. S1 is 0 when
    // the points lie on one line or in one spot; the test avoids dividing by it and falls back to
    // the bare mapping condition.
    conditionTolerance = singularValues[1] != 0.0 ? mappingCondition * std::sqrt(singularValues[0] / singularValues[1])
                                                  : static_cast<double>(mappingCondition);
    diameterTolerance = shapeSizeLimit * std::sqrt(singularValues[0]);
}

// The messages the worker gets for the statuses of the registered
// transformation.
template <size_t N>
void AddStatusEvents(ZXmlInitialisation& root, const std::string& transformation, const StatusMessage (&table)[N])
{
    for (const StatusMessage& entry : table) {
        AddStatusMessage(root, transformation, StatusTest::kEquals, entry.status, entry.message);
    }
}

}  // namespace

// Makes its checks first, then builds the transformation in one of three ways: a constant for an
// inactive reference, DefinePerivoRef for probes, DefineDynRef for single LEDs. All three use the
// same transformation id, so the optional copy further down can follow it whatever its origin. The
// camera is recorded last, so a refused call leaves it open for another try or for the default
// from GetXml.
int ZVornXmlBuilder::DefineDynamicReference(std::string cameraSerial, bool dynamicReferenceActive,
                                            bool isPerivoReference, const std::vector<int32_t>* leds,
                                            const ZDynRefSettings* settings, int32_t averagingCount,
                                            const VectorArray* model)
{
    if (settings == nullptr) return Fail(ZVORNXMLBUILDER_DEFINEDYNAMICREFERENCE_NOSETTINGS);
    ZDynRefSettings ownSettings;
    ownSettings.Copy(*settings);

    if (m_dynamicReferenceCameras.count(cameraSerial) != 0) {
        return Fail(ZVORNXMLBUILDER_DEFINEDYNAMICREFEREND_DYNAMICREFERENCEALREADYDEFINED);
    }
    if (dynamicReferenceActive && model == nullptr) {
        return Fail(isPerivoReference ? ZVORNXMLBUILDER_DEFINEDYNAMICREFERENCE_PERIVOREFERENCENEEDSMODEL
                                      : ZVORNXMLBUILDER_DEFINEDYNAMICREFERENCE_DYNAMICREFERENCENEEDSMODEL);
    }
    // The list is read by the chains and recorded with the model.
    if (leds == nullptr && (dynamicReferenceActive || model != nullptr)) {
        return Fail(ZVORNXMLBUILDER_DEFINEDYNAMICREFERENCE_NOLEDS);
    }
    // An inactive reference averages nothing, so its count is not judged. For an active one the
    // test belongs here, because the two builders compute the window again without returning an
    // error of their own for it.
    uint32_t window = 1;
    if (dynamicReferenceActive &&
        !AveragingWindow(averagingCount, ownSettings.GetAveragingPctInvisiblesAllowed(), window)) {
        return Fail(ZVORNXMLBUILDER_DEFINEDYNAMICREFERENCE_INVALIDAVERAGINGCOUNT,
                    ParameterItem("&averagingCount", std::to_string(averagingCount)));
    }

    if (!dynamicReferenceActive) {
        // The default does not record the camera; the insert at the end of this method does, which
        // keeps GetXml from adding a second constant with the same id.
        BestEffort(DefineDefaultDynamicReference(cameraSerial));
    } else if (isPerivoReference) {
        // Both builders finish their own checks before they add the first piece, so a refusal
        // leaves no half-built chain in the document.
        if (DefinePerivoRef(cameraSerial, *leds, model, &ownSettings, averagingCount) != 0) {
            return Cascade(ZVORNXMLBUILDER_DEFINEDYNAMICREFERENCE);
        }
    } else if (DefineDynRef(cameraSerial, *leds, model, &ownSettings, averagingCount) != 0) {
        return Cascade(ZVORNXMLBUILDER_DEFINEDYNAMICREFERENCE);
    }

    if (ownSettings.GetAveragingActive()) {
        // A copy of the transformation that stops following it at the first
        // good registration; until then the worker gets message 29.
        const char* const s = cameraSerial.c_str();
        const std::string transformation = BuilderId("Dynamic Reference Camera %s Transformation", s);
        const std::string copyId = BuilderId("Copy Dynamic Reference Camera %s Transformation", s);
        const std::string groupId = BuilderId("Copy Dynamic Reference Camera %s Transformation Group", s);
        const std::string copied = BuilderId("Copied Dynamic Reference Camera %s Transformation", s);
        ZXmlInitialisation& root = *m_pInitialisation;

        ZXmlCopy6D copy(XFK_EVALUATION, copyId);
        const ZXmlOperand transformationOperand(transformation);
        copy.SetOperand(&transformationOperand);
        ZXmlEvaluationGroup group(groupId, "");
        BestEffort(group.AddEvaluation(&copy));
        root.AddEvaluationGroup(kEngine, &group);

        const ZXmlVariable copiedVariable(copied, copyId, k6D, kStandard);
        root.AddVariable(kEngine, &copiedVariable, 0x40);

        ZXmlEventMapping& events = *root.GetEventMapping();
        ZXmlTransitionEvent ready("Initialised", "Ready");
        AddOutput(ready, "Start", groupId);
        events.AddEvent(&ready);

        ZXmlUpdateEvent update(transformation);
        AddOutput(update, "Sample", groupId);
        events.AddEvent(&update);

        // The two conditions divide the integer statuses without gap or overlap: above 100 the
        // worker gets message 29, below 101 the group is stopped. So 100 still counts as good and
        // 101 does not. Both test the copied variable, not the transformation, so the value judged
        // is the one that gets frozen.
        const ZXmlStatusCondition status(0);
        const ZXmlConstCondition hundred(static_cast<int32_t>(100));
        const ZXmlGreaterCondition notYetGood(&status, &hundred);
        ZXmlConditionEvent waiting(copied, &notYetGood);
        AddFeedback(waiting, "29", kMessageFeedback);
        events.AddEvent(&waiting);

        const ZXmlConstCondition hundredOne(static_cast<int32_t>(101));
        const ZXmlGreaterCondition good(&hundredOne, &status);
        ZXmlConditionEvent frozen(copied, &good);
        AddOutput(frozen, "Stop", groupId);
        events.AddEvent(&frozen);
    }

    m_dynamicReferenceCameras.insert(cameraSerial);
    // leds cannot be null here, as a model without a list was refused above. An inactive reference
    // that comes with a model has it recorded as well.
    if (model != nullptr) m_dynamicReferenceModels[cameraSerial] = DynamicReferenceModel{*model, *leds};
    m_perivoReferenceCameras[cameraSerial] = isPerivoReference;
    return 0;
}

// Adds a default-constructed frame that carries status 22222 instead of 0 and ties message 27 to
// its updates. Unlike the plain default, it counts as a dynamic reference: GetXml adds nothing
// more for the camera, and a later DefineDynamicReference is refused.
int ZVornXmlBuilder::DefineIdentityDynamicReference(std::string cameraSerial)
{
    const std::string transformation = BuilderId("Dynamic Reference Camera %s Transformation", cameraSerial.c_str());
    AddFrameConstant(*m_pInitialisation, transformation, Frame(), 22222);

    ZXmlUpdateEvent update(transformation);
    AddFeedback(update, "27", kMessageFeedback);
    m_pInitialisation->GetEventMapping()->AddEvent(&update);

    m_dynamicReferenceCameras.insert(cameraSerial);
    return 0;
}

// Adds the constant and nothing else, with no test for an existing reference and no record of the
// camera. The callers keep the record: DefineDynamicReference in m_dynamicReferenceCameras, GetXml
// in m_defaultDynamicReferenceCameras, so a repeated GetXml does not add the constant again.
int ZVornXmlBuilder::DefineDefaultDynamicReference(std::string cameraSerial)
{
    AddFrameConstant(*m_pInitialisation, BuilderId("Dynamic Reference Camera %s Transformation", cameraSerial.c_str()),
                     Frame(), 0);
    return 0;
}

// Takes one fixed correction per camera. GetXml calls this with a default Frame for cameras that
// have none, and that call records the camera too, so a jump given after GetXml is refused.
int ZVornXmlBuilder::DefineJumpTransformation(std::string cameraSerial, Frame jumpTransformation)
{
    if (m_jumpTransformationCameras.count(cameraSerial) != 0) {
        return Fail(ZVORNXMLBUILDER_DEFINEJUMPTRANSFORMATION_JUMPTRANSFORMATIONALREADYDEFINED);
    }
    AddFrameConstant(*m_pInitialisation, BuilderId("Camera %s Jump Transformation", cameraSerial.c_str()),
                     jumpTransformation, 0);
    m_jumpTransformationCameras.insert(cameraSerial);
    return 0;
}

// Builds an averaging chain and a model constant for each LED, then registers the averaged
// positions against the model. Point i pairs leds[i - 1] with model vector i - 1, so both lists
// must be in the same order; the size check cannot notice a swapped pair.
int ZVornXmlBuilder::DefineDynRef(std::string cameraSerial, std::vector<int32_t> leds, const VectorArray* model,
                                  const ZDynRefSettings* settings, int32_t averagingCount)
{
    ZDynRefSettings ownSettings;
    ownSettings.Copy(*settings);
    if (!IsCameraDefined(cameraSerial)) {
        return Fail(ZVORNXMLBUILDER_DEFINEDYNREF_CAMERANOTDEFINED, ParameterItem("&cameraSerial", cameraSerial));
    }
    const int numberOfPoints = model->GetCount();
    // Three points are the least that can fix both position and orientation in space.
    if (numberOfPoints < 3) {
        return Fail(ZVORNXMLBUILDER_DEFINEDYNREF_NOTENOUGHMODELPOINTS,
                    ParameterItem("&numberOfDynRefPoints", std::to_string(numberOfPoints)));
    }
    // Every point needs its LED and every LED its model point: a shorter
    // model would be read past its end, a shorter list would leave the
    // registration points that nothing measures.
    if (leds.size() != static_cast<size_t>(numberOfPoints)) {
        return Fail(ZVORNXMLBUILDER_DEFINEDYNREF_NUMBEROFLEDSDOESNOTMATCHMODEL,
                    ParameterItem("&numberOfLeds", std::to_string(leds.size())) + "," +
                        ParameterItem("&numberOfDynRefPoints", std::to_string(numberOfPoints)));
    }

    uint32_t window = 1;
    BestEffort(AveragingWindow(averagingCount, ownSettings.GetAveragingPctInvisiblesAllowed(), window));
    const uint32_t cameraIndex = GetCameraIndex(cameraSerial);
    ZXmlInitialisation& root = *m_pInitialisation;
    const char* const s = cameraSerial.c_str();

    for (int i = 1; i <= numberOfPoints; ++i) {
        const std::string input = LedInput(cameraIndex, leds[i - 1]);
        const std::string buffer = BuilderId("Dynamic Reference Camera %s Position %d Buffer", s, i);
        AddAveragedLed(root, input, buffer, window, BuilderId("Average Dynamic Reference Camera %s Position %d Buffer", s, i),
                       BuilderId("Dynamic Reference Camera %s Position %d", s, i), window, averagingCount);
        AddPointConstant(root, BuilderId("Dynamic Reference Camera %s Position %d Model", s, i), input, *model, i - 1);
    }

    double conditionTolerance = 0.0;
    double diameterTolerance = 0.0;
    ShapeTolerances(*model, ownSettings.GetMappingCondition(), ownSettings.GetShapeSizeLimit(), conditionTolerance,
                    diameterTolerance);
    const std::string transformation = BuilderId("Dynamic Reference Camera %s Transformation", s);
    // The registration is given the number of points and the stem of their names, not the ids. The
    // ids made in the loop, the stem with "Position 1" up to "Position n" and the same with
    // "Model", must therefore keep their form and run without gaps.
    DefineReferenceRegistration(&root, static_cast<uint32_t>(numberOfPoints), ownSettings.GetMaxResidu(),
                                ownSettings.GetMaxMovement(), kRankTolerance, conditionTolerance, diameterTolerance,
                                BuilderId("Dynamic Reference Camera %s", s), kTimeInput, transformation, kEngine);
    AddStatusEvents(root, transformation, kStatusMessages);
    return 0;
}

// Works in two stages: three LEDs give the pose of each probe, then the tip positions of the
// probes are registered as DefineDynRef does with its LEDs. The model lists the LED points of all
// probes first and the tips after them. Three probes need 12 vectors: 0 to 8 are the LEDs, three
// per probe, and 9 to 11 the tips.
int ZVornXmlBuilder::DefinePerivoRef(std::string cameraSerial, std::vector<int32_t> leds, const VectorArray* model,
                                     const ZDynRefSettings* settings, int32_t averagingCount)
{
    ZDynRefSettings ownSettings;
    ownSettings.Copy(*settings);
    if (!IsCameraDefined(cameraSerial)) {
        return Fail(ZVORNXMLBUILDER_DEFINEPERIVOREF_CAMERANOTDEFINED, ParameterItem("&cameraSerial", cameraSerial));
    }
    const int numberOfVectors = model->GetCount();
    const int numberOfProbes = numberOfVectors / 4;
    if (numberOfVectors < 12) {
        return Fail(ZVORNXMLBUILDER_DEFINEPERIVOREF_NOTENOUGHPROBES,
                    ParameterItem("&numberOfPerivoProbes", std::to_string(numberOfProbes)));
    }
    // The message names the next full size: 14 vectors hold 3 whole probes, so it asks for 4 x (3
    // + 1) = 16.
    if (numberOfVectors % 4 != 0) {
        return Fail(ZVORNXMLBUIDLER_DEFINEPERIVOREF_NUMBEROFPROBESDOESNOTMATCHNUMBEROFLEDS,
                    ParameterItem("&numberOfModelPoints", std::to_string(numberOfVectors)) + "," +
                        ParameterItem("&requiredModelPoints", std::to_string(4 * (numberOfProbes + 1))));
    }
    // The LEDs of every probe follow from the first probe's three.
    if (leds.size() < 3) {
        return Fail(ZVORNXMLBUILDER_DEFINEPERIVOREF_NOTENOUGHLEDS,
                    ParameterItem("&numberOfLeds", std::to_string(leds.size())));
    }

    uint32_t window = 1;
    BestEffort(AveragingWindow(averagingCount, ownSettings.GetAveragingPctInvisiblesAllowed(), window));
    const uint32_t cameraIndex = GetCameraIndex(cameraSerial);
    ZXmlInitialisation& root = *m_pInitialisation;
    const char* const s = cameraSerial.c_str();

    // One limit serves the pose fits of all probes; the same setting also goes to the registration
    // of the tips.
    const std::string residual = BuilderId("Maximum Camera %s Perivo Reference Probe Mapping Residual", s);
    const ZXmlValue1D residualValue(ownSettings.GetMaxResidu(), 0.0, 0);
    const ZXmlConstant residualConstant(residual, kTimeInput, &residualValue);
    root.AddConstant(kEngine, &residualConstant);
    const ZXmlOperand residualOperand(residual);

    for (int p = 1; p <= numberOfProbes; ++p) {
        ZXmlOperandList measured;
        ZXmlOperandList modelLeds;
        for (int j = 0; j < 3; ++j) {
            // Each probe's LED numbers lie three above those of the probe before: if the first has
            // 1, 2, 3, the second reads 4, 5, 6. Entries of leds after the third are not used
            // here. 3LL makes the sum 64 bits wide, so a large LED number cannot overflow int32_t.
            const std::string input = LedInput(cameraIndex, leds[j] + 3LL * (p - 1));
            const std::string led = BuilderId("Camera %s Perivo Reference Probe %d Led %d", s, p, j);
            // The LED buffers keep one sample whatever the window: older
            // set-ups never sized them.
            AddAveragedLed(root, input, led + " Buffer", 1,
                           BuilderId("Average Camera %s Perivo Reference Probe %d Led %d Buffer", s, p, j), led, window,
                           averagingCount);
            // The ids of the measured LEDs count from 0, those of the model LEDs from 1. Both
            // operand lists are filled in the same pass, which keeps partners at the same position
            // for the pose fit.
            const std::string ledModel = BuilderId("Perivo Reference Camera %s Probe %d Led %d Model", s, p, j + 1);
            AddPointConstant(root, ledModel, input, *model, 3 * (p - 1) + j);
            const ZXmlOperand measuredOperand(led);
            measured.AddOperand(&measuredOperand);
            const ZXmlOperand modelOperand(ledModel);
            modelLeds.AddOperand(&modelOperand);
        }

        const std::string find = BuilderId("Find Perivo Reference Camera %s Probe %d Tip", s, p);
        const std::string tip = BuilderId("Perivo Reference Camera %s Probe %d Tip", s, p);
        ZXmlRegisterPose pose(XFK_OPERATION, find);
        BestEffort(pose.SetNumberOfPoints(3));
        pose.SetOperands(&residualOperand, &measured, &modelLeds);
        BestEffort(root.AddOperation(kEngine, &pose));
        const ZXmlVariable tipVariable(tip, find, k6D, kStandard);
        root.AddVariable(kEngine, &tipVariable, 0x20);

        // The registration works on points, so only the position is taken from the tip's pose.
        const std::string get = BuilderId("Get Camera %s Probe %d 3D Position", s, p);
        ZXmlGetPosition position(XFK_OPERATION, get);
        const ZXmlOperand tipOperand(tip);
        position.SetOperand(&tipOperand);
        BestEffort(root.AddOperation(kEngine, &position));
        const ZXmlVariable positionVariable(BuilderId("Perivo Reference Camera %s Position %d", s, p), get, k3D,
                                            kStandard);
        root.AddVariable(kEngine, &positionVariable, 0x40);
        // The tips follow the LED block: with three probes, probe 1 has its tip at 3 x 3 + 1 - 1 =
        // 9 and probe 3 at 11. The source is the position operation rather than an LED input,
        // since the point is computed from three LEDs.
        AddPointConstant(root, BuilderId("Perivo Reference Camera %s Position %d Model", s, p), get, *model,
                         3 * numberOfProbes + p - 1);
    }

    double conditionTolerance = 0.0;
    double diameterTolerance = 0.0;
    // The tolerances must describe the points that are registered, so the LED points at the front
    // of the model are left out.
    const VectorArray tips(model->GetVectors(3 * numberOfProbes, numberOfVectors - 1));
    ShapeTolerances(tips, ownSettings.GetMappingCondition(), ownSettings.GetShapeSizeLimit(), conditionTolerance,
                    diameterTolerance);
    const std::string transformation = BuilderId("Dynamic Reference Camera %s Transformation", s);
    // This is the third LED of the last probe: with LEDs 1, 2, 3 and three probes, 3 + 6 = 9.
    // DefineDynRef passes kTimeInput in its place.
    const std::string timeSource = LedInput(cameraIndex, leds[2] + 3LL * (numberOfProbes - 1));
    DefineReferenceRegistration(&root, static_cast<uint32_t>(numberOfProbes), ownSettings.GetMaxResidu(),
                                ownSettings.GetMaxMovement(), kRankTolerance, conditionTolerance, diameterTolerance,
                                BuilderId("Perivo Reference Camera %s", s), timeSource, transformation, kEngine);
    AddStatusEvents(root, transformation, kPerivoStatusMessages);
    return 0;
}
