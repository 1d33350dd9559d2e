/*
 * Writes two groups of set-up elements, each as one template over a kind, Poses or Positions, that
 * supplies the element classes. The elements find each other only by id: an evaluation or
 * operation names its operands, and a variable names the element that produces it, so an id must
 * be spelled alike in every place. AddDistanceTrigger is a loop driven by events, in which a kept
 * start point is measured against, then replaced when the step is reached. AddCentreCompensation
 * is a straight chain of three operations, each reading the variable of the one before.
 */
#pragma once
// The distance trigger and the workpiece-centre compensation exist for poses
// (6D) and for positions (3D); the two differ only in their element classes,
// the value type and the "6D"/"3D" in the trigger's ids. One template each
// serves both (SetupPieces.cpp, SetupPieces3D.cpp).

#include <cstdint>
#include <string>

#include "math/Frame.h"
#include "math/Vector.h"
#include "setup_builder/internal/BuilderIds.h"
#include "setup_builder/internal/PieceParts.h"
#include "setup_model/ZXmlAction.h"
#include "setup_model/ZXmlCondition.h"
#include "setup_model/ZXmlElement.h"
#include "setup_model/ZXmlEngine.h"
#include "setup_model/ZXmlEventMapping.h"
#include "setup_model/ZXmlFunctionCatalogue.h"
#include "setup_model/ZXmlInitialisation.h"
#include "setup_model/ZXmlValue.h"

