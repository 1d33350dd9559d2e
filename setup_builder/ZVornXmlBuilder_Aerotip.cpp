// The Aerotip probe: nine LEDs in three triplets around one tip, seen by one
// camera. Each triplet gives a tip pose; their spread, their residuals and the
// residual of all nine LEDs are checked against levels that grow with the
// probe's depth in front of the camera, and the averaged tip passes a chain
// of checks into "Aerotip %s Tip Position". The three-coloured LED, message
// and button events tell the probe and the program how the checks go.

#include <cmath>
#include <initializer_list>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "core/Status.h"
#include "setup_builder/ZVornXmlBuilder.h"
#include "setup_builder/internal/BuilderIds.h"
#include "setup_builder/internal/EventActions.h"
#include "setup_builder/internal/Operations.h"
#include "setup_builder/internal/SetupConstants.h"
#include "setup_model/ZXmlAction.h"
#include "setup_model/ZXmlCondition.h"
#include "setup_model/ZXmlElement.h"
#include "setup_model/ZXmlEngine.h"
#include "setup_model/ZXmlEventMapping.h"
#include "setup_model/ZXmlFunctionCatalogue.h"
#include "setup_model/ZXmlInitialisation.h"
#include "setup_model/ZXmlProbeDevices.h"
#include "setup_model/ZXmlRegister.h"
#include "setup_model/ZXmlValue.h"

namespace {

// Nine is the required size of the LED model, the fewest channels a camera may have, the bound of
// the LED loops and the point count of the full residual. The split into triplets uses literal
// threes, so changing this number alone does not give a probe of another size.
constexpr int kLedsPerProbe = 9;

// A quality level a0 + a1 z + a2 z^2 of the depth z (mm) from the three
// tolerance settings, which give it in micrometres about a depth of 1 m:
// 0.001 (C1 + C2 u + C3 u^2) with u = z / 1000 - 1.
FltArray LevelCoefficients(double c1, double c2, double c3)
{
    // Putting u into the bracket gives C1 - C2 + C3, then (C2 - 2 C3) / 1000 for z and C3 /
    // 1000000 for z^2; the factor 0.001 turns micrometres into millimetres. With C1 = 100, C2 = 50
    // and C3 = 10 the coefficients are 0.06, 0.00003 and 0.00000001. At z = 1000 they give 0.06 +
    // 0.03 + 0.01 = 0.1 mm, which is C1, and at z = 2000 they give 0.06 + 0.06 + 0.04 = 0.16 mm,
    // which is C1 + C2 + C3.
    FltArray coefficients(3);
    coefficients[0] = (c1 - c2 + c3) * 0.001;
    coefficients[1] = (c2 - 2 * c3) * 0.000001;
    coefficients[2] = c3 * 0.000000001;
    return coefficients;
}

// The seven levels in the order they are defined.
struct QualityLevel {
    // The id of the level's variable, by which the checks find it. The three error ids are spelled
    // again in AerotipIds and the three warning ids in AddAerotipQualityChecks, and the spellings
    // must stay the same.
    std::string id;
    // Lowest power first, as DefinePolynomial reads them: coefficients[k] belongs to z^k.
    FltArray coefficients;
};

std::vector<QualityLevel> QualityLevels(const ZProbeSettings& s, const char* serial)
{
    // The GreenOrange settings give the warning levels and the OrangeRed settings the error
    // levels. The 3x3 level is compared with the sum of three triplet residuals, so its settings
    // have to be scaled for a sum and not for a single fit.
    const FltArray warning3x3 = LevelCoefficients(s.GetC1Tolerance_sum3x3mappingResiduGreenOrange(),
                                                  s.GetC2Tolerance_sum3x3mappingResiduGreenOrange(),
                                                  s.GetC3Tolerance_sum3x3mappingResiduGreenOrange());
    const FltArray warning1x9 = LevelCoefficients(s.GetC1Tolerance_sum1x9mappingResiduGreenOrange(),
                                                  s.GetC2Tolerance_sum1x9mappingResiduGreenOrange(),
                                                  s.GetC3Tolerance_sum1x9mappingResiduGreenOrange());
    const FltArray warningDistance = LevelCoefficients(s.GetC1Tolerance_3x3TipMaxDistanceGreenOrange(),
                                                       s.GetC2Tolerance_3x3TipMaxDistanceGreenOrange(),
                                                       s.GetC3Tolerance_3x3TipMaxDistanceGreenOrange());
    // Without orange measurements a warning is already an error: no band
    // lies between the two levels.
    const bool orange = s.GetAllowOrangeMeasurements();
    // With orange off the error level is the same polynomial as the warning level, and the
    // OrangeRed settings are not read. A quantity above that one level fails the error check, and
    // the warning check behind it is not sampled then, so red is reported and not orange.
    const FltArray error3x3 = orange ? LevelCoefficients(s.GetC1Tolerance_sum3x3mappingResiduOrangeRed(),
                                                         s.GetC2Tolerance_sum3x3mappingResiduOrangeRed(),
                                                         s.GetC3Tolerance_sum3x3mappingResiduOrangeRed())
                                     : warning3x3;
    const FltArray error1x9 = orange ? LevelCoefficients(s.GetC1Tolerance_sum1x9mappingResiduOrangeRed(),
                                                         s.GetC2Tolerance_sum1x9mappingResiduOrangeRed(),
                                                         s.GetC3Tolerance_sum1x9mappingResiduOrangeRed())
                                     : warning1x9;
    const FltArray errorDistance = orange ? LevelCoefficients(s.GetC1Tolerance_3x3TipMaxDistanceOrangeRed(),
                                                              s.GetC2Tolerance_3x3TipMaxDistanceOrangeRed(),
                                                              s.GetC3Tolerance_3x3TipMaxDistanceOrangeRed())
                                          : warningDistance;
    // The residual and distance levels come in warning and error pairs. The slip level has a
    // single GreenRed set of tolerances, so allowing orange measurements does not change it.
    return {
        {BuilderId("Aerotip %s 3x3 Residual Warning Level", serial), warning3x3},
        {BuilderId("Aerotip %s 3x3 Residual Error Level", serial), error3x3},
        {BuilderId("Aerotip %s 1x9 Residual Warning Level", serial), warning1x9},
        {BuilderId("Aerotip %s 1x9 Residual Error Level", serial), error1x9},
        {BuilderId("Aerotip %s Tip Distance Warning Level", serial), warningDistance},
        {BuilderId("Aerotip %s Tip Distance Error Level", serial), errorDistance},
        {BuilderId("Aerotip %s Tip Slip Error Level", serial),
         LevelCoefficients(s.GetC1Tolerance_ProbeMaxTipSlipGreenRed(), s.GetC2Tolerance_ProbeMaxTipSlipGreenRed(),
                           s.GetC3Tolerance_ProbeMaxTipSlipGreenRed())},
    };
}

// The level is the first operand and the quantity the second, which fixes the sign: level 0.10 and
// quantity 0.12 give -0.02, a failure, while equal values give 0, which the events count as a
// pass. The kind must suit the way the caller adds the result, as an operation of the engine or as
// an evaluation in a group.
ZXmlSubtract1D Check(int32_t kind, const std::string& id, const std::string& level, const std::string& quantity)
{
    ZXmlSubtract1D check(kind, id);
    const ZXmlOperand first(level);
    const ZXmlOperand second(quantity);
    check.SetOperands(&first, &second);
    return check;
}

// Adding pieces to engine 0 of one document, each built here and copied in.
class EngineWriter {
public:
    // Only a reference is kept, so the document must outlive the writer. AddAerotipPieces makes
    // one on its stack and lends it to each step.
    explicit EngineWriter(ZXmlInitialisation& root) : m_root(root) {}

