#include "setup_builder/SetupPieces3D.h"

#include "math/Frame.h"
#include "math/Vector.h"
#include "setup_builder/internal/BuilderIds.h"
#include "setup_model/ZXmlAction.h"
#include "setup_model/ZXmlCondition.h"
#include "setup_model/ZXmlElement.h"
#include "setup_model/ZXmlEngine.h"
#include "setup_model/ZXmlEventMapping.h"
#include "setup_model/ZXmlFunctionCatalogue.h"
#include "setup_model/ZXmlInitialisation.h"
#include "setup_model/ZXmlValue.h"

namespace {

enum : uint32_t { k1D = 1, k3D = 2, k6D = 3 };
enum : uint32_t { kStandard = 0, kHoldsValues = 1 };

void AddEvent(ZXmlInitialisation* root, const ZXmlEvent& event)
{
    root->GetEventMapping()->AddEvent(&event);
}

}  // namespace

void DefineDelayTimer(ZXmlInitialisation* root, const std::string& triggerSource, const std::string& clockSource,
                      const std::string& targetGroup, uint32_t count, uint32_t engine, const std::string& message)
{
    const std::string timer = targetGroup + " Timer";
    const std::string counter = targetGroup + " Timer Counter";
    const std::string counterGroup = targetGroup + " Timer Counter Group";

    const ZXmlVariable variable(timer, counter, k1D, kStandard);
    root->AddVariable(engine, &variable, 0x40);

    ZXmlCircularIncrement increment(XFK_EVALUATION, counter);
    const ZXmlOperand operand(timer);
    increment.SetOperand(&operand);
    // A count of 0 is refused by the element with its own error; the
    // callers refuse it before they get here.
    (void)increment.SetModulus(count);
    ZXmlEvaluationGroup group(counterGroup, "");
    (void)group.AddEvaluation(&increment);
    root->AddEvaluationGroup(engine, &group);

    ZXmlUpdateEvent started(triggerSource);
    const ZXmlOutputAction start("Start", counterGroup);
    started.AddAction(&start);

    ZXmlUpdateEvent clocked(clockSource);
    const ZXmlOutputAction sample("Sample", counterGroup);
    clocked.AddAction(&sample);

    const ZXmlValueCondition value(0);
    const ZXmlConstCondition last(static_cast<uint32_t>(count - 1));
    const ZXmlEqualCondition reached(&value, &last);
    ZXmlConditionEvent fired(timer, &reached);
    const ZXmlOutputAction stop("Stop", counterGroup);
    fired.AddAction(&stop);
    const ZXmlOutputAction send(message, targetGroup);
    fired.AddAction(&send);

    AddEvent(root, started);
    AddEvent(root, clocked);
    AddEvent(root, fired);
}

