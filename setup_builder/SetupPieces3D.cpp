/*
 * Adds graphs on 3D positions to a set-up document: a delay timer that stops itself, and position
 * versions of the distance trigger and centre compensation templates. The timer joins a counting
 * variable, an increment and its evaluation group, then drives them with three events: the trigger
 * source starts the group, the clock source samples it, and reaching the last count stops it. Ids
 * derived from the target group's name link these nodes.
 */
#include "setup_builder/SetupPieces3D.h"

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
using twin_pieces::kStandard;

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
    AddOutput(started, "Start", counterGroup);

    ZXmlUpdateEvent clocked(clockSource);
    AddOutput(clocked, "Sample", counterGroup);

    const ZXmlValueCondition value(0);
    // Counting begins at 0, so 15 clock updates end at 14 and a count of 1 compares with 0.
    // Subtracting from a count of 0 would wrap round.
    const ZXmlConstCondition last(static_cast<uint32_t>(count - 1));
    const ZXmlEqualCondition reached(&value, &last);
    ZXmlConditionEvent fired(timer, &reached);
    // Stop makes the timer one-shot: without it the circular counter would go round and send the
    // message again after another count updates.
    AddOutput(fired, "Stop", counterGroup);
    AddOutput(fired, message, targetGroup);

    AddEvent(root, started);
    AddEvent(root, clocked);
    AddEvent(root, fired);
}

void DefineDistanceTrigger3D(ZXmlInitialisation* root, const std::string& position, const std::string& targetGroup,
                             double distance_mm, const Vector& startPoint, uint32_t engine,
                             const std::string& message)
{
    // The position is passed for two parameters and the target group separately, whereas the pose
    // variant gives one name for both roles.
    twin_pieces::AddDistanceTrigger<twin_pieces::Positions>(root, position, position, targetGroup, distance_mm,
                                                            startPoint, engine, message);
}

void DefineWorkpieceCenterCompensation3D(ZXmlInitialisation* root, const std::string& input,
                                         const std::string& constantSource, const std::string& scaleFactor,
                                         const std::string& output, const Vector& workpieceCenter, uint32_t engine)
{
    twin_pieces::AddCentreCompensation<twin_pieces::Positions>(root, input, constantSource, scaleFactor, output,
                                                               workpieceCenter, engine);
}