    void Constant(const std::string& id, const std::string& source, const ZXmlValue& value)
    {
        const ZXmlConstant constant(id, source, &value);
        m_root.AddConstant(kEngine, &constant);
    }
    // The source is the id of the operation, evaluation or LED input whose result the variable
    // holds. The link is made by text alone, so a misspelt id still compiles.
    void Variable(const std::string& id, const std::string& source, uint32_t valueType, uint32_t debugMask)
    {
        const ZXmlVariable variable(id, source, valueType, XVT_STANDARD);
        m_root.AddVariable(kEngine, &variable, debugMask);
    }
    // Every function given here is built as an operation, which the engine
    // takes.
    void Operation(const ZXmlFunction& function) { BestEffort(m_root.AddOperation(kEngine, &function)); }
    // An evaluation in a group of its own, the group added before the
    // evaluation's variable.
    void EvaluationInGroup(const ZXmlFunction& evaluation, const std::string& group)
    {
        // The group is filled before it is handed over, because the document takes a copy and an
        // evaluation added to the local group afterwards would not reach it.
        ZXmlEvaluationGroup evaluations(group, "");
        BestEffort(evaluations.AddEvaluation(&evaluation));
        m_root.AddEvaluationGroup(kEngine, &evaluations);
    }
    // A check of the quantity against its level (level minus quantity,
    // below 0 when the check fails) and its result, the variable
    // `verification`: an evaluation sampled in `group`, or with no group an
    // operation on every cycle.
    void Verification(const std::string& checkId, const std::string& level, const std::string& quantity,
                      const std::string& group, const std::string& verification)
    {
        // The error checks of the 1x9 residual and of the tip distance come without a group and
        // start the two chains of checks. The other four come with a group and wait until an event
        // samples it.
        if (group.empty()) {
            Operation(Check(XFK_OPERATION, checkId, level, quantity));
        } else {
            EvaluationInGroup(Check(XFK_EVALUATION, checkId, level, quantity), group);
        }
        // Either way the result variable names the check as its source, so the events can watch it
        // without knowing how the check was built.
        Variable(verification, checkId, k1D, 0x20);
    }

private:
    ZXmlInitialisation& m_root;
};

// Type 0 gives the value that stands beside the smallest selector, type 1 the one beside the
// largest. With type 0, selectors 0.3 and 0.5 and values tip and invalid, the result is the tip;
// with 0.7 and 0.5 it is invalid. Selectors and values are paired by place, so both lists need the
// same length, and the number of inputs is taken from the selectors alone.
ZXmlSwitch6D Switch(int32_t type, const std::string& id, const std::vector<std::string>& select,
                    const std::vector<std::string>& values)
{
    ZXmlSwitch6D function(XFK_OPERATION, id);
    // Two inputs and the types 0 and 1: values the element takes.
    BestEffort(function.SetNumberOfInputs(static_cast<uint32_t>(select.size())));
    BestEffort(function.SetSwitchType(type));
    const ZXmlOperandList selectList = Operands(select);
    const ZXmlOperandList valueList = Operands(values);
    function.SetOperands(&selectList, &valueList);
    return function;
}

void AddActions(ZXmlEvent& event, std::initializer_list<const ZXmlAction*> actions)
{
    for (const ZXmlAction* action : actions) event.AddAction(action);
}

// The ids that more than one step of an Aerotip's pieces names.
struct AerotipIds {
    // The pieces of the document refer to one another by these texts, so a piece must be named
    // alike where it is defined and where it is used. The serial in each id keeps the pieces of
    // several Aerotips apart within the one engine.
    explicit AerotipIds(const char* s)
        : residualTolerance(BuilderId("Aerotip %s Maximal Mapping Residual Error", s)),
          position(BuilderId("Aerotip %s Position", s)),
          angle(BuilderId("Aerotip %s Angle Towards Camera", s)),
          angleLimit(BuilderId("Aerotip %s Angle Towards Camera Limit", s)),
          depth(BuilderId("Aerotip %s Z-Depth", s)),
          findDepth(BuilderId("Find Aerotip %s Z-Depth", s)),
          residualSum(BuilderId("Sum Of Aerotip %s Tip Residual Errors", s)),
          fullResidual(BuilderId("Aerotip %s Full Mapping Residual Error", s)),
          findAverage(BuilderId("Find Average Aerotip %s Tip", s)),
          averagedTip(BuilderId("Averaged Aerotip %s Tip Position", s)),
          maxDistance(BuilderId("Max Aerotip %s Tip Distance", s)),
          invalidTip(BuilderId("Invalid Aerotip %s Tip Position", s)),
          tipPosition(BuilderId("Aerotip %s Tip Position", s)),
          error3x3Level(BuilderId("Aerotip %s 3x3 Residual Error Level", s)),
          error1x9Level(BuilderId("Aerotip %s 1x9 Residual Error Level", s)),
          errorDistanceLevel(BuilderId("Aerotip %s Tip Distance Error Level", s)),
          verification3x3Error(BuilderId("Aerotip %s Tip 3x3 Error Verification", s)),
          verification3x3Warning(BuilderId("Aerotip %s Tip 3x3 Warning Verification", s)),
          verification1x9Error(BuilderId("Aerotip %s 1x9 Error Verification", s)),
          verification1x9Warning(BuilderId("Aerotip %s Tip 1x9 Warning Verification", s)),
          verificationDistanceError(BuilderId("Aerotip %s Tip Distance Error Verification", s)),
          verificationDistanceWarning(BuilderId("Aerotip %s Tip Distance Warning Verification", s)),
          distanceWarningGroup(BuilderId("Check Aerotip %s Tip Distance Warning Group", s)),
          warning1x9Group(BuilderId("Check Aerotip %s Tip 1x9 Warning Group", s)),
          error3x3Group(BuilderId("Check Aerotip %s Tip 3x3 Error Group", s)),
          warning3x3Group(BuilderId("Check Aerotip %s Tip 3x3 Warning Group", s))
    {
    }

