/*
 * Appends small graphs of nodes to a set-up document, tied together purely by id strings built
 * from the caller's names. For a timer, a 1D variable and a circular increment refer to each
 * other; one set of events starts and samples the increment's group, and condition events react to
 * the variable. Nodes go into the engine with the given number, events go to the root, and both
 * sides have to spell the ids alike. The distance trigger and the centre compensation come from
 * templates shared with the 3D pieces, instantiated here for poses.
 */
#include "setup_builder/SetupPieces.h"

#include "math/Frame.h"
#include "math/Vector.h"
#include "setup_builder/internal/BuilderIds.h"
#include "setup_builder/internal/PieceParts.h"
#include "setup_builder/internal/TwinPieces.h"
#include "setup_model/ZXmlCondition.h"
#include "setup_model/ZXmlElement.h"
#include "setup_model/ZXmlEngine.h"
#include "setup_model/ZXmlEventMapping.h"
#include "setup_model/ZXmlFunctionCatalogue.h"
#include "setup_model/ZXmlInitialisation.h"
#include "setup_model/ZXmlValue.h"

namespace {

using twin_pieces::AddEvent;
using twin_pieces::k1D;
using twin_pieces::k6D;
using twin_pieces::kStandard;

// The counter "<name> Timer" with its CircularIncrement in a group of its
// own: rows 1-3 of a timer.
void AddCounter(ZXmlInitialisation* root, const std::string& name, uint32_t period, uint32_t engine)
{
    const std::string timer = name + " Timer";
    const std::string counter = name + " Timer Counter";
    // The variable names the increment as its source and the increment takes the variable as
    // operand, so each sample derives the next count from the previous one.
    ZXmlVariable variable(timer, counter, k1D, kStandard);
    root->AddVariable(engine, &variable, 0x40);

    ZXmlCircularIncrement increment(XFK_EVALUATION, counter);
    const ZXmlOperand operand(timer);
    increment.SetOperand(&operand);
    // A period of 0 is refused by the element with its own error (the
    // callers refuse it before they get here).
    (void)increment.SetModulus(period);
    // AddCounterEvents builds this group id again from the name, so a change of the suffix has to
    // be made in both places.
    ZXmlEvaluationGroup group(counter + " Group", "");
    (void)group.AddEvaluation(&increment);
    root->AddEvaluationGroup(engine, &group);
}

// Rows 4 and 5: the counter group starts on Ready and samples on each update.
void AddCounterEvents(ZXmlInitialisation* root, const std::string& source, const std::string& name)
{
    const std::string group = name + " Timer Counter Group";
    ZXmlTransitionEvent start("Initialised", "Ready");
    AddOutput(start, "Start", group);
    AddEvent(root, start);

    ZXmlUpdateEvent update(source);
    AddOutput(update, "Sample", group);
    AddEvent(root, update);
}

}  // namespace

void AddTimer(ZXmlInitialisation* root, std::string source, std::string name, uint32_t period, uint32_t engine,
              std::string message)
{
    AddCounter(root, name, period, engine);
    AddCounterEvents(root, source, name);

    // The 0 is the index of the value to test (written as Value index="0"), not a number to
    // compare with.
    const ZXmlValueCondition value(0);
    // The count runs from 0 to period - 1, so period 8 fires at 7 and period 1 at 0. A period of 0
    // would wrap to 4294967295 here.
    const ZXmlConstCondition last(static_cast<uint32_t>(period - 1));
    const ZXmlEqualCondition reached(&value, &last);
    ZXmlConditionEvent fire(name + " Timer", &reached);
    AddOutput(fire, message, name);
    AddEvent(root, fire);
}

void AddTimerWithEvents(ZXmlInitialisation* root, std::string source, std::string name, uint32_t count,
                        ZXmlConditionEvent* events, uint32_t period, uint32_t engine)
{
    AddCounter(root, name, period, engine);
    for (uint32_t i = 0; i < count; ++i) {
        // Overwrites any source the caller had set, in the caller's own array, which must hold at
        // least count elements.
        events[i].SetSource(name + " Timer");
        AddEvent(root, events[i]);
    }
    AddCounterEvents(root, source, name);
}

void Add6DDistanceTrigger(ZXmlInitialisation* root, std::string source, std::string name, double step,
                          const Vector& startPoint, uint32_t engine, std::string message)
{
    twin_pieces::AddDistanceTrigger<twin_pieces::Poses>(root, source, name, name, step, startPoint, engine, message);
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
    // The mask 0x14 makes a document with debug flag 0x04 or 0x10 carry a debug copy of the
    // result.
    root->AddVariable(engine, &variable, 0x14);
}

void AddWorkpieceTemperatureCompensation(ZXmlInitialisation* root, const std::string& position,
                                         const std::string& constantSource, const std::string& scaleFactor,
                                         const std::string& result, const Vector& centre, uint32_t engine)
{
    twin_pieces::AddCentreCompensation<twin_pieces::Poses>(root, position, constantSource, scaleFactor, result, centre,
                                                           engine);
}
