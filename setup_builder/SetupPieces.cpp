#include "setup_builder/SetupPieces.h"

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

enum : uint32_t { k1D = 1, k6D = 3 };
enum : uint32_t { kStandard = 0, kHoldsValues = 1 };

// The pose with identity rotation whose origin is the point.
Frame FrameAt(const Vector& origin)
{
    Frame frame;
    frame.SetVector(3, origin);
    return frame;
}

void AddEvent(ZXmlInitialisation* root, const ZXmlEvent& event)
{
    root->GetEventMapping()->AddEvent(&event);
}

// The counter "<name> Timer" with its CircularIncrement in a group of its
// own: rows 1-3 of a timer.
void AddCounter(ZXmlInitialisation* root, const std::string& name, uint32_t period, uint32_t engine)
{
    const std::string timer = name + " Timer";
    const std::string counter = name + " Timer Counter";
    ZXmlVariable variable(timer, counter, k1D, kStandard);
    root->AddVariable(engine, &variable, 0x40);

    ZXmlCircularIncrement increment(XFK_EVALUATION, counter);
    const ZXmlOperand operand(timer);
    increment.SetOperand(&operand);
    // A period of 0 is refused by the element with its own error (the
    // callers refuse it before they get here).
    (void)increment.SetModulus(period);
    ZXmlEvaluationGroup group(counter + " Group", "");
    (void)group.AddEvaluation(&increment);
    root->AddEvaluationGroup(engine, &group);
}

// Rows 4 and 5: the counter group starts on Ready and samples on each update.
void AddCounterEvents(ZXmlInitialisation* root, const std::string& source, const std::string& name)
{
    const std::string group = name + " Timer Counter Group";
    ZXmlTransitionEvent start("Initialised", "Ready");
    const ZXmlOutputAction startAction("Start", group);
    start.AddAction(&startAction);
    AddEvent(root, start);

    ZXmlUpdateEvent update(source);
    const ZXmlOutputAction sample("Sample", group);
    update.AddAction(&sample);
    AddEvent(root, update);
}

}  // namespace

void AddTimer(ZXmlInitialisation* root, std::string source, std::string name, uint32_t period, uint32_t engine,
              std::string message)
{
    AddCounter(root, name, period, engine);
    AddCounterEvents(root, source, name);

    const ZXmlValueCondition value(0);
    const ZXmlConstCondition last(static_cast<uint32_t>(period - 1));
    const ZXmlEqualCondition reached(&value, &last);
    ZXmlConditionEvent fire(name + " Timer", &reached);
    const ZXmlOutputAction action(message, name);
    fire.AddAction(&action);
    AddEvent(root, fire);
}

void AddTimerWithEvents(ZXmlInitialisation* root, std::string source, std::string name, uint32_t count,
                        ZXmlConditionEvent* events, uint32_t period, uint32_t engine)
{
    AddCounter(root, name, period, engine);
    for (uint32_t i = 0; i < count; ++i) {
        events[i].SetSource(name + " Timer");
        AddEvent(root, events[i]);
    }
    AddCounterEvents(root, source, name);
}