namespace twin_pieces {

// The same numbers as the value types in SetupConstants.h, repeated inside this namespace.
enum : uint32_t { k1D = 1, k3D = 2, k6D = 3 };
enum : uint32_t { kStandard = 0, kHoldsValues = 1 };

// The pose with identity rotation whose origin is the point.
inline Frame FrameAt(const Vector& origin)
{
    Frame frame;
    // Vector 3 of a frame is its origin; the rotation stays as the default constructor left it.
    frame.SetVector(3, origin);
    return frame;
}

// The 6D kind. The templates below rely on every kind having these five aliases, a value type, a
// name for the ids and a Start that turns a point into a value of the kind.
struct Poses {
    using Copy = ZXmlCopy6D;
    using Distance = ZXmlDistance6D;
    using InverseTransform = ZXmlInverseTransform6D;
    using Scale = ZXmlScale6D;
    using Transform = ZXmlTransform6D;
    static constexpr uint32_t kValueType = k6D;
    static constexpr const char* kName = "6D";
    static ZXmlValue6D Start(const Vector& point) { return ZXmlValue6D(FrameAt(point), 0.0, 0); }
};

// The 3D kind. Its Start uses the point directly, where Poses first has to put it into a frame.
struct Positions {
    using Copy = ZXmlCopy3D;
    using Distance = ZXmlDistance3D;
    using InverseTransform = ZXmlInverseTransform3D;
    using Scale = ZXmlScale3D;
    using Transform = ZXmlTransform3D;
    static constexpr uint32_t kValueType = k3D;
    static constexpr const char* kName = "3D";
    static ZXmlValue3D Start(const Vector& point) { return ZXmlValue3D(point, 0.0, 0); }
};

// Passes the event by address, so the caller's object stays the caller's own.
inline void AddEvent(ZXmlInitialisation* root, const ZXmlEvent& event)
{
    root->GetEventMapping()->AddEvent(&event);
}

// Sends `message` to `target` each time `source` has moved `step` or more
// from the value kept at the last firing; ids are made from `name`.
template <class Kind>
void AddDistanceTrigger(ZXmlInitialisation* root, const std::string& source, const std::string& name,
                        const std::string& target, double step, const Vector& startPoint, uint32_t engine,
                        const std::string& message)
{
    // Points into `name`, which has to stay unchanged while the ids are made.
    const char* const n = name.c_str();
    const char* const d = Kind::kName;
    const std::string save = BuilderId("Save %s Position As Start Position For %s Distance Trigger", n, d);
    // The group's id is spelled "Poisition": the service's set-ups have it so.
    const std::string saveGroup =
        BuilderId("Save %s Poisition As Start Position For %s Distance Trigger Group", n, d);
    // Here the kind comes before the name: "6D Distance Trigger P1 Start Point" for poses and the
    // name "P1". The ids around it take the name first.
    const std::string startId = BuilderId("%s Distance Trigger %s Start Point", d, n);
    const std::string find = BuilderId("Find %s Distance From Start Point For %s Distance Trigger", n, d);
    const std::string findGroup = find + " Group";
    const std::string distance = BuilderId("%s Distance For %s Distance Trigger", n, d);

    // The save half: a copy of the source, in a group of its own so that events can start, sample
    // and stop it apart from the distance measurement.
    typename Kind::Copy copy(XFK_EVALUATION, save);
    const ZXmlOperand sourceOperand(source);
    copy.SetOperand(&sourceOperand);
    ZXmlEvaluationGroup saveEvaluation(saveGroup, "");
    (void)saveEvaluation.AddEvaluation(&copy);
    root->AddEvaluationGroup(engine, &saveEvaluation);

    // The kept start point. It begins as `startPoint` and is then fed by the copy above, so it
    // needs the kind that holds values written into it.
    ZXmlVariable start(startId, save, Kind::kValueType, kHoldsValues);
    const auto startValue = Kind::Start(startPoint);
    (void)start.AddValue(&startValue);
    root->AddVariable(engine, &start, 0x40);

    // The find half: the distance between the source and the kept start point, which comes out as
    // a single number whatever the kind.
    typename Kind::Distance measure(XFK_EVALUATION, find);
    const ZXmlOperand startOperand(startId);
    measure.SetOperands(&sourceOperand, &startOperand);
    ZXmlEvaluationGroup findEvaluation(findGroup, "");
    (void)findEvaluation.AddEvaluation(&measure);
    root->AddEvaluationGroup(engine, &findEvaluation);

    const ZXmlVariable distanceVariable(distance, find, k1D, kStandard);
    root->AddVariable(engine, &distanceVariable, 0x10);

    // Both actions go into two events each: the start into `ready` and `moved`, the sample into
    // `sampled` and `moved`.
    const ZXmlOutputAction startSave("Start", saveGroup);
    const ZXmlOutputAction sampleSave("Sample", saveGroup);

    // Once the service is ready both groups start, so the first valid source value can take the
    // place of `startPoint`.
    ZXmlTransitionEvent ready("Initialised", "Ready");
    ready.AddAction(&startSave);
    AddOutput(ready, "Start", findGroup);
    AddEvent(root, ready);

    // A new start point stops the save group. This keeps the point fixed between firings, because
    // `sampled` below sends Sample to that group with every valid value.
    ZXmlUpdateEvent saved(startId);
    AddOutput(saved, "Stop", saveGroup);
    AddEvent(root, saved);

    // Greater(1, status): only values with a status below 1 count.
    const ZXmlConstCondition one(static_cast<int32_t>(1));
    const ZXmlStatusCondition status(0);
    const ZXmlGreaterCondition valid(&one, &status);
    ZXmlConditionEvent sampled(source, &valid);
    // The distance is sampled before the save, so that it is asked for against the old start point
    // and not against one just overwritten.
    AddOutput(sampled, "Sample", findGroup);
    sampled.AddAction(&sampleSave);
    AddEvent(root, sampled);

    // Greater or equal, put together from two conditions: with a step of 5, a distance of 4.9 does
    // nothing while 5.0 and 5.1 fire.
    const ZXmlValueCondition value(0);
    const ZXmlConstCondition limit(step);
    const ZXmlGreaterCondition beyond(&value, &limit);
    const ZXmlEqualCondition at(&value, &limit);
    const ZXmlOrCondition reached(&beyond, &at);
    ZXmlConditionEvent moved(distance, &reached);
    // The save group was stopped after the last save, so it has to be started again before the
    // sample that keeps the current value as the new start point. With a step of 5 along a line
    // from 0, firing at 5 makes 10 the next place to fire.
    moved.AddAction(&startSave);
    moved.AddAction(&sampleSave);
    AddOutput(moved, message, target);
    AddEvent(root, moved);
}

// `position` scaled by `scaleFactor` about the workpiece `centre` into `result`.
template <class Kind>
void AddCentreCompensation(ZXmlInitialisation* root, const std::string& position, const std::string& constantSource,
                           const std::string& scaleFactor, const std::string& result, const Vector& centre,
                           uint32_t engine)
{
    // Along one axis, with the centre at 100, a position of 300 and a factor of 1.01: relative to
    // the centre it is 200, scaled 202, and moved back 302. A position at the centre itself stays
    // where it is.
    const char* const p = position.c_str();
    const std::string centreId = BuilderId("%s Workpiece Center Point", p);
    const std::string toCentre = BuilderId("Transform %s To Workpiece Center Point", p);
    const std::string atCentre = BuilderId("%s At Workpiece Center Point", p);
    const std::string scale = BuilderId("Perform Temperature Compensation on %s At Workpiece Center Point", p);
    const std::string scaled = BuilderId("Temperature Compensated %s At Workpiece Center Point", p);
    // "Transfrom": the id as the service's set-ups have always named it.
    const std::string back = BuilderId("Transfrom %s Back From Workpiece Center Point", p);

    // The centre is a pose for both kinds: identity rotation, the centre as origin.
    const ZXmlValue6D centrePose(FrameAt(centre), 0.0, 0);
    // One constant serves both the way to the centre and the way back; different centres would
    // shift the result.
    const ZXmlConstant centreConstant(centreId, constantSource, &centrePose);
    root->AddConstant(engine, &centreConstant);
    const ZXmlOperand centreOperand(centreId);

    typename Kind::InverseTransform inverse(XFK_OPERATION, toCentre);
    const ZXmlOperand positionOperand(position);
    inverse.SetOperands(&positionOperand, &centreOperand);
    (void)root->AddOperation(engine, &inverse);
    const ZXmlVariable atCentreVariable(atCentre, toCentre, Kind::kValueType, kStandard);
    root->AddVariable(engine, &atCentreVariable, 0x40);

    // Scaling happens while the centre is the origin; scaling `position` directly would move it
    // away from the set-up's origin instead.
    typename Kind::Scale scaling(XFK_OPERATION, scale);
    const ZXmlOperand atCentreOperand(atCentre);
    const ZXmlOperand factorOperand(scaleFactor);
    scaling.SetOperands(&atCentreOperand, &factorOperand);
    (void)root->AddOperation(engine, &scaling);
    const ZXmlVariable scaledVariable(scaled, scale, Kind::kValueType, kStandard);
    root->AddVariable(engine, &scaledVariable, 0x40);

    typename Kind::Transform transform(XFK_OPERATION, back);
    const ZXmlOperand scaledOperand(scaled);
    transform.SetOperands(&scaledOperand, &centreOperand);
    (void)root->AddOperation(engine, &transform);
    // Only this variable carries the caller's id; the two before it are intermediate values with
    // ids made from `position`.
    const ZXmlVariable resultVariable(result, back, Kind::kValueType, kStandard);
    root->AddVariable(engine, &resultVariable, 0x14);
}

}  // namespace twin_pieces