    std::string residualTolerance;
    // The origin of the pose found from LED 1 of each triplet, not the tip. The depth is derived
    // from it.
    std::string position;
    // Holds a cosine and not an angle, so a larger value means that the probe is turned less far
    // away from the camera. The limit below is a cosine too.
    std::string angle;
    std::string angleLimit;
    std::string depth;
    // The id of the operation, not of its variable. The quality levels use it as the source of
    // their first constant.
    std::string findDepth;
    std::string residualSum;
    std::string fullResidual;
    std::string findAverage;
    // The tip before any check has been applied; tipPosition is the tip after the last one.
    std::string averagedTip;
    std::string maxDistance;
    std::string invalidTip;
    std::string tipPosition;
    std::string error3x3Level;
    std::string error1x9Level;
    std::string errorDistanceLevel;
    std::string verification3x3Error;
    std::string verification3x3Warning;
    std::string verification1x9Error;
    std::string verification1x9Warning;
    std::string verificationDistanceError;
    std::string verificationDistanceWarning;
    std::string distanceWarningGroup;
    std::string warning1x9Group;
    std::string error3x3Group;
    std::string warning3x3Group;
};

// The nine LED positions and model points, by triplet and all together.
struct AerotipLeds {
    // tripletPositions[p - 1][l - 1] and tripletModels[p - 1][l - 1] belong to the same LED. The
    // registrations receive the two as separate lists, so both must be filled in step.
    std::vector<std::string> tripletPositions[3];
    std::vector<std::string> tripletModels[3];
    // Ordered by LED number first and triplet second: probe 1 led 1, probe 2 led 1, probe 3 led 1,
    // probe 1 led 2 and so on. allModels keeps the same order, which the residual of all nine LEDs
    // relies on.
    std::vector<std::string> allPositions;
    std::vector<std::string> allModels;
};

// The LEDs, triplet by triplet within each LED number, read from the
// camera's nine LED inputs; the residual tolerance constant comes before the
// first model point.
AerotipLeds AddAerotipLeds(EngineWriter& engine, const char* s, const AerotipIds& ids,
                           const std::vector<std::string>& inputs, const VectorArray& ledModel)
{
    // The indexing below needs nine inputs and nine model points. AddAerotipPieces makes the
    // inputs and DefineAerotip checks the model's size.
    const std::string& firstLed = inputs[0];
    AerotipLeds leds;
    for (int i = 0; i < kLedsPerProbe; ++i) {
        const int p = i % 3 + 1;
        const int l = i / 3 + 1;
        // One tolerance serves four registrations: the three of the triplets and the one in
        // AddAerotipOrientation.
        if (i == 0) engine.Constant(ids.residualTolerance, firstLed, ZXmlValue1D(1000.0, 0.0, 0));
        // The loop walks across the triplets, while the model and the camera inputs list the LEDs
        // triplet by triplet. For i = 5, p is 3 and l is 2, so the index is 3 * 2 + 1 = 7, the
        // eighth model point and the eighth LED input.
        const int ledIndex = 3 * (p - 1) + (l - 1);
        const std::string model = BuilderId("Aerotip %s Probe %d Led %d Model", s, p, l);
        engine.Constant(model, firstLed, ZXmlValue3D(Vector(ledModel, ledIndex), 0.0, 0));
        const std::string position = BuilderId("Aerotip %s Probe %d Led %d", s, p, l);
        engine.Variable(position, inputs[static_cast<size_t>(ledIndex)], k3D, 0x12);
        leds.tripletPositions[p - 1].push_back(position);
        leds.allPositions.push_back(position);
        leds.tripletModels[p - 1].push_back(model);
        leds.allModels.push_back(model);
    }
    return leds;
}

// The tip of each triplet, its residual and its distance to the next one's.
struct AerotipTips {
    std::vector<std::string> tips;
    std::vector<std::string> residuals;
    // Entry p - 1 is the distance from triplet p to the following one, with triplet 3 followed by
    // triplet 1.
    std::vector<std::string> distances;
};

AerotipTips AddAerotipTips(EngineWriter& engine, const char* s, const AerotipIds& ids, const AerotipLeds& leds,
                           const std::string& firstLed, const VectorArray& orientationModel)
{
    const ZXmlOperand toleranceOperand(ids.residualTolerance);
    AerotipTips tips;
    for (int p = 1; p <= 3; ++p) {
        // The next triplet, wrapping round: 1 goes to 2, 2 to 3 and 3 to 1. The three distances
        // therefore cover each pair of tips once.
        const int q = p % 3 + 1;
        const ZXmlOperandList positions = Operands(leds.tripletPositions[p - 1]);
        const ZXmlOperandList models = Operands(leds.tripletModels[p - 1]);

        const std::string findTip = BuilderId("Find Aerotip %s Probe %d Tip", s, p);
        ZXmlRegisterPose registration(XFK_OPERATION, findTip);
        BestEffort(registration.SetNumberOfPoints(3));
        // The pose that lays the triplet's model points onto its measured LEDs is used directly as
        // the tip, so the LED model must have its origin at the tip.
        registration.SetOperands(&toleranceOperand, &positions, &models);
        engine.Operation(registration);
        tips.tips.push_back(BuilderId("Aerotip %s Probe %d Tip", s, p));
        engine.Variable(tips.tips.back(), findTip, k6D, 0x10);

        const std::string findResidual = BuilderId("Find Aerotip %s Probe %d Tip Residual", s, p);
        ZXmlRegistrationResidual residual(XFK_OPERATION, findResidual);
        BestEffort(residual.SetNumberOfPoints(3));
        // The residual is worked out from the same points and model as the registration, not from
        // the pose found above, so the two operand lists must stay shared by both.
        residual.SetOperands(&positions, &models);
        engine.Operation(residual);
        tips.residuals.push_back(BuilderId("Aerotip %s Probe %d Tip Residual", s, p));
        engine.Variable(tips.residuals.back(), findResidual, k1D, 0x10);

        const std::string findDistance = BuilderId("Find Aerotip %s Probe %d - Probe %d Distance", s, p, q);
        ZXmlDistance6D distance(XFK_OPERATION, findDistance);
        const ZXmlOperand point1(BuilderId("Aerotip %s Probe %d Tip", s, p));
        // In the first two passes this names the tip of the following triplet, whose variable is
        // added only in the next pass. The id is therefore built from q and cannot be taken from
        // tips.tips, which does not hold it yet.
        const ZXmlOperand point2(BuilderId("Aerotip %s Probe %d Tip", s, q));
        distance.SetOperands(&point1, &point2);
        engine.Operation(distance);
        tips.distances.push_back(BuilderId("Aerotip %s Tip Distance %d", s, p));
        engine.Variable(tips.distances.back(), findDistance, k1D, 0x40);

        // Added here, one for LED 1 of each triplet, but read in AddAerotipOrientation, which
        // builds the same ids again. Index p - 1 reaches 2, hence the demand for at least three
        // orientation points; further points are ignored.
        engine.Constant(BuilderId("Aerotip %s Probe %d Led %d Orientation Model", s, p, 1), firstLed,
                        ZXmlValue3D(Vector(orientationModel, p - 1), 0.0, 0));
    }
    return tips;
}

// The probe's pose towards the camera from LED 1 of each triplet: its angle
// to the viewing direction and its depth.
void AddAerotipOrientation(EngineWriter& engine, const char* s, const AerotipIds& ids, const std::string& firstLed,
                           double angleLimit)
{
    const std::string findTowardsCamera = BuilderId("Find Aerotip %s Position Towards Camera", s);
    const std::string towardsCamera = BuilderId("Aerotip %s Position Towards Camera", s);
    {
        // A registration separate from the three tip fits. It takes one LED from each triplet and
        // the orientation model in place of the LED model, so its pose describes how the probe is
        // held and not where the tip is.
        ZXmlRegisterPose registration(XFK_OPERATION, findTowardsCamera);
        BestEffort(registration.SetNumberOfPoints(3));
        const ZXmlOperand toleranceOperand(ids.residualTolerance);
        const ZXmlOperandList positions = Operands({BuilderId("Aerotip %s Probe %d Led %d", s, 1, 1),
                                                    BuilderId("Aerotip %s Probe %d Led %d", s, 2, 1),
                                                    BuilderId("Aerotip %s Probe %d Led %d", s, 3, 1)});
        const ZXmlOperandList models = Operands({BuilderId("Aerotip %s Probe %d Led %d Orientation Model", s, 1, 1),
                                                 BuilderId("Aerotip %s Probe %d Led %d Orientation Model", s, 2, 1),
                                                 BuilderId("Aerotip %s Probe %d Led %d Orientation Model", s, 3, 1)});
        registration.SetOperands(&toleranceOperand, &positions, &models);
        engine.Operation(registration);
    }
    engine.Variable(towardsCamera, findTowardsCamera, k6D, 0x40);
    const ZXmlOperand towardsCameraOperand(towardsCamera);

    const std::string findYAxis = BuilderId("Find Aerotip %s Y Axis", s);
    const std::string yAxis = BuilderId("Aerotip %s Y Axis", s);
    // The Y axis of that pose is the direction compared with the camera, so the orientation model
    // must be laid out with Y as the side that should face it.
    ZXmlGetAxis getAxis(XFK_OPERATION, findYAxis);
    BestEffort(getAxis.SetAxis(XAT_Y));
    getAxis.SetOperand(&towardsCameraOperand);
    engine.Operation(getAxis);
    engine.Variable(yAxis, findYAxis, k3D, 0x40);

    const std::string cameraMinusZ = BuilderId("%s Camera -Z", s);
    // The camera looks along its own -Z. The one constant serves twice: as the direction for the
    // angle and as the projection axis for the depth.
    engine.Constant(cameraMinusZ, findYAxis, ZXmlValue3D(Vector(0, 0, -1, 1), 0.0, 0));
    const ZXmlOperand minusZOperand(cameraMinusZ);

    const std::string findAngle = BuilderId("Find Aerotip %s Angle Towards Camera", s);
    // The product of two unit vectors is the cosine of the angle between them: 1 when the Y axis
    // points along -Z, 0 at a right angle. The limit is stored as a cosine as well, so no inverse
    // cosine is needed.
    ZXmlDotProduct angleProduct(XFK_OPERATION, findAngle);
    const ZXmlOperand yAxisOperand(yAxis);
    angleProduct.SetOperands(&yAxisOperand, &minusZOperand);
    engine.Operation(angleProduct);
    engine.Variable(ids.angle, findAngle, k1D, 0x40);
    engine.Constant(ids.angleLimit, firstLed, ZXmlValue1D(angleLimit, 0.0, 0));

    const std::string findPosition = BuilderId("Find Aerotip %s Position", s);
    ZXmlGetPosition getPosition(XFK_OPERATION, findPosition);
    getPosition.SetOperand(&towardsCameraOperand);
    engine.Operation(getPosition);
    engine.Variable(ids.position, findPosition, k3D, 0x40);

    // Projecting the position on -Z turns the negative z in front of the camera into a positive
    // depth: a probe at (20, 30, -1500) has a depth of 1500 mm. The quality levels are polynomials
    // of this value, so its sign matters.
    ZXmlDotProduct depthProduct(XFK_OPERATION, ids.findDepth);
    const ZXmlOperand positionOperand(ids.position);
    depthProduct.SetOperands(&positionOperand, &minusZOperand);
    engine.Operation(depthProduct);
    engine.Variable(ids.depth, ids.findDepth, k1D, 0x20);
}

// The quantities under test (the residual sum of the triplets, the residual
// of all nine LEDs, the largest tip distance), the averaged tip, and the
// checks of each quantity against its levels.
void AddAerotipQualityChecks(EngineWriter& engine, const char* s, const AerotipIds& ids, const AerotipLeds& leds,
                             const AerotipTips& tips)
{
    const std::string findResidualSum = BuilderId("Find Sum Of Aerotip %s Tip Residual Errors", s);
    // The three triplet residuals are added and not averaged: 0.02, 0.03 and 0.04 give 0.09, and
    // that sum is held against the 3x3 levels.
    ZXmlAdd1D sum(XFK_OPERATION, findResidualSum);
    BestEffort(sum.SetNumberOfOperands(3));
    const ZXmlOperandList residualOperands = Operands(tips.residuals);
    sum.SetOperands(&residualOperands);
    engine.Operation(sum);
    engine.Variable(ids.residualSum, findResidualSum, k1D, 0x40);

    // Both 3x3 checks are given groups, so their results are renewed only when an event samples
    // them: the error check after the 1x9 error check has passed, the warning check after the 1x9
    // warning check has passed.
    engine.Verification(BuilderId("Check Aerotip %s Tip 3x3 Error Level", s), ids.error3x3Level, ids.residualSum,
                        ids.error3x3Group, ids.verification3x3Error);
    engine.Verification(BuilderId("Check Aerotip %s Tip 3x3 Warning Level", s),
                        BuilderId("Aerotip %s 3x3 Residual Warning Level", s), ids.residualSum, ids.warning3x3Group,
                        ids.verification3x3Warning);

    const std::string findFullResidual = BuilderId("Find Aerotip %s Full Mapping Residual Error", s);
    {
        // One fit of all nine LEDs at once. It also sees triplets that are shifted against each
        // other, which three separate fits can each absorb in a pose of their own.
        ZXmlRegistrationResidual residual(XFK_OPERATION, findFullResidual);
        BestEffort(residual.SetNumberOfPoints(kLedsPerProbe));
        const ZXmlOperandList positions = Operands(leds.allPositions);
        const ZXmlOperandList models = Operands(leds.allModels);
        residual.SetOperands(&positions, &models);
        engine.Operation(residual);
    }
    engine.Variable(ids.fullResidual, findFullResidual, k1D, 0x20);

    // The empty group makes this an operation of the engine. It has to run unprompted, since its
    // result decides whether the first of the sampled residual checks is asked for.
    engine.Verification(BuilderId("Check Aerotip %s 1x9 Error Level", s), ids.error1x9Level, ids.fullResidual, "",
                        ids.verification1x9Error);
    engine.Verification(BuilderId("Check Aerotip %s Tip 1x9 Warning Level", s),
                        BuilderId("Aerotip %s 1x9 Residual Warning Level", s), ids.fullResidual, ids.warning1x9Group,
                        ids.verification1x9Warning);

    ZXmlAverageAndSelect6D average(XFK_OPERATION, ids.findAverage);
    BestEffort(average.SetNumberOfOperands(3));
    const ZXmlOperandList tipOperands = Operands(tips.tips);
    // The three triplet tips go in as equals. The status of the result is watched as well as its
    // value: AddAerotipCheckEvents has an event on it.
    average.SetOperands(&tipOperands);
    engine.Operation(average);
    engine.Variable(ids.averagedTip, ids.findAverage, k6D, 0x10);

    const std::string findMaxDistance = BuilderId("Find Max Aerotip %s Tip Distance", s);
    {
        ZXmlSwitch1D largest(XFK_OPERATION, findMaxDistance);
        BestEffort(largest.SetNumberOfInputs(3));
        BestEffort(largest.SetSwitchType(1));
        const ZXmlOperandList distances = Operands(tips.distances);
        // The distances are both selectors and values, so the switch of type 1 returns the largest
        // one itself: 0.1, 0.4 and 0.2 give 0.4. One pair of tips too far apart is thus enough to
        // fail the distance check.
        largest.SetOperands(&distances, &distances);
        engine.Operation(largest);
    }
    engine.Variable(ids.maxDistance, findMaxDistance, k1D, 0x20);

    // Like the 1x9 error check it runs without a group and starts a chain of its own, with the
    // distance warning check as the only step behind it.
    engine.Verification(BuilderId("Check Aerotip %s Tip Distance Error Level", s), ids.errorDistanceLevel,
                        ids.maxDistance, "", ids.verificationDistanceError);
    engine.Verification(BuilderId("Check Aerotip %s Tip Distance Warning Level", s),
                        BuilderId("Aerotip %s Tip Distance Warning Level", s), ids.maxDistance,
                        ids.distanceWarningGroup, ids.verificationDistanceWarning);
}

// The verification chain: each stage passes the tip while its check holds
// and the invalid tip otherwise, the dynamic reference between the checks
// of the probe and those of the camera's turbulence.
void AddAerotipVerificationChain(ZXmlInitialisation& root, EngineWriter& engine, const char* s, const char* c,
                                 const AerotipIds& ids, bool allowOrange)
{
    // The pose is a placeholder and the status is what counts: it marks the result as not valid
    // wherever a stage picks this constant.
    engine.Constant(ids.invalidTip, ids.findAverage, ZXmlValue6D(Frame(), 0.0, kInvalidStatus));

    // One switch of the chain. The first selector belongs to the first value, the tip handed on,
    // and the second selector to the second value, the one given when the check fails.
    struct Stage {
        int32_t type;
        std::string id;
        std::vector<std::string> select;
        std::vector<std::string> values;
        std::string result;
        uint32_t debugMask;
    };
    // The switch is added first and then the variable that holds its result, with the stage's id
    // as the link between them.
    const auto add = [&engine](const Stage& stage) {
        engine.Operation(Switch(stage.type, stage.id, stage.select, stage.values));
        engine.Variable(stage.result, stage.id, k6D, stage.debugMask);
    };
    const std::string postDistance = BuilderId("Post Tip Distance Verification Aerotip %s Tip", s);
    const std::string post1x9 = BuilderId("Post 1x9 Verification Aerotip %s Tip", s);
    const std::string postMapping = BuilderId("Post Mapping Verification Aerotip %s Tip", s);
    const std::string postAngle = BuilderId("Post Aerotip %s angle verification Tip", s);
    const std::string postDynamicReference = BuilderId("Post Dynamic Reference Aerotip %s Tip", s);
    const std::string postLowPass = BuilderId("Post LowPass TurbuLed Verification Aerotip %s Tip", s);
    const std::string& invalid = ids.invalidTip;
    // Each stage takes the result of the one before as its first value, so a tip replaced by the
    // invalid one stays invalid through the rest of this list. The stages compare quantities with
    // levels directly and do not use the verification variables, so the tip does not depend on a
    // group having been sampled. The first three use type 0, where the smaller quantity wins over
    // its level; the angle uses type 1, because a larger cosine is the better one.
    const Stage before[] = {
        {0, BuilderId("Verify Aerotip %s Tip With Tip Distance", s), {ids.maxDistance, ids.errorDistanceLevel},
         {ids.averagedTip, invalid}, postDistance, 0x20},
        {0, BuilderId("Verify Aerotip %s Tip With 1x9 Residual Error", s), {ids.fullResidual, ids.error1x9Level},
         {postDistance, invalid}, post1x9, 0x20},
        {0, BuilderId("Verify Aerotip %s Tip With 3x3 Residual Error", s), {ids.residualSum, ids.error3x3Level},
         {post1x9, invalid}, postMapping, 0x10},
        // With orange measurements allowed the angle only warns.
        {1, BuilderId("Aerotip %s angle verification", s), {ids.angle, ids.angleLimit},
         {postMapping, allowOrange ? postMapping : invalid}, postAngle, 0x40},
    };
    for (const Stage& stage : before) add(stage);

    const std::string dynamicReference = BuilderId("Dynamic Reference Aerotip %s Tip", s);
    // The transformation links the two lists: it reads the result of the angle stage, and its own
    // result is the input of the first turbulence stage. It has to be kept in step with both if a
    // stage is added or moved.
    AddTransformed<ZXmlTransform6D>(root, dynamicReference, postAngle,
                                    BuilderId("Dynamic Reference Camera %s Transformation", c), postDynamicReference,
                                    k6D, 0x10);

    // Here the limit is the first selector and the type is 1, so the tip passes while the limit is
    // the larger of the two. With a limit of 0.5, a turbulence of 0.2 passes the tip and one of
    // 0.8 gives the invalid tip. These ids carry the camera's serial, not the probe's. The last
    // stage writes the final tip position.
    const Stage after[] = {
        {1, BuilderId("LowPass TurbuLed Verification Aerotip %s Tip", s),
         {BuilderId("Camera %s LowPass TurbuLed Limit", c), BuilderId("Camera %s LowPass TurbuLed", c)},
         {postDynamicReference, invalid}, postLowPass, 0x40},
        {1, BuilderId("HighPass TurbuLed Verification Aerotip %s Tip", s),
         {BuilderId("Camera %s TurbuLed Magnitude Limit", c), BuilderId("Camera %s TurbuLed Magnitude", c)},
         {postLowPass, invalid}, ids.tipPosition, 0x11},
    };
    for (const Stage& stage : after) add(stage);
}

// The condition events on the checks: the colours of the tri-colour LED and
// the messages to the program, and the chain of sampled checks (each check
// that passes samples the next one's group).
void AddAerotipCheckEvents(ZXmlInitialisation& root, const std::string& serial, const AerotipIds& ids,
                           double angleLimit, bool allowOrange, bool withoutStatus40Event)
{
    // The document's own mapping is used by reference, so each event goes straight into it.
    ZXmlEventMapping& events = *root.GetEventMapping();
    const std::string triColour = serial + " TriColor Led Feedback";
    const ZXmlFeedbackAction red("RED", triColour);
    const ZXmlFeedbackAction orange("ORANGE", triColour);
    const auto message = [](const char* number) { return ZXmlFeedbackAction(number, kMessageFeedback); };
    const ZXmlFeedbackAction message6 = message("6");
    const ZXmlFeedbackAction message7 = message("7");
    const ZXmlFeedbackAction message8 = message("8");
    const ZXmlFeedbackAction message9 = message("9");
    const ZXmlFeedbackAction message12 = message("12");
    const ZXmlStatusCondition status(0);
    const ZXmlValueCondition value(0);
    const ZXmlConstCondition zero(static_cast<int32_t>(0));
    // Adds one event for one source and one condition. A source with several outcomes, such as a
    // check that passes or fails, therefore gets several events.
    const auto addCondition = [&events](const std::string& source, const ZXmlConditionExpression& condition,
                                        std::initializer_list<const ZXmlAction*> actions) {
        ZXmlConditionEvent event(source, &condition);
        AddActions(event, actions);
        events.AddEvent(&event);
    };
    // The check values are level minus quantity, so 0 > value means that the quantity exceeds its
    // level.
    const ZXmlGreaterCondition fails(&zero, &value);
    const ZXmlEqualCondition valueZero(&value, &zero);
    const ZXmlGreaterCondition valueAboveZero(&value, &zero);
    // The condition for greater or equal, put together from two others. It is the exact opposite
    // of the failing one: -0.02 fails, while 0 and 0.02 pass.
    const ZXmlOrCondition passes(&valueZero, &valueAboveZero);
    const auto statusIs = [&status](int32_t number) {
        const ZXmlConstCondition constant(number);
        return ZXmlEqualCondition(&status, &constant);
    };
    const auto statusAbove = [&status](int32_t number) {
        const ZXmlConstCondition constant(number);
        return ZXmlGreaterCondition(&status, &constant);
    };
    // Sampling a group makes its evaluation run once more. The group must have been started, which
    // the transition from Initialised to Ready sees to.
    const auto sample = [](const std::string& group) { return ZXmlOutputAction("Sample", group); };

    addCondition(ids.tipPosition, statusAbove(40), {&message7, &red});
    // Status 40 itself is not covered by the event above, which needs more than 40. When the
    // caller leaves this one out, no event here answers that status.
    if (!withoutStatus40Event) addCondition(ids.tipPosition, statusIs(40), {&message6, allowOrange ? &orange : &red});
    addCondition(ids.averagedTip, statusIs(280), {&red, &message8});
    // The distance chain: a failure reports red at once, and only a pass samples the warning
    // check. Orange from that check therefore means a distance between the two levels.
    addCondition(ids.verificationDistanceError, fails, {&message7, &red});
    const ZXmlOutputAction sampleDistanceWarning = sample(ids.distanceWarningGroup);
    addCondition(ids.verificationDistanceError, passes, {&sampleDistanceWarning});
    addCondition(ids.verificationDistanceWarning, fails, {&orange});
    {
        const ZXmlConstCondition limit(angleLimit);
        // The value is a cosine, so falling below the limit means that the angle is too large.
        // With a limit of 60 degrees, which is 0.5, a value of 0.3 fires and 0.7 does not.
        const ZXmlGreaterCondition belowLimit(&limit, &value);
        const ZXmlEqualCondition valid = statusIs(0);
        // The angle must also have status 0, so that a value left in a failed result does not
        // raise the angle message.
        const ZXmlAndCondition validBelowLimit(&belowLimit, &valid);
        // The two cases follow the angle stage of the chain: with orange allowed the tip is still
        // handed on and the feedback is a warning, otherwise the tip is replaced and the feedback
        // is red.
        if (allowOrange) {
            addCondition(ids.angle, validBelowLimit, {&message9, &orange});
        } else {
            addCondition(ids.angle, validBelowLimit, {&red, &message12});
        }
    }
    // The residual chain runs 1x9 error, 3x3 error, 1x9 warning, 3x3 warning. Both error checks
    // must pass before a warning is looked at, and a failure ends the chain there, so one run
    // gives either red, orange or no colour.
    addCondition(ids.verification1x9Error, fails, {&message7, &red});
    const ZXmlOutputAction sample3x3Error = sample(ids.error3x3Group);
    addCondition(ids.verification1x9Error, passes, {&sample3x3Error});
    addCondition(ids.verification3x3Error, fails, {&message7, &red});
    const ZXmlOutputAction sample1x9Warning = sample(ids.warning1x9Group);
    addCondition(ids.verification3x3Error, passes, {&sample1x9Warning});
    addCondition(ids.verification1x9Warning, fails, {&orange});
    const ZXmlOutputAction sample3x3Warning = sample(ids.warning3x3Group);
    addCondition(ids.verification1x9Warning, passes, {&sample3x3Warning});
    // The last check of the chain, so a pass needs no event: there is nothing further to sample.
    addCondition(ids.verification3x3Warning, fails, {&orange});
    addCondition(ids.tipPosition, statusIs(220), {&red, &message7});
    // Watches the pose found from LED 1 of each triplet, not the tip, and so reports a message
    // without a colour.
    addCondition(ids.position, statusAbove(100), {&message8});
}

}  // namespace

