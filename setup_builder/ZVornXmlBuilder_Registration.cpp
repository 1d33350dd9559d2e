// The registration of a camera's reference points onto their model, guarded
// so that a bad registration or points that moved since the last good one
// leave the last good transformation in place.
#include "setup_builder/ZVornXmlBuilder.h"

#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/Status.h"
#include "setup_builder/internal/BuilderIds.h"
#include "setup_builder/internal/EventActions.h"
#include "setup_builder/internal/Operations.h"
#include "setup_builder/internal/SetupConstants.h"
#include "setup_model/ZXmlCondition.h"
#include "setup_model/ZXmlElement.h"
#include "setup_model/ZXmlEngine.h"
#include "setup_model/ZXmlEventMapping.h"
#include "setup_model/ZXmlFunctionCatalogue.h"
#include "setup_model/ZXmlInitialisation.h"
#include "setup_model/ZXmlRegister.h"
#include "setup_model/ZXmlValue.h"

namespace {

// The registration statuses after which the points' movement since the last
// good registration is measured.
constexpr int32_t kFailedStatuses[] = {200, 210, 220, 230, 250, 280, 290};

void AddStandardVariable(ZXmlInitialisation* root, uint32_t engine, const std::string& id, const std::string& source,
                         uint32_t valueType, uint32_t debugMask)
{
    // `source` is the id of the operation or evaluation that feeds the variable, so the two ids
    // form the link between a step and its result.
    const ZXmlVariable variable(id, source, valueType, kStandard);
    root->AddVariable(engine, &variable, debugMask);
}

void Add1DConstant(ZXmlInitialisation* root, uint32_t engine, const std::string& id, const std::string& source,
                   double value, int32_t status)
{
    // The status is stored with the value. The distance check relies on this: two of its constants
    // are both 0.0 and differ only in their status.
    const ZXmlValue1D constantValue(value, 0.0, status);
    const ZXmlConstant constant(id, source, &constantValue);
    root->AddConstant(engine, &constant);
}

void AddOperand(ZXmlOperandList& list, const std::string& id)
{
    const ZXmlOperand operand(id);
    list.AddOperand(&operand);
}

// A 1D switch of two inputs with its result variable.
void AddSwitch(ZXmlInitialisation* root, uint32_t engine, const std::string& id, int32_t type,
               const ZXmlOperandList& select, const ZXmlOperandList& values, const std::string& result)
{
    // The switch decides by `select` and passes on an entry of `values`. Both lists must therefore
    // hold two operands in matching order, to agree with the number of inputs set here.
    ZXmlSwitch1D choice(XFK_OPERATION, id);
    BestEffort(choice.SetNumberOfInputs(2));
    BestEffort(choice.SetSwitchType(type));
    choice.SetOperands(&select, &values);
    BestEffort(root->AddOperation(engine, &choice));
    AddStandardVariable(root, engine, result, id, k1D, 0x40);
}

// Adds the event with one "Sample" to each group.
void AddSampleEvent(ZXmlEvent& event, std::initializer_list<std::string> groups, ZXmlInitialisation* root)
{
    // The event is added to the mapping only after every group has its output.
    for (const std::string& group : groups) {
        AddOutput(event, "Sample", group);
    }
    root->GetEventMapping()->AddEvent(&event);
}

// The ids of one reference registration that more than one of its steps
// names; `s` is the prefix, text and never a format (a serial may hold a
// percent sign).
struct RegistrationIds {
    // All ids are built once from the prefix, so the steps that define an element and those that
    // refer to it cannot drift apart. The strings are the struct's own; `s` is read only during
    // construction.
    explicit RegistrationIds(const char* s)
        : backupGroupId(BuilderId("Backup Valid %s Position Group", s)),
          checkGroupId(BuilderId("Check %s Position Distance Group", s)),
          saveGroupId(BuilderId("Save Valid %s Transformation Group", s)),
          validateGroupId(BuilderId("Validate %s Transformation Group", s)),
          residual(BuilderId("Maximal %s Residual Error", s)), find(BuilderId("Find %s Transformation", s)),
          found(BuilderId("Found %s Transformation", s)), save(BuilderId("Save Valid %s Transformation", s)),
          lastGood(BuilderId("Last Known Good %s Transformation", s)),
          getFound3D(BuilderId("%s Get Found Reference 3D For Distance Check Hack", s)),
          found3D(BuilderId("%s Found Reference 3D For Distance Check Hack", s)),
          getFound1D(BuilderId("%s Get Found Reference 1D For Distance Check Hack", s)),
          found1D(BuilderId("%s Found Reference 1D For Distance Check Hack", s)),
          outOfTolerance(BuilderId("%s Out Of Tolerance Constant For Distance Check Hack", s)),
          noPoints(BuilderId("%s No Points For Distance Check Hack", s)),
          veryLarge(BuilderId("%s Very Large Constant For Distance Check Hack", s)),
          zero(BuilderId("%s Zero Constant For Distance Check Hack", s)),
          intermediate(BuilderId("%s Intermediate Distance Hack Value", s)),
          hackOutOfTolerance(BuilderId("%s Distance Hack Value Out Of Tolerance", s)),
          intermediate2(BuilderId("%s Intermediate Distance Hack Value2", s)),
          hackNoPoints(BuilderId("%s Distance Hack Value No Points", s)),
          combine(BuilderId("Combine %s Distance Hack Values", s)), hackValue(BuilderId("%s Distance Hack Value", s)),
          findMaximum(BuilderId("Find Maximum %s Distance Deviation", s)),
          maximum(BuilderId("Maximum %s Distance Deviation", s)),
          limit(BuilderId("Maximum %s Distance Deviation Limit", s)),
          validate(BuilderId("Validate %s Transformation", s))
    {
    }