void Add6DDistanceTrigger(ZXmlInitialisation* root, std::string source, std::string name, double step,
                          const Vector& startPoint, uint32_t engine, std::string message)
{
    const char* const n = name.c_str();
    const std::string save = BuilderId("Save %s Position As Start Position For 6D Distance Trigger", n);
    // The group's id is spelled "Poisition": the service's set-ups have it so.
    const std::string saveGroup = BuilderId("Save %s Poisition As Start Position For 6D Distance Trigger Group", n);
    const std::string startId = BuilderId("6D Distance Trigger %s Start Point", n);
    const std::string find = BuilderId("Find %s Distance From Start Point For 6D Distance Trigger", n);
    const std::string findGroup = find + " Group";
    const std::string distance = BuilderId("%s Distance For 6D Distance Trigger", n);

    ZXmlCopy6D copy(XFK_EVALUATION, save);
    const ZXmlOperand sourceOperand(source);
    copy.SetOperand(&sourceOperand);
    ZXmlEvaluationGroup saveEvaluation(saveGroup, "");
    (void)saveEvaluation.AddEvaluation(&copy);
    root->AddEvaluationGroup(engine, &saveEvaluation);

    ZXmlVariable start(startId, save, k6D, kHoldsValues);
    const ZXmlValue6D startPose(FrameAt(startPoint), 0.0, 0);
    (void)start.AddValue(&startPose);
    root->AddVariable(engine, &start, 0x40);

    ZXmlDistance6D measure(XFK_EVALUATION, find);
    const ZXmlOperand startOperand(startId);
    measure.SetOperands(&sourceOperand, &startOperand);
    ZXmlEvaluationGroup findEvaluation(findGroup, "");
    (void)findEvaluation.AddEvaluation(&measure);
    root->AddEvaluationGroup(engine, &findEvaluation);

    ZXmlVariable distanceVariable(distance, find, k1D, kStandard);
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

    const ZXmlConstCondition one(static_cast<int32_t>(1));
    const ZXmlStatusCondition status(0);
    const ZXmlGreaterCondition valid(&one, &status);
    ZXmlConditionEvent sampled(source, &valid);
    const ZXmlOutputAction sampleFind("Sample", findGroup);
    sampled.AddAction(&sampleFind);
    sampled.AddAction(&sampleSave);
    AddEvent(root, sampled);

    const ZXmlValueCondition value(0);
    const ZXmlConstCondition limit(step);
    const ZXmlGreaterCondition beyond(&value, &limit);
    const ZXmlEqualCondition at(&value, &limit);
    const ZXmlOrCondition reached(&beyond, &at);
    ZXmlConditionEvent moved(distance, &reached);
    moved.AddAction(&startSave);
    moved.AddAction(&sampleSave);
    const ZXmlOutputAction fire(message, name);
    moved.AddAction(&fire);
    AddEvent(root, moved);
}

void AddJumpTransform(ZXmlInitialisation* root, const std::string& position, const std::string& transformation,
                      const std::string& result, uint32_t engine)
{
    const std::string jump = "Jump " + position;
    ZXmlTransform6D transform(XFK_OPERATION, jump);
    const ZXmlOperand positionOperand(position);
    const ZXmlOperand transformationOperand(transformation);
    transform.SetOperands(&positionOperand, &transformationOperand);
    (void)root->AddOperation(engine, &transform);

    ZXmlVariable variable(result, jump, k6D, kStandard);
    root->AddVariable(engine, &variable, 0x14);
}

void AddWorkpieceTemperatureCompensation(ZXmlInitialisation* root, const std::string& position,
                                         const std::string& constantSource, const std::string& scaleFactor,
                                         const std::string& result, const Vector& centre, uint32_t engine)
{
    const char* const p = position.c_str();
    const std::string centreId = BuilderId("%s Workpiece Center Point", p);
    const std::string toCentre = BuilderId("Transform %s To Workpiece Center Point", p);
    const std::string atCentre = BuilderId("%s At Workpiece Center Point", p);
    const std::string scale = BuilderId("Perform Temperature Compensation on %s At Workpiece Center Point", p);
    const std::string scaled = BuilderId("Temperature Compensated %s At Workpiece Center Point", p);
    // "Transfrom": the id as the service's set-ups have always named it.
    const std::string back = BuilderId("Transfrom %s Back From Workpiece Center Point", p);

    const ZXmlValue6D centrePose(FrameAt(centre), 0.0, 0);
    const ZXmlConstant centreConstant(centreId, constantSource, &centrePose);
    root->AddConstant(engine, &centreConstant);
    const ZXmlOperand centreOperand(centreId);

    ZXmlInverseTransform6D inverse(XFK_OPERATION, toCentre);
    const ZXmlOperand positionOperand(position);
    inverse.SetOperands(&positionOperand, &centreOperand);
    (void)root->AddOperation(engine, &inverse);
    const ZXmlVariable atCentreVariable(atCentre, toCentre, k6D, kStandard);
    root->AddVariable(engine, &atCentreVariable, 0x40);

    ZXmlScale6D scaling(XFK_OPERATION, scale);
    const ZXmlOperand atCentreOperand(atCentre);
    const ZXmlOperand factorOperand(scaleFactor);
    scaling.SetOperands(&atCentreOperand, &factorOperand);
    (void)root->AddOperation(engine, &scaling);
    const ZXmlVariable scaledVariable(scaled, scale, k6D, kStandard);
    root->AddVariable(engine, &scaledVariable, 0x40);

    ZXmlTransform6D transform(XFK_OPERATION, back);
    const ZXmlOperand scaledOperand(scaled);
    transform.SetOperands(&scaledOperand, &centreOperand);
    (void)root->AddOperation(engine, &transform);
    const ZXmlVariable resultVariable(result, back, k6D, kStandard);
    root->AddVariable(engine, &resultVariable, 0x14);
}
