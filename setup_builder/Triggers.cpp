/*
 * Builds counters and distance checks from evaluation groups, variables and events that refer to
 * one another by id, and adds them to the caller's document root. A counter is a loop: the timer
 * variable takes its value from a CircularIncrement whose operand is that same variable, and
 * condition events on the variable react to chosen counts. A distance trigger keeps a start value,
 * measures the source against it and replaces it whenever the step is reached. The periodic timers
 * share the counter helpers, the two distance triggers share one template, and the delay timer
 * does its own wiring because its counter has another start.
 */
#include "setup_builder/Triggers.h"

#include "core/Status.h"
#include "math/Frame.h"
#include "math/Vector.h"
#include "setup_builder/internal/BuilderIds.h"
#include "setup_builder/internal/EventActions.h"
#include "setup_builder/internal/SetupConstants.h"
#include "setup_builder/internal/ValueKinds.h"
#include "setup_model/ZXmlAction.h"
#include "setup_model/ZXmlCondition.h"
#include "setup_model/ZXmlElement.h"
#include "setup_model/ZXmlEngine.h"
#include "setup_model/ZXmlEventMapping.h"
#include "setup_model/ZXmlFunctionCatalogue.h"
#include "setup_model/ZXmlInitialisation.h"
#include "setup_model/ZXmlValue.h"

namespace {

// The counter "<name> Timer" with its CircularIncrement in a group of its
// own: rows 1-3 of a timer.
void AddCounter(ZXmlInitialisation* root, const std::string& name, uint32_t period, uint32_t engine)
{
    const std::string timer = name + " Timer";
    const std::string counter = name + " Timer Counter";
    // The variable and the evaluation name each other: the variable reads the counter's result and
    // the counter reads the variable. Each sample of the group therefore steps the value on by
    // one, modulo the period.
    ZXmlVariable variable(timer, counter, k1D, kStandard);
    root->AddVariable(engine, &variable, 0x40);

    ZXmlCircularIncrement increment(XFK_EVALUATION, counter);
    const ZXmlOperand operand(timer);
    increment.SetOperand(&operand);
    // A period of 0 is refused by the element with its own error (the
    // callers refuse it before they get here).
    BestEffort(increment.SetModulus(period));
    ZXmlEvaluationGroup group(counter + " Group", "");
    BestEffort(group.AddEvaluation(&increment));
    root->AddEvaluationGroup(engine, &group);
}

// Rows 4 and 5: the counter group starts on Ready and samples on each update.
void AddCounterEvents(ZXmlInitialisation* root, const std::string& source, const std::string& name)
{
    const std::string group = name + " Timer Counter Group";
    ZXmlTransitionEvent start("Initialised", "Ready");
    AddOutput(start, "Start", group);
    AddEvent(*root, start);

    ZXmlUpdateEvent update(source);
    AddOutput(update, "Sample", group);
    AddEvent(*root, update);
}

// Sends `message` to `target` each time `source` has moved `step` or more
// from the value kept at the last firing; ids are made from `name`.
template <class Kind>
void AddDistanceTrigger(ZXmlInitialisation* root, const std::string& source, const std::string& name,
                        const std::string& target, double step, const Vector& startPoint, uint32_t engine,
                        const std::string& message)
{
    const char* const n = name.c_str();
    const char* const d = Kind::kName;
    const std::string save = BuilderId("Save %s Position As Start Position For %s Distance Trigger", n, d);
    // The group's id is spelled "Poisition": the service's set-ups have it so.
    const std::string saveGroup =
        BuilderId("Save %s Poisition As Start Position For %s Distance Trigger Group", n, d);
    const std::string startId = BuilderId("%s Distance Trigger %s Start Point", d, n);
    const std::string find = BuilderId("Find %s Distance From Start Point For %s Distance Trigger", n, d);
    const std::string findGroup = find + " Group";
    const std::string distance = BuilderId("%s Distance For %s Distance Trigger", n, d);

    typename Kind::Copy copy(XFK_EVALUATION, save);
    const ZXmlOperand sourceOperand(source);
    copy.SetOperand(&sourceOperand);
    ZXmlEvaluationGroup saveEvaluation(saveGroup, "");
    BestEffort(saveEvaluation.AddEvaluation(&copy));
    root->AddEvaluationGroup(engine, &saveEvaluation);

    ZXmlVariable start(startId, save, Kind::kValueType, kHoldsValues);
    // The distance is measured from this value until the first copy replaces it. Kind::Start gives
    // the point the form of the value kind; for a pose that is the identity rotation with the
    // point as its origin.
    const auto startValue = Kind::Start(startPoint);
    BestEffort(start.AddValue(&startValue));
    root->AddVariable(engine, &start, 0x40);

    typename Kind::Distance measure(XFK_EVALUATION, find);
    const ZXmlOperand startOperand(startId);
    measure.SetOperands(&sourceOperand, &startOperand);
    ZXmlEvaluationGroup findEvaluation(findGroup, "");
    BestEffort(findEvaluation.AddEvaluation(&measure));
    root->AddEvaluationGroup(engine, &findEvaluation);

    const ZXmlVariable distanceVariable(distance, find, k1D, kStandard);
    root->AddVariable(engine, &distanceVariable, 0x10);

    const ZXmlOutputAction startSave("Start", saveGroup);
    const ZXmlOutputAction sampleSave("Sample", saveGroup);

    ZXmlTransitionEvent ready("Initialised", "Ready");
    ready.AddAction(&startSave);
    AddOutput(ready, "Start", findGroup);
    AddEvent(*root, ready);

    // A stored start value stops the save group at once, so the samples that follow leave it alone
    // until `moved` starts the group again. Without this stop the start value would keep following
    // the source and the distance would never build up.
    ZXmlUpdateEvent saved(startId);
    AddOutput(saved, "Stop", saveGroup);
    AddEvent(*root, saved);

    // Greater(1, status): only values with a status below 1 count.
    const ZXmlConstCondition one(static_cast<int32_t>(1));
    const ZXmlStatusCondition status(0);
    const ZXmlGreaterCondition valid(&one, &status);
    // The distance is sampled ahead of the save group, so a value is measured before it can become
    // the new start value. The save sample matters while that group is started: after Ready, up to
    // the first stored value.
    ZXmlConditionEvent sampled(source, &valid);
    AddOutput(sampled, "Sample", findGroup);
    sampled.AddAction(&sampleSave);
    AddEvent(*root, sampled);

    const ZXmlValueCondition value(0);
    const ZXmlConstCondition limit(step);
    const ZXmlGreaterCondition beyond(&value, &limit);
    const ZXmlEqualCondition at(&value, &limit);
    // Greater or Equal together make "at least the step": with a step of 0.5 a distance of 0.7
    // passes by the first and exactly 0.5 by the second.
    const ZXmlOrCondition reached(&beyond, &at);
    ZXmlConditionEvent moved(distance, &reached);
    // Start has to precede Sample, because the save group was stopped when the last start value
    // arrived. The copy then takes the current source as the next start point, and the message to
    // the target goes last.
    moved.AddAction(&startSave);
    moved.AddAction(&sampleSave);
    AddOutput(moved, message, target);
    AddEvent(*root, moved);
}

}  // namespace

