/*
 * Builds the set-up elements for fitting measured LEDs onto their model. AddMarkerLeds writes a
 * variable and a constant per marker and appends their ids to two operand lists at the same place,
 * so that entry n of one list belongs to entry n of the other. MarkerRegistration comes second: it
 * takes the filled lists, adds the residual limit to the root and returns the registration that
 * reads all three.
 */
#include "setup_builder/internal/MarkerLeds.h"

#include "core/Status.h"
#include "math/Vector.h"
#include "setup_builder/internal/SetupConstants.h"
#include "setup_model/ZXmlElement.h"
#include "setup_model/ZXmlEngine.h"
#include "setup_model/ZXmlInitialisation.h"
#include "setup_model/ZXmlOperand.h"
#include "setup_model/ZXmlValue.h"

void AddMarkerLeds(ZXmlInitialisation& root, const std::string& prefix, const std::vector<std::string>& inputs,
                   const VectorArray& markers, const std::string& modelSource, ZXmlOperandList& positions,
                   ZXmlOperandList& model)
{
    // With prefix "Bar" and two inputs the ids are "Bar Led 1", "Bar Led 1 Model", "Bar Led 2" and
    // "Bar Led 2 Model"; no inputs add nothing.
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::string led = prefix + " Led " + std::to_string(i + 1);
        const ZXmlVariable variable(led, inputs[i], k3D, XVT_STANDARD);
        root.AddVariable(0, &variable, 0x12);
        const std::string ledModel = led + " Model";
        // The column index counts from 0 while the ids count from 1: "Led 1" takes column 0.
        const ZXmlValue3D nominal(Vector(markers, static_cast<int>(i)), 0.0, 0);
        const ZXmlConstant constant(ledModel, modelSource.empty() ? inputs[i] : modelSource, &nominal);
        root.AddConstant(0, &constant);
        const ZXmlOperand ledOperand(led);
        positions.AddOperand(&ledOperand);
        const ZXmlOperand modelOperand(ledModel);
        model.AddOperand(&modelOperand);
    }
}

ZXmlRegisterPose MarkerRegistration(ZXmlInitialisation& root, const std::string& mapping,
                                    const std::string& residualId, double maxResidual,
                                    const std::string& residualSource, const ZXmlOperandList& positions,
                                    const ZXmlOperandList& model, uint32_t count)
{
    const ZXmlValue1D residualValue(maxResidual, 0.0, 0);
    const ZXmlConstant residualConstant(residualId, residualSource, &residualValue);
    root.AddConstant(0, &residualConstant);
    ZXmlRegisterPose registration(XFK_OPERATION, mapping);
    BestEffort(registration.SetNumberOfPoints(count));   // at least 3: the callers checked
    const ZXmlOperand residualOperand(residualId);
    registration.SetOperands(&residualOperand, &positions, &model);
    return registration;
}
