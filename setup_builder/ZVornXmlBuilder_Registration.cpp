// The registration of a camera's reference points onto their model, guarded
// so that a bad registration or points that moved since the last good one
// leave the last good transformation in place.
#include "core/Status.h"
#include "setup_builder/ZVornXmlBuilder.h"

#include <cstdint>
#include <initializer_list>
#include <string>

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
    const ZXmlVariable variable(id, source, valueType, kStandard);
    root->AddVariable(engine, &variable, debugMask);
}

void Add1DConstant(ZXmlInitialisation* root, uint32_t engine, const std::string& id, const std::string& source,
                   double value, int32_t status)
{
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
    for (const std::string& group : groups) {
        AddOutput(event, "Sample", group);
    }
    root->GetEventMapping()->AddEvent(&event);
}

}  // namespace

void ZVornXmlBuilder::DefineReferenceRegistration(ZXmlInitialisation* root, uint32_t numberOfPoints,
                                                  double maxResidual, double maxMovement, double rankTolerance,
                                                  double conditionTolerance, double diameterTolerance,
                                                  std::string namePrefix, std::string timeSource,
                                                  std::string transformationName, uint32_t engine)
{
    // The prefix is text, never a format: a serial may hold a percent sign.
    const char* const s = namePrefix.c_str();
    const std::string backupGroupId = BuilderId("Backup Valid %s Position Group", s);
    const std::string checkGroupId = BuilderId("Check %s Position Distance Group", s);
    const std::string saveGroupId = BuilderId("Save Valid %s Transformation Group", s);
    const std::string validateGroupId = BuilderId("Validate %s Transformation Group", s);
    const std::string residual = BuilderId("Maximal %s Residual Error", s);
    const std::string find = BuilderId("Find %s Transformation", s);
    const std::string found = BuilderId("Found %s Transformation", s);
    const std::string save = BuilderId("Save Valid %s Transformation", s);
    const std::string lastGood = BuilderId("Last Known Good %s Transformation", s);
    const std::string getFound3D = BuilderId("%s Get Found Reference 3D For Distance Check Hack", s);
    const std::string found3D = BuilderId("%s Found Reference 3D For Distance Check Hack", s);
    const std::string getFound1D = BuilderId("%s Get Found Reference 1D For Distance Check Hack", s);
    const std::string found1D = BuilderId("%s Found Reference 1D For Distance Check Hack", s);
    const std::string outOfTolerance = BuilderId("%s Out Of Tolerance Constant For Distance Check Hack", s);
    const std::string noPoints = BuilderId("%s No Points For Distance Check Hack", s);
    const std::string veryLarge = BuilderId("%s Very Large Constant For Distance Check Hack", s);
    const std::string zero = BuilderId("%s Zero Constant For Distance Check Hack", s);
    const std::string intermediate = BuilderId("%s Intermediate Distance Hack Value", s);
    const std::string hackOutOfTolerance = BuilderId("%s Distance Hack Value Out Of Tolerance", s);
    const std::string intermediate2 = BuilderId("%s Intermediate Distance Hack Value2", s);
    const std::string hackNoPoints = BuilderId("%s Distance Hack Value No Points", s);
    const std::string combine = BuilderId("Combine %s Distance Hack Values", s);
    const std::string hackValue = BuilderId("%s Distance Hack Value", s);
    const std::string findMaximum = BuilderId("Find Maximum %s Distance Deviation", s);
    const std::string maximum = BuilderId("Maximum %s Distance Deviation", s);
    const std::string limit = BuilderId("Maximum %s Distance Deviation Limit", s);
    const std::string validate = BuilderId("Validate %s Transformation", s);

    ZXmlEvaluationGroup backupGroup(backupGroupId, "");
    ZXmlEvaluationGroup checkGroup(checkGroupId, "");
    Add1DConstant(root, engine, residual, timeSource, maxResidual, 0);

    ZXmlOperandList deviations;
    ZXmlOperandList positions;
    ZXmlOperandList models;
    for (uint32_t d = 1; d <= numberOfPoints; ++d) {
        const int n = static_cast<int>(d);
        const std::string position = BuilderId("%s Position %d", s, n);
        const std::string backup = BuilderId("Backup Valid %s Position %d", s, n);
        const std::string backuped = BuilderId("Backuped Valid %s Position %d", s, n);
        const std::string check = BuilderId("Check %s Position %d Distance", s, n);
        const std::string distance = BuilderId("%s Position %d Distance", s, n);
        const std::string create1D = BuilderId("Create 1D From %s Led %d", s, n);
        const ZXmlOperand positionOperand(position);

        ZXmlCopy3D copy(XFK_EVALUATION, backup);
        copy.SetOperand(&positionOperand);
        BestEffort(backupGroup.AddEvaluation(&copy));
        AddStandardVariable(root, engine, backuped, backup, k3D, 0x20);

        ZXmlDistance3D measure(XFK_EVALUATION, check);
        const ZXmlOperand backupedOperand(backuped);
        measure.SetOperands(&positionOperand, &backupedOperand);
        BestEffort(checkGroup.AddEvaluation(&measure));
        AddStandardVariable(root, engine, distance, check, k1D, 0x40);

        ZXmlDotProduct dot(XFK_OPERATION, create1D);
        dot.SetOperands(&positionOperand, &positionOperand);
        BestEffort(root->AddOperation(engine, &dot));
        AddStandardVariable(root, engine, BuilderId("1D From %s Led %d", s, n), create1D, k1D, 0x40);

        AddOperand(deviations, distance);
        positions.AddOperand(&positionOperand);
        AddOperand(models, BuilderId("%s Position %d Model", s, n));
    }
    root->AddEvaluationGroup(engine, &backupGroup);
    root->AddEvaluationGroup(engine, &checkGroup);

    // The registration refuses what it cannot take and keeps its own
    // default; ask it only for what it takes.
    ZXmlRegisterTransform registration(XFK_OPERATION, find);
    if (numberOfPoints >= 3) BestEffort(registration.SetNumberOfPoints(numberOfPoints));
    if (rankTolerance > 0.0) BestEffort(registration.SetRankTolerance(rankTolerance));
    if (conditionTolerance > 1.0) BestEffort(registration.SetConditionTolerance(conditionTolerance));
    BestEffort(registration.SetDiameterTolerance(diameterTolerance));
    const ZXmlOperand residualOperand(residual);
    registration.SetOperands(&residualOperand, &positions, &models);
    BestEffort(root->AddOperation(engine, &registration));
    AddStandardVariable(root, engine, found, find, k6D, 0x10);

    ZXmlCopy6D saveCopy(XFK_EVALUATION, save);
    const ZXmlOperand foundOperand(found);
    saveCopy.SetOperand(&foundOperand);
    ZXmlEvaluationGroup saveGroup(saveGroupId, "");
    BestEffort(saveGroup.AddEvaluation(&saveCopy));
    root->AddEvaluationGroup(engine, &saveGroup);

    // Until the first good registration the last good one is the identity
    // that stands for "not measured".
    ZXmlVariable lastGoodVariable(lastGood, save, k6D, kHoldsValues);
    const ZXmlValue6D identity(Frame(), 0.0, 22222);
    BestEffort(lastGoodVariable.AddValue(&identity));
    root->AddVariable(engine, &lastGoodVariable, 0x40);

    // The found transformation's origin as a 1D value: it selects, in the
    // switches below, whether the registration ended out of tolerance (220)
    // or without points (290).
    ZXmlGetPosition getPosition(XFK_OPERATION, getFound3D);
    getPosition.SetOperand(&foundOperand);
    BestEffort(root->AddOperation(engine, &getPosition));
    AddStandardVariable(root, engine, found3D, getFound3D, k3D, 0x40);

    ZXmlDotProduct found1DProduct(XFK_OPERATION, getFound1D);
    const ZXmlOperand found3DOperand(found3D);
    found1DProduct.SetOperands(&found3DOperand, &found3DOperand);
    BestEffort(root->AddOperation(engine, &found1DProduct));
    AddStandardVariable(root, engine, found1D, getFound1D, k1D, 0x40);

    Add1DConstant(root, engine, outOfTolerance, find, 0.0, 220);
    Add1DConstant(root, engine, noPoints, find, 0.0, 290);
    Add1DConstant(root, engine, veryLarge, find, 999999.0, 0);
    Add1DConstant(root, engine, zero, find, 0.0, 0);

    const ZXmlOperandList selectOutOfTolerance = Operands({found1D, outOfTolerance});
    const ZXmlOperandList selectNoPoints = Operands({found1D, noPoints});
    AddSwitch(root, engine, BuilderId("%s Distance Check Hack Switch Min", s), 4, selectOutOfTolerance,
              Operands({veryLarge, zero}), intermediate);
    AddSwitch(root, engine, BuilderId("%s Distance Check Hack Switch Max", s), 5, selectOutOfTolerance,
              Operands({intermediate, zero}), hackOutOfTolerance);
    AddSwitch(root, engine, BuilderId("%s Distance Check Hack Switch Min2", s), 4, selectNoPoints,
              Operands({veryLarge, zero}), intermediate2);
    AddSwitch(root, engine, BuilderId("%s Distance Check Hack Switch Max2", s), 5, selectNoPoints,
              Operands({intermediate2, zero}), hackNoPoints);

    ZXmlAdd1D add(XFK_OPERATION, combine);
    BestEffort(add.SetNumberOfOperands(2));
    const ZXmlOperandList summands = Operands({hackOutOfTolerance, hackNoPoints});
    add.SetOperands(&summands);
    BestEffort(root->AddOperation(engine, &add));
    AddStandardVariable(root, engine, hackValue, combine, k1D, 0x40);
    AddOperand(deviations, hackValue);

    ZXmlSwitch1D maximumSwitch(XFK_OPERATION, findMaximum);
    BestEffort(maximumSwitch.SetNumberOfInputs(numberOfPoints + 1));
    BestEffort(maximumSwitch.SetSwitchType(1));
    maximumSwitch.SetOperands(&deviations, &deviations);
    BestEffort(root->AddOperation(engine, &maximumSwitch));
    AddStandardVariable(root, engine, maximum, findMaximum, k1D, 0x40);

    Add1DConstant(root, engine, limit, findMaximum, maxMovement, 0);

    ZXmlSwitch6D validation(XFK_EVALUATION, validate);
    BestEffort(validation.SetNumberOfInputs(2));
    BestEffort(validation.SetSwitchType(0));
    const ZXmlOperandList validationSelect = Operands({maximum, limit});
    const ZXmlOperandList validationValues = Operands({lastGood, found});
    validation.SetOperands(&validationSelect, &validationValues);
    ZXmlEvaluationGroup validateGroup(validateGroupId, "");
    BestEffort(validateGroup.AddEvaluation(&validation));
    root->AddEvaluationGroup(engine, &validateGroup);
    AddStandardVariable(root, engine, transformationName, validate, k6D, 0x14);

    ZXmlTransitionEvent ready("Initialised", "Ready");
    for (const std::string* group : {&backupGroupId, &checkGroupId, &saveGroupId, &validateGroupId}) {
        AddOutput(ready, "Start", *group);
    }
    root->GetEventMapping()->AddEvent(&ready);

    const ZXmlStatusCondition status(0);
    const ZXmlConstCondition goodLimit(static_cast<int32_t>(101));
    const ZXmlGreaterCondition good(&goodLimit, &status);
    ZXmlConditionEvent registered(found, &good);
    AddSampleEvent(registered, {backupGroupId, saveGroupId}, root);

    for (const int32_t failed : kFailedStatuses) {
        const ZXmlConstCondition value(failed);
        const ZXmlEqualCondition equal(&value, &status);
        ZXmlConditionEvent failedEvent(found, &equal);
        AddSampleEvent(failedEvent, {checkGroupId}, root);
    }

    ZXmlUpdateEvent lastGoodUpdate(lastGood);
    AddSampleEvent(lastGoodUpdate, {validateGroupId}, root);
    ZXmlUpdateEvent maximumUpdate(maximum);
    AddSampleEvent(maximumUpdate, {validateGroupId}, root);
}