int ZVornXmlBuilder::RefuseCameraOfTooFewLeds(const std::string& cameraSerial, ErrorSite where) const
{
    // With fewer LED channels per camera than the probe has LEDs, its LED
    // variables would read the next camera's channels (or none at all).
    if (m_numberOfLeds >= static_cast<uint32_t>(kLedsPerProbe)) return 0;
    // The error code goes back to the caller, which returns it unchanged; 0 means that the
    // definition may go on. The count compared is a member of the builder and so the same for each
    // camera; the serial only completes the message.
    return Fail(ZVORNXMLBUILDER_DEFINEAEROTIP_NOTENOUGHLEDSPERCAMERA,
                ParameterItem("&cameraSerial", cameraSerial) + "," +
                    ParameterItem("$numberOfLeds", std::to_string(m_numberOfLeds)),
                where);
}

int ZVornXmlBuilder::DefineAerotip(std::string cameraSerial, std::string serial, int32_t tipNumber,
                                   const VectorArray& ledModel, const VectorArray& orientationModel,
                                   const ZProbeSettings& probeSettings,
                                   const ZTemperatureSettings& temperatureSettings, bool withoutStatus40Event)
{
    // The refusals come first and AddAerotipPieces, which does the writing, last, so a refused
    // call leaves none of the probe's pieces behind. The later steps repeat none of these checks
    // and rely on them.
    if (!IsCameraDefined(cameraSerial)) {
        return Fail(ZVORNXMLBUILDER_DEFINEAEROTIP_CAMERANOTDEFINED, ParameterItem("&cameraSerial", cameraSerial));
    }
    if (ledModel.GetCount() != kLedsPerProbe) {
        return Fail(ZVORNXMLBUILDER_DEFINEAEROTIP_INCORRECTNUMBEROFLEDSINMODEL,
                    ParameterItem("$expectedNumberOfLeds", std::to_string(kLedsPerProbe)) +
                        ParameterItem("$numberOfLeds", std::to_string(ledModel.GetCount())));
    }
    // Three points are enough, one for each triplet, and a longer model is accepted. The LED model
    // above, in contrast, must match its size exactly.
    if (orientationModel.GetCount() < 3) {
        return Fail(ZVORNXMLBUILDER_DEFINEAEROTIP_NOTENOUGHLEDSINORIENTATIONMODEL);
    }
    if (int refused = RefuseCameraOfTooFewLeds(cameraSerial)) return refused;
    if (int refused = RefuseNegativeButtonDelay(probeSettings)) return refused;
    // dynamic_cast gives null both for a null pointer and for a device of another type, so either
    // one is refused here.
    if (dynamic_cast<ZXmlProbeFeedbackDevice*>(
            m_pInitialisation->GetFeedbackDeviceGroup()->GetDevice(kProbeFeedback)) == nullptr) {
        return Fail(ZVORNXMLBUILDER_DEFINEAEROTIP_NOPROBEFEEDBACKDEVICE);
    }

    AddAerotipPieces(cameraSerial, serial, tipNumber, ledModel, orientationModel, probeSettings, temperatureSettings,
                     withoutStatus40Event);
    return 0;
}

