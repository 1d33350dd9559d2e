/*
 * Appends correction steps to a set-up document as operations, constants and variables linked by
 * id. The jump correction is one transform. The temperature compensation is a chain: the position
 * is moved into the frame of the workpiece centre, scaled there, and moved back. Each operation's
 * output is published as a variable, whose id is the operand of the next step. One template builds
 * the chain for poses and for 3D positions, with the kind supplying the operation classes and the
 * value type.
 */
#include "setup_builder/PositionCorrections.h"

#include <memory>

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

using value_kinds::FrameAt;

// `position` scaled by `scaleFactor` about the workpiece `centre` into `result`.
template <class Kind>
void AddCentreCompensation(ZXmlInitialisation* root, const std::string& position, const std::string& constantSource,
                           const std::string& scaleFactor, const std::string& result, const Vector& centre,
                           uint32_t engine)
{
    // `position` enters the ids as an argument and not as the format, so a name such as "Tip %s"
    // survives unchanged. It is also the only part of the ids that varies: two calls with the same
    // position in one root would produce the same ids, even for different centres.
    const char* const p = position.c_str();
    const std::string centreId = BuilderId("%s Workpiece Center Point", p);
    const std::string toCentre = BuilderId("Transform %s To Workpiece Center Point", p);
    const std::string atCentre = BuilderId("%s At Workpiece Center Point", p);
    const std::string scale = BuilderId("Perform Temperature Compensation on %s At Workpiece Center Point", p);
    const std::string scaled = BuilderId("Temperature Compensated %s At Workpiece Center Point", p);
    // "Transfrom": the id as the service's set-ups have always named it.
    const std::string back = BuilderId("Transfrom %s Back From Workpiece Center Point", p);

    // The centre is a pose for both kinds: identity rotation, the centre as origin.
    // Made where the root keeps them: every image-mode LED has such a chain.
    const ZXmlValue6D centrePose(FrameAt(centre), 0.0, 0);
    root->AddConstant(engine, std::make_unique<ZXmlConstant>(centreId, constantSource, &centrePose));
    const ZXmlOperand centreOperand(centreId);

    auto inverse = std::make_unique<typename Kind::InverseTransform>(XFK_OPERATION, toCentre);
    const ZXmlOperand positionOperand(position);
    // The order of operands matters: first what is transformed, then the centre pose.
    inverse->SetOperands(&positionOperand, &centreOperand);
    BestEffort(root->AddOperation(engine, std::move(inverse)));
    // Intermediate values carry debug category 0x40, the final result 0x14, so a document's debug
    // flags can select them separately.
    root->AddVariable(engine, std::make_unique<ZXmlVariable>(atCentre, toCentre, Kind::kValueType, kStandard), 0x40);

    auto scaling = std::make_unique<typename Kind::Scale>(XFK_OPERATION, scale);
    const ZXmlOperand atCentreOperand(atCentre);
    const ZXmlOperand factorOperand(scaleFactor);
    // Scaling happens relative to the centre, which therefore stays fixed. Along one axis, with
    // centre 100, position 110 and factor 0.5, the offset 10 becomes 5 and the result is 105.
    scaling->SetOperands(&atCentreOperand, &factorOperand);
    BestEffort(root->AddOperation(engine, std::move(scaling)));
    root->AddVariable(engine, std::make_unique<ZXmlVariable>(scaled, scale, Kind::kValueType, kStandard), 0x40);

    auto transform = std::make_unique<typename Kind::Transform>(XFK_OPERATION, back);
    const ZXmlOperand scaledOperand(scaled);
    // Uses the same centre operand as the first step; any other pose would leave the result
    // displaced.
    transform->SetOperands(&scaledOperand, &centreOperand);
    BestEffort(root->AddOperation(engine, std::move(transform)));
    root->AddVariable(engine, std::make_unique<ZXmlVariable>(result, back, Kind::kValueType, kStandard), 0x14);
}

}  // namespace

void AddJumpTransform(ZXmlInitialisation* root, const std::string& position, const std::string& transformation,
                      const std::string& result, uint32_t engine)
{
    // Plain concatenation, so a percent sign in the position name is kept as it is.
    const std::string jump = "Jump " + position;
    ZXmlTransform6D transform(XFK_OPERATION, jump);
    const ZXmlOperand positionOperand(position);
    const ZXmlOperand transformationOperand(transformation);
    transform.SetOperands(&positionOperand, &transformationOperand);
    // The function returns nothing, so its caller gets no status if the operation cannot be added.
    BestEffort(root->AddOperation(engine, &transform));

    ZXmlVariable variable(result, jump, k6D, kStandard);
    // 0x14 combines the categories 0x10 and 0x04, the same as for the compensated result.
    root->AddVariable(engine, &variable, 0x14);
}

void AddWorkpieceTemperatureCompensation(ZXmlInitialisation* root, const std::string& position,
                                         const std::string& constantSource, const std::string& scaleFactor,
                                         const std::string& result, const Vector& centre, uint32_t engine)
{
    // A pose goes through the 6D operations, so its variables are 6D as well.
    AddCentreCompensation<value_kinds::Poses>(root, position, constantSource, scaleFactor, result, centre,
                                                           engine);
}

void DefineWorkpieceCenterCompensation3D(ZXmlInitialisation* root, const std::string& input,
                                         const std::string& constantSource, const std::string& scaleFactor,
                                         const std::string& output, const Vector& workpieceCenter, uint32_t engine)
{
    // Only the position is 3D here; the centre constant is still a 6D pose.
    AddCentreCompensation<value_kinds::Positions>(root, input, constantSource, scaleFactor, output,
                                                               workpieceCenter, engine);
}