    // The four groups are evaluated on events and not with every registration. The events address
    // them by these ids.
    std::string backupGroupId;
    std::string checkGroupId;
    std::string saveGroupId;
    std::string validateGroupId;
    // The constant with the largest residual error the registration is given.
    std::string residual;
    std::string find;
    // The result of the latest registration, good or failed; its status drives the events.
    std::string found;
    std::string save;
    // The transformation of the last good registration. It changes only when the save group is
    // sampled.
    std::string lastGood;
    std::string getFound3D;
    std::string found3D;
    std::string getFound1D;
    std::string found1D;
    // This constant and the next carry the statuses 220 and 290 that the found transformation is
    // compared with.
    std::string outOfTolerance;
    std::string noPoints;
    // The two values a switch can pass on: 999999 or 0.
    std::string veryLarge;
    std::string zero;
    std::string intermediate;
    std::string hackOutOfTolerance;
    std::string intermediate2;
    std::string hackNoPoints;
    std::string combine;
    // The sum of both switch pairs, which joins the points' distances as one more deviation.
    std::string hackValue;
    std::string findMaximum;
    std::string maximum;
    std::string limit;
    std::string validate;
};

// The operands of the registration and of the movement check: the points'
// positions and models, and their distances to the last good positions.
struct RegistrationPoints {
    // This list holds one distance per point and later gets the distance check value as well, so
    // it ends one longer than the other two.
    ZXmlOperandList deviations;
    ZXmlOperandList positions;
    ZXmlOperandList models;
};

// Each point's backup of its last good position, its distance to it, and
// its 1D value.
RegistrationPoints AddRegistrationPoints(ZXmlInitialisation* root, uint32_t engine, const char* s,
                                         const RegistrationIds& ids, uint32_t numberOfPoints)
{
    RegistrationPoints points;
    ZXmlEvaluationGroup backupGroup(ids.backupGroupId, "");
    ZXmlEvaluationGroup checkGroup(ids.checkGroupId, "");

    // The points are numbered from 1, as in their ids.
    for (uint32_t d = 1; d <= numberOfPoints; ++d) {
        const int n = static_cast<int>(d);
        // The position, like the model further down, is only named here and not added; both ids
        // must match the variables that hold them.
        const std::string position = BuilderId("%s Position %d", s, n);
        const std::string backup = BuilderId("Backup Valid %s Position %d", s, n);
        const std::string backuped = BuilderId("Backuped Valid %s Position %d", s, n);
        const std::string check = BuilderId("Check %s Position %d Distance", s, n);
        const std::string distance = BuilderId("%s Position %d Distance", s, n);
        const std::string create1D = BuilderId("Create 1D From %s Led %d", s, n);
        const ZXmlOperand positionOperand(position);

        // As an evaluation in a group, the copy runs when the group is sampled and not with each
        // new position. That keeps the backup at the positions of the last good registration.
        ZXmlCopy3D copy(XFK_EVALUATION, backup);
        copy.SetOperand(&positionOperand);
        BestEffort(backupGroup.AddEvaluation(&copy));
        AddStandardVariable(root, engine, backuped, backup, k3D, 0x20);

        // The distance is taken between the point's current position and its backup. Its group is
        // sampled after a failed registration, while the backup is still untouched.
        ZXmlDistance3D measure(XFK_EVALUATION, check);
        const ZXmlOperand backupedOperand(backuped);
        measure.SetOperands(&positionOperand, &backupedOperand);
        BestEffort(checkGroup.AddEvaluation(&measure));
        AddStandardVariable(root, engine, distance, check, k1D, 0x40);

        // The product of a position with itself makes one number of three coordinates, the squared
        // length: (3, 4, 0) gives 25.
        ZXmlDotProduct dot(XFK_OPERATION, create1D);
        dot.SetOperands(&positionOperand, &positionOperand);
        BestEffort(root->AddOperation(engine, &dot));
        AddStandardVariable(root, engine, BuilderId("1D From %s Led %d", s, n), create1D, k1D, 0x40);

        AddOperand(points.deviations, distance);
        // Positions and models are added in the same pass, so entry n of one list belongs to entry
        // n of the other. The registration depends on that order.
        points.positions.AddOperand(&positionOperand);
        AddOperand(points.models, BuilderId("%s Position %d Model", s, n));
    }
    // The groups are added after the loop, when they hold the evaluations of all points.
    root->AddEvaluationGroup(engine, &backupGroup);
    root->AddEvaluationGroup(engine, &checkGroup);
    return points;
}

// The found transformation's origin as a 1D value selects, in the
// switches, whether the registration ended out of tolerance (220) or
// without points (290); the sum of the switches is the value that joins
// the points' deviations.
void AddDistanceCheckValue(ZXmlInitialisation* root, uint32_t engine, const char* s, const RegistrationIds& ids)
{
    // The switches below work on 1D values, while the registration's result is a 6D one. It is
    // brought down in two steps: its position as a 3D value, then that position's product with
    // itself.
    const ZXmlOperand foundOperand(ids.found);
    ZXmlGetPosition getPosition(XFK_OPERATION, ids.getFound3D);
    getPosition.SetOperand(&foundOperand);
    BestEffort(root->AddOperation(engine, &getPosition));
    AddStandardVariable(root, engine, ids.found3D, ids.getFound3D, k3D, 0x40);

    ZXmlDotProduct found1DProduct(XFK_OPERATION, ids.getFound1D);
    const ZXmlOperand found3DOperand(ids.found3D);
    found1DProduct.SetOperands(&found3DOperand, &found3DOperand);
    BestEffort(root->AddOperation(engine, &found1DProduct));
    AddStandardVariable(root, engine, ids.found1D, ids.getFound1D, k1D, 0x40);

    // The value 0.0 has no meaning of its own in these two constants; what sets them apart is the
    // status, 220 or 290.
    Add1DConstant(root, engine, ids.outOfTolerance, ids.find, 0.0, 220);
    Add1DConstant(root, engine, ids.noPoints, ids.find, 0.0, 290);
    // The value is meant to outweigh any real movement: beside distances of 0.2 and 0.1, the
    // largest deviation becomes 999999.
    Add1DConstant(root, engine, ids.veryLarge, ids.find, 999999.0, 0);
    Add1DConstant(root, engine, ids.zero, ids.find, 0.0, 0);

    const ZXmlOperandList selectOutOfTolerance = Operands({ids.found1D, ids.outOfTolerance});
    const ZXmlOperandList selectNoPoints = Operands({ids.found1D, ids.noPoints});
    // The switches work in pairs. The first passes on 999999 or 0 as the intermediate value, and
    // the second passes on that value or 0, so each pair ends at 999999 or 0. The second names the
    // first one's result, so the intermediate ids must not be mixed between the pairs.
    AddSwitch(root, engine, BuilderId("%s Distance Check Hack Switch Min", s), 4, selectOutOfTolerance,
              Operands({ids.veryLarge, ids.zero}), ids.intermediate);
    AddSwitch(root, engine, BuilderId("%s Distance Check Hack Switch Max", s), 5, selectOutOfTolerance,
              Operands({ids.intermediate, ids.zero}), ids.hackOutOfTolerance);
    AddSwitch(root, engine, BuilderId("%s Distance Check Hack Switch Min2", s), 4, selectNoPoints,
              Operands({ids.veryLarge, ids.zero}), ids.intermediate2);
    AddSwitch(root, engine, BuilderId("%s Distance Check Hack Switch Max2", s), 5, selectNoPoints,
              Operands({ids.intermediate2, ids.zero}), ids.hackNoPoints);

    // The sum is 0 when neither pair yields the large value, and then it adds nothing to the
    // largest distance of the points.
    ZXmlAdd1D add(XFK_OPERATION, ids.combine);
    BestEffort(add.SetNumberOfOperands(2));
    const ZXmlOperandList summands = Operands({ids.hackOutOfTolerance, ids.hackNoPoints});
    add.SetOperands(&summands);
    BestEffort(root->AddOperation(engine, &add));
    AddStandardVariable(root, engine, ids.hackValue, ids.combine, k1D, 0x40);
}

// The groups start when the service is ready; a good registration saves
// the transformation and the positions, a failed one measures how far the
// points moved, and the validation follows the last good transformation
// and the largest movement.
void AddRegistrationEvents(ZXmlInitialisation* root, const RegistrationIds& ids)
{
    ZXmlTransitionEvent ready("Initialised", "Ready");
    // The loop goes over pointers, so the ids are not copied into the list.
    for (const std::string* group : {&ids.backupGroupId, &ids.checkGroupId, &ids.saveGroupId, &ids.validateGroupId}) {
        AddOutput(ready, "Start", *group);
    }
    root->GetEventMapping()->AddEvent(&ready);

    const ZXmlStatusCondition status(0);
    const ZXmlConstCondition goodLimit(static_cast<int32_t>(101));
    // The limit is the first operand, so the condition reads "101 is greater than the status": 100
    // still counts as good, 101 does not.
    const ZXmlGreaterCondition good(&goodLimit, &status);
    ZXmlConditionEvent registered(ids.found, &good);
    // Positions and transformation are saved on the same event, so the backup that later distances
    // are measured from belongs to the saved transformation.
    AddSampleEvent(registered, {ids.backupGroupId, ids.saveGroupId}, root);

    // Each listed status gets an event of its own, since the condition tests for equality. A
    // status from 101 upwards that is not in the list, such as 240, samples neither the save
    // groups nor the check group.
    for (const int32_t failed : kFailedStatuses) {
        const ZXmlConstCondition value(failed);
        const ZXmlEqualCondition equal(&value, &status);
        ZXmlConditionEvent failedEvent(ids.found, &equal);
        AddSampleEvent(failedEvent, {ids.checkGroupId}, root);
    }

    // Both paths end in the validation. A good registration reaches it through the saved
    // transformation, a failed one through the distances and their maximum.
    ZXmlUpdateEvent lastGoodUpdate(ids.lastGood);
    AddSampleEvent(lastGoodUpdate, {ids.validateGroupId}, root);
    ZXmlUpdateEvent maximumUpdate(ids.maximum);
    AddSampleEvent(maximumUpdate, {ids.validateGroupId}, root);
}

} // namespace