void ZVornXmlBuilder::AddAerotipPieces(const std::string& cameraSerial, const std::string& serial, int32_t tipNumber,
                                       const VectorArray& ledModel, const VectorArray& orientationModel,
                                       const ZProbeSettings& probeSettings,
                                       const ZTemperatureSettings& temperatureSettings, bool withoutStatus40Event)
{
    ZXmlInitialisation& root = *m_pInitialisation;
    EngineWriter engine(root);
    // Points into the caller's serial, which stays alive and unchanged for the whole call.
    const char* const s = serial.c_str();
    const AerotipIds ids(s);
    const bool allowOrange = probeSettings.GetAllowOrangeMeasurements();
    // The setting is in degrees and is turned into a cosine to match the dot product: 60 degrees
    // become 0.5. The cosine falls as the angle grows, which is why the comparisons treat the
    // larger value as the better one.
    const double angleLimit = std::cos(probeSettings.GetProbeFeedbackAngle() * std::numbers::pi / 180.0);

    AddProbeControlDeviceOnce();
    DescribeAerotipOnce(serial, tipNumber, probeSettings, temperatureSettings);

    // Read before the probe is entered in the map, so that the first Aerotip gets 0. With k = 2,
    // the third probe, the feedback channels are 6, 7 and 8.
    const uint64_t k = m_aerotipProbes.size();
    m_aerotipProbes[serial] = probeSettings;
    m_aerotipProbeCameras[serial] = cameraSerial;

    const uint32_t cameraIndex = GetCameraIndex(cameraSerial);
    std::vector<std::string> inputs;
    // LED inputs are counted from 1 and the vector from 0, so inputs[0] is LED 1.
    for (int led = 1; led <= kLedsPerProbe; ++led) inputs.push_back(LedInput(cameraIndex, led));
    const std::string& firstLed = inputs[0];
    engine.Constant(BuilderId("%s Invalid Led", s), firstLed, ZXmlValue3D(Vector(0, 0, 0, 1), 0.0, kInvalidStatus));

    // The steps follow their dependencies: the LEDs feed the tips, the orientation needs the LEDs
    // and the constants added with the tips, the levels need the depth, the checks need the
    // levels, and the chain needs the checked quantities.
    const AerotipLeds leds = AddAerotipLeds(engine, s, ids, inputs, ledModel);
    const AerotipTips tips = AddAerotipTips(engine, s, ids, leds, firstLed, orientationModel);
    AddAerotipOrientation(engine, s, ids, firstLed, angleLimit);
    // The quality levels at the probe's depth.
    for (const QualityLevel& level : QualityLevels(probeSettings, s)) {
        // Each level becomes a polynomial of the depth variable that AddAerotipOrientation has
        // just added, so the engine works it out again as the probe moves.
        DefinePolynomial(&root, level.coefficients, ids.depth, ids.findDepth, level.id, kEngine);
    }
    AddAerotipQualityChecks(engine, s, ids, leds, tips);
    AddAerotipVerificationChain(root, engine, s, cameraSerial.c_str(), ids, allowOrange);

    // The transitions: the check groups start when the service is ready, and
    // the tri-colour LED follows measuring and errors. The event mapping
    // keeps each kind of event in a list of its own, so these stand apart
    // from the condition events whatever the order they are added in.
    const std::string triColour = serial + " TriColor Led Feedback";
    ZXmlTransitionEvent startChecks("Initialised", "Ready");
    for (const std::string* group :
         {&ids.distanceWarningGroup, &ids.warning1x9Group, &ids.error3x3Group, &ids.warning3x3Group}) {
        // All four groups that the check events sample are started here. A new sampled check needs
        // its group in this list as well.
        AddOutput(startChecks, "Start", *group);
    }
    AddEvent(root, startChecks);
    AddProbeActivationEvents(serial);
    // The pair switches the tri-colour LED off when measuring turns into an error and on again
    // when measuring resumes.
    for (const auto& [from, to, colour] : {std::tuple{"Measuring", "Error", "DEACTIVATE"},
                                           std::tuple{"Error", "Measuring", "ACTIVATE"}}) {
        ZXmlTransitionEvent transition(from, to);
        AddFeedback(transition, colour, triColour);
        AddEvent(root, transition);
    }
    AddAerotipCheckEvents(root, serial, ids, angleLimit, allowOrange, withoutStatus40Event);

    // The probe's feedback channels, numbered by its place among the
    // Aerotips: 3k, 3k + 1, 3k + 2.
    AddProbeFeedbackChannels(serial, static_cast<uint32_t>(k));

    // Buttons 0 to 4, four words each: the numbers 4 * button + word.
    for (int button = 0; button < 5; ++button) AddProbeButtonEvents(serial, button, 4 * button);
}