void DefineDistanceTrigger3D(ZXmlInitialisation* root, const std::string& position, const std::string& targetGroup,
                             double distance_mm, const Vector& startPoint, uint32_t engine,
                             const std::string& message)
{
    const char* const p = position.c_str();
    const std::string save = BuilderId("Save %s Position As Start Position For 3D Distance Trigger", p);
    // The group's id is spelled "Poisition": the service's set-ups have it so.
    const std::string saveGroup = BuilderId("Save %s Poisition As Start Position For 3D Distance Trigger Group", p);
    const std::string startId = BuilderId("3D Distance Trigger %s Start Point", p);
    const std::string find = BuilderId("Find %s Distance From Start Point For 3D Distance Trigger", p);
    const std::string findGroup = find + " Group";
    const std::string distance = BuilderId("%s Distance For 3D Distance Trigger", p);

    ZXmlCopy3D copy(XFK_EVALUATION, save);
    const ZXmlOperand positionOperand(position);
    copy.SetOperand(&positionOperand);
    ZXmlEvaluationGroup saveEvaluation(saveGroup, "");
    (void)saveEvaluation.AddEvaluation(&copy);
    root->AddEvaluationGroup(engine, &saveEvaluation);

    ZXmlVariable start(startId, save, k3D, kHoldsValues);
    const ZXmlValue3D startValue(startPoint, 0.0, 0);
    (void)start.AddValue(&startValue);
    root->AddVariable(engine, &start, 0x40);

    ZXmlDistance3D measure(XFK_EVALUATION, find);
    const ZXmlOperand startOperand(startId);
    measure.SetOperands(&positionOperand, &startOperand);
    ZXmlEvaluationGroup findEvaluation(findGroup, "");
    (void)findEvaluation.AddEvaluation(&measure);
    root->AddEvaluationGroup(engine, &findEvaluation);

    const ZXmlVariable distanceVariable(distance, find, k1D, kStandard);
    root->AddVariable(engine, &distanceVariable, 0x10);

    const ZXmlOutputAction startSave("Start", saveGroup);
    const ZXmlOutputAction sampleSave("Sample", saveGroup);

    ZXmlTransitionEvent ready("Initialised", "Ready");
    ready.AddAction(&startSave);
    const ZXmlOutputAction startFind("Start", findGroup);
    ready.AddAction(&startFind);
    AddEvent(root, ready);

    ZXmlUpdateEvent saved(startId);
    const ZXmlOutputAction stopSave("Stop", saveGroup);
    saved.AddAction(&stopSave);
    AddEvent(root, saved);

    // Greater(1, status): only positions with a status below 1 count.
    const ZXmlConstCondition one(static_cast<int32_t>(1));
    const ZXmlStatusCondition status(0);
    const ZXmlGreaterCondition valid(&one, &status);
    ZXmlConditionEvent sampled(position, &valid);
    const ZXmlOutputAction sampleFind("Sample", findGroup);
    sampled.AddAction(&sampleFind);
    sampled.AddAction(&sampleSave);
    AddEvent(root, sampled);

    const ZXmlValueCondition value(0);
    const ZXmlConstCondition step(distance_mm);
    const ZXmlGreaterCondition beyond(&value, &step);
    const ZXmlEqualCondition at(&value, &step);
    const ZXmlOrCondition reached(&beyond, &at);
    ZXmlConditionEvent moved(distance, &reached);
    moved.AddAction(&startSave);
    moved.AddAction(&sampleSave);
    const ZXmlOutputAction fire(message, targetGroup);
    moved.AddAction(&fire);
    AddEvent(root, moved);
}

void DefineWorkpieceCenterCompensation3D(ZXmlInitialisation* root, const std::string& input,
                                         const std::string& constantSource, const std::string& scaleFactor,
                                         const std::string& output, const Vector& workpieceCenter, uint32_t engine)
{
    const char* const p = input.c_str();
    const std::string centreId = BuilderId("%s Workpiece Center Point", p);
    const std::string toCentre = BuilderId("Transform %s To Workpiece Center Point", p);
    const std::string atCentre = BuilderId("%s At Workpiece Center Point", p);
    const std::string scale = BuilderId("Perform Temperature Compensation on %s At Workpiece Center Point", p);
    const std::string scaled = BuilderId("Temperature Compensated %s At Workpiece Center Point", p);
    // "Transfrom": the id as the service's set-ups have always named it.
    const std::string back = BuilderId("Transfrom %s Back From Workpiece Center Point", p);

    // The centre as a pose: identity rotation, the centre as its origin.
    Frame centreFrame;
    centreFrame.SetVector(3, workpieceCenter);
    const ZXmlValue6D centrePose(centreFrame, 0.0, 0);
    const ZXmlConstant centreConstant(centreId, constantSource, &centrePose);
    root->AddConstant(engine, &centreConstant);
    const ZXmlOperand centreOperand(centreId);

    ZXmlInverseTransform3D inverse(XFK_OPERATION, toCentre);
    const ZXmlOperand inputOperand(input);
    inverse.SetOperands(&inputOperand, &centreOperand);
    (void)root->AddOperation(engine, &inverse);
    const ZXmlVariable atCentreVariable(atCentre, toCentre, k3D, kStandard);
    root->AddVariable(engine, &atCentreVariable, 0x40);

    ZXmlScale3D scaling(XFK_OPERATION, scale);
    const ZXmlOperand atCentreOperand(atCentre);
    const ZXmlOperand factorOperand(scaleFactor);
    scaling.SetOperands(&atCentreOperand, &factorOperand);
    (void)root->AddOperation(engine, &scaling);
    const ZXmlVariable scaledVariable(scaled, scale, k3D, kStandard);
    root->AddVariable(engine, &scaledVariable, 0x40);

    ZXmlTransform3D transform(XFK_OPERATION, back);
    const ZXmlOperand scaledOperand(scaled);
    transform.SetOperands(&scaledOperand, &centreOperand);
    (void)root->AddOperation(engine, &transform);
    const ZXmlVariable outputVariable(output, back, k3D, kStandard);
    root->AddVariable(engine, &outputVariable, 0x14);
}