// Builds the chain from the points to the variable `transformationName`, which is the result
// others should read: the registration's own result may come from a failed attempt. Everything
// goes into the one `engine`. The steps find each other by id, so `namePrefix` must differ between
// registrations in the same set-up.
void ZVornXmlBuilder::DefineReferenceRegistration(ZXmlInitialisation* root, uint32_t numberOfPoints, double maxResidual,
                                                  double maxMovement, double rankTolerance, double conditionTolerance,
                                                  double diameterTolerance, std::string namePrefix,
                                                  std::string timeSource, std::string transformationName,
                                                  uint32_t engine)
{
    // The pointer refers to the by-value parameter, so `namePrefix` must stay unchanged until the
    // last id is built.
    const char* const s = namePrefix.c_str();
    const RegistrationIds ids(s);
    Add1DConstant(root, engine, ids.residual, timeSource, maxResidual, 0);
    // This comes before the registration because it collects the operand lists the registration
    // takes. The result is not const, as the deviations get one more entry below.
    RegistrationPoints points = AddRegistrationPoints(root, engine, s, ids, numberOfPoints);

    // The registration refuses what it cannot take and keeps its own
    // default; ask it only for what it takes.
    ZXmlRegisterTransform registration(XFK_OPERATION, ids.find);
    // With two points the call is left out, and so it is for a rank tolerance of 0.0 or a
    // condition tolerance of 1.0. The diameter tolerance is passed on as it comes.
    if (numberOfPoints >= 3) BestEffort(registration.SetNumberOfPoints(numberOfPoints));
    if (rankTolerance > 0.0) BestEffort(registration.SetRankTolerance(rankTolerance));
    if (conditionTolerance > 1.0) BestEffort(registration.SetConditionTolerance(conditionTolerance));
    BestEffort(registration.SetDiameterTolerance(diameterTolerance));
    const ZXmlOperand residualOperand(ids.residual);
    registration.SetOperands(&residualOperand, &points.positions, &points.models);
    BestEffort(root->AddOperation(engine, &registration));
    AddStandardVariable(root, engine, ids.found, ids.find, k6D, 0x10);

    // The copy sits in a group that is sampled only after a good registration. As a plain
    // operation it would run with failed results too and overwrite the last good transformation.
    ZXmlCopy6D saveCopy(XFK_EVALUATION, ids.save);
    const ZXmlOperand foundOperand(ids.found);
    saveCopy.SetOperand(&foundOperand);
    ZXmlEvaluationGroup saveGroup(ids.saveGroupId, "");
    BestEffort(saveGroup.AddEvaluation(&saveCopy));
    root->AddEvaluationGroup(engine, &saveGroup);

    // Until the first good registration the last good one is the identity
    // that stands for "not measured".
    ZXmlVariable lastGoodVariable(ids.lastGood, ids.save, k6D, kHoldsValues);
    const ZXmlValue6D identity(Frame(), 0.0, 22222);
    BestEffort(lastGoodVariable.AddValue(&identity));
    root->AddVariable(engine, &lastGoodVariable, 0x40);

    AddDistanceCheckValue(root, engine, s, ids);
    // The value must be in the list before the maximum switch takes it, and the number of inputs
    // there counts it.
    AddOperand(points.deviations, ids.hackValue);

    ZXmlSwitch1D maximumSwitch(XFK_OPERATION, ids.findMaximum);
    // One input per point and one for the distance check value: four points make five inputs.
    BestEffort(maximumSwitch.SetNumberOfInputs(numberOfPoints + 1));
    BestEffort(maximumSwitch.SetSwitchType(1));
    // The same list serves to select and to deliver, so the switch returns the very deviation it
    // picked.
    maximumSwitch.SetOperands(&points.deviations, &points.deviations);
    BestEffort(root->AddOperation(engine, &maximumSwitch));
    AddStandardVariable(root, engine, ids.maximum, ids.findMaximum, k1D, 0x40);

    // The limit takes the operation of the maximum as its source, the value it is compared with in
    // the validation.
    Add1DConstant(root, engine, ids.limit, ids.findMaximum, maxMovement, 0);

    ZXmlSwitch6D validation(XFK_EVALUATION, ids.validate);
    BestEffort(validation.SetNumberOfInputs(2));
    BestEffort(validation.SetSwitchType(0));
    // The lists belong together by place: the maximum with the last good transformation, the limit
    // with the found one. Reordering only one of them would turn the decision round.
    const ZXmlOperandList validationSelect = Operands({ids.maximum, ids.limit});
    const ZXmlOperandList validationValues = Operands({ids.lastGood, ids.found});
    validation.SetOperands(&validationSelect, &validationValues);
    ZXmlEvaluationGroup validateGroup(ids.validateGroupId, "");
    BestEffort(validateGroup.AddEvaluation(&validation));
    root->AddEvaluationGroup(engine, &validateGroup);
    // The output changes only when the validation group is sampled, not with each registration.
    AddStandardVariable(root, engine, transformationName, ids.validate, k6D, 0x14);

    // The events name the four groups and the variables by id; all of them have been added by this
    // point.
    AddRegistrationEvents(root, ids);
}