void ZVornXmlBuilder::DefinePolynomial(ZXmlInitialisation* root, FltArray coefficients, std::string input,
                                       std::string source, std::string output, uint32_t engine)
{
    // An empty array has no value to give; nothing is read past its end.
    const int n = coefficients.GetSize();
    if (n < 1) return;
    // Points into output, a parameter taken by value that must not be changed while ids are still
    // being built from it.
    const char* const l = output.c_str();
    const auto constant = [&](const std::string& id, const std::string& constantSource, double value) {
        const ZXmlValue1D number(value, 0.0, 0);
        const ZXmlConstant element(id, constantSource, &number);
        root->AddConstant(engine, &element);
    };
    // A polynomial of degree 0 needs no operation, and the constant takes the output id itself, so
    // users of the result see no difference.
    if (n == 1) {
        constant(output, source, coefficients[0]);
        return;
    }
    // The highest coefficient starts a Horner scheme, which needs one multiplication and one
    // addition for each degree and no powers of x. For 1 + 2x + 3x^2 at x = 2 it runs 3 * 2 + 2 =
    // 8, then 8 * 2 + 1 = 17.
    constant(BuilderId("%s Power %d", l, n - 1), source, coefficients[n - 1]);
    const ZXmlOperand x(input);
    for (int k = n - 1; k >= 1; --k) {
        const std::string multiply = BuilderId("%s Multiply To Coefficient %d", l, k);
        ZXmlMultiply product(XFK_OPERATION, multiply);
        // In the first pass this is the constant added above; later it is the variable written by
        // the pass before. Both use the id pattern with Power and a number, so the loop needs no
        // special case.
        const ZXmlOperand power(BuilderId("%s Power %d", l, k));
        product.SetOperands(&power, &x);
        BestEffort(root->AddOperation(engine, &product));
        const std::string multiplied = BuilderId("%s Multiplied To Coefficient %d", l, k);
        const ZXmlVariable multipliedVariable(multiplied, multiply, k1D, XVT_STANDARD);
        root->AddVariable(engine, &multipliedVariable, 0x40);

        const std::string coefficient = BuilderId("%s Power %d Const", l, k - 1);
        // The next lower coefficient. Its source is this pass's multiplication, while the caller's
        // source is used for the highest coefficient only.
        constant(coefficient, multiply, coefficients[k - 1]);

        const std::string add = BuilderId("%s Add To Coefficient %d", l, k);
        ZXmlAdd1D addition(XFK_OPERATION, add);
        BestEffort(addition.SetNumberOfOperands(2));
        const ZXmlOperandList terms = Operands({multiplied, coefficient});
        addition.SetOperands(&terms);
        BestEffort(root->AddOperation(engine, &addition));
        // The last pass writes to the output id where Power 0 would have been, so the finished
        // value carries the name the caller asked for.
        const std::string result = k > 1 ? BuilderId("%s Power %d", l, k - 1) : output;
        const ZXmlVariable resultVariable(result, add, k1D, XVT_STANDARD);
        root->AddVariable(engine, &resultVariable, k > 1 ? 0x40 : 0x14);
    }
}
