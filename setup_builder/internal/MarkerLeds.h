#pragma once
// The LEDs of a probe or bar registered onto its model: for marker n (from 1)
// the 3D variable "<prefix> Led n" read from its camera input and the
// constant "<prefix> Led n Model" with the marker's nominal position.
//
//   ZXmlOperandList positions, model;
//   AddMarkerLeds(root, "User Probe " + name, inputs, markers, {}, positions, model);
//   registration.SetOperands(&residual, &positions, &model);

#include <string>
#include <vector>

#include "math/VectorArray.h"
#include "setup_model/ZXmlRegister.h"

class ZXmlInitialisation;
class ZXmlOperandList;

// One marker per input (inputs.size() columns of `markers` read, which the
// caller checked); each model constant is clocked by `modelSource`, or by
// its LED's input when that is empty. The ids go onto `positions` and
// `model` in marker order.
void AddMarkerLeds(ZXmlInitialisation& root, const std::string& prefix, const std::vector<std::string>& inputs,
                   const VectorArray& markers, const std::string& modelSource, ZXmlOperandList& positions,
                   ZXmlOperandList& model);
// The constant `residualId` (the largest residual a pose may have, clocked
// by `residualSource`) and the registration `mapping` of `positions` onto
// `model` (`count` points, at least 3) that reads it. The registration is
// returned for the caller to set its tolerances and add to engine 0.
ZXmlRegisterPose MarkerRegistration(ZXmlInitialisation& root, const std::string& mapping,
                                    const std::string& residualId, double maxResidual,
                                    const std::string& residualSource, const ZXmlOperandList& positions,
                                    const ZXmlOperandList& model, uint32_t count);