void AddTimer(ZXmlInitialisation* root, std::string source, std::string name, uint32_t period, uint32_t engine,
              std::string message)
{
    AddCounter(root, name, period, engine);
    AddCounterEvents(root, source, name);

    const ZXmlValueCondition value(0);
    // The count runs from 0 to period - 1, so its last value comes once per period: a period of 5
    // fires at 4, and a period of 1 fires at 0, on each update.
    const ZXmlConstCondition last(static_cast<uint32_t>(period - 1));
    const ZXmlEqualCondition reached(&value, &last);
    ZXmlConditionEvent fire(name + " Timer", &reached);
    AddOutput(fire, message, name);
    AddEvent(*root, fire);
}

void AddTimerWithEvents(ZXmlInitialisation* root, std::string source, std::string name, uint32_t count,
                        ZXmlConditionEvent* events, uint32_t period, uint32_t engine)
{
    AddCounter(root, name, period, engine);
    for (uint32_t i = 0; i < count; ++i) {
        // Changes the caller's array in place and replaces any source an event already had. With a
        // `count` of 0 the array is not touched, so `events` may then be null.
        events[i].SetSource(name + " Timer");
        AddEvent(*root, events[i]);
    }
    AddCounterEvents(root, source, name);
}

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
    BestEffort(increment.SetModulus(count));
    ZXmlEvaluationGroup group(counterGroup, "");
    BestEffort(group.AddEvaluation(&increment));
    root->AddEvaluationGroup(engine, &group);

    // No Ready transition is added here, unlike in AddCounterEvents, so the trigger source alone
    // starts the counter group.
    ZXmlUpdateEvent started(triggerSource);
    AddOutput(started, "Start", counterGroup);

    ZXmlUpdateEvent clocked(clockSource);
    AddOutput(clocked, "Sample", counterGroup);

    const ZXmlValueCondition value(0);
    const ZXmlConstCondition last(static_cast<uint32_t>(count - 1));
    const ZXmlEqualCondition reached(&value, &last);
    ZXmlConditionEvent fired(timer, &reached);
    // The counter stops itself at its last value, which makes the timer one-shot: with a count of
    // 15 it stops and sends the message at 14. A later update of the trigger source starts it
    // again.
    AddOutput(fired, "Stop", counterGroup);
    AddOutput(fired, message, targetGroup);

    AddEvent(*root, started);
    AddEvent(*root, clocked);
    AddEvent(*root, fired);
}

void Add6DDistanceTrigger(ZXmlInitialisation* root, std::string source, std::string name, double step,
                          const Vector& startPoint, uint32_t engine, std::string message)
{
    // `name` goes in twice, as the text inside the ids and as the group that gets the message.
    AddDistanceTrigger<value_kinds::Poses>(root, source, name, name, step, startPoint, engine, message);
}

void DefineDistanceTrigger3D(ZXmlInitialisation* root, const std::string& position, const std::string& targetGroup,
                             double distance_mm, const Vector& startPoint, uint32_t engine,
                             const std::string& message)
{
    // The position is both the source and the text inside the ids; the target group appears in the
    // message action alone, so the ids do not vary with it.
    AddDistanceTrigger<value_kinds::Positions>(root, position, position, targetGroup, distance_mm,
                                                            startPoint, engine, message);
}
