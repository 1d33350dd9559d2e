// The workpiece scale factor of a camera, "Camera %s Workpiece Scale Factor",
// which the probe and image-mode chains apply to their positions: a constant
// 1.0, a constant from the entered workpiece temperature, or an estimate of
// the fixture's temperature from how well the expanded reference model fits
// the measured reference.

#include <cstdint>
#include <string>

#include "core/Status.h"
#include "setup_builder/ZVornXmlBuilder.h"
#include "setup_builder/internal/BuilderIds.h"
#include "setup_builder/internal/SetupConstants.h"
#include "setup_model/ZXmlAction.h"
#include "setup_model/ZXmlElement.h"
#include "setup_model/ZXmlEngine.h"
#include "setup_model/ZXmlEventMapping.h"
#include "setup_model/ZXmlFunctionCatalogue.h"
#include "setup_model/ZXmlInitialisation.h"
#include "setup_model/ZXmlOperand.h"
#include "setup_model/ZXmlRegister.h"
#include "setup_model/ZXmlValue.h"

namespace {

// The scale factor of the fixed mode. The temperatures are single precision
// in the settings and their difference has always been taken in single
// precision; the peers compare set-ups written so.
double FixedScaleFactor(const ZTemperatureSettings& settings)
{
    const float difference = settings.GetWorkpieceTemperature() - settings.GetWorkpieceReferenceTemperature();
    return 1.0 + static_cast<double>(settings.GetWorkpieceExpansionCoeff()) * static_cast<double>(difference);
}

void AddConstant1D(ZXmlInitialisation& root, const std::string& id, const std::string& source, double number)
{
    const ZXmlValue1D value(number, 0.0, 0);
    const ZXmlConstant constant(id, source, &value);
    root.AddConstant(0, &constant);
}

void AddVariable1D(ZXmlInitialisation& root, const std::string& id, const std::string& source, uint32_t debugMask)
{
    const ZXmlVariable variable(id, source, k1D, kStandard);
    root.AddVariable(0, &variable, debugMask);
}

// Operations are made with the operation kind, which the engine never refuses.
void AddOperation(ZXmlInitialisation& root, const ZXmlFunction& operation)
{
    BestEffort(root.AddOperation(0, &operation));
}

void AddSubtraction(ZXmlInitialisation& root, const std::string& id, const std::string& first,
                    const std::string& second)
{
    ZXmlSubtract1D subtract(XFK_OPERATION, id);
    const ZXmlOperand firstOperand(first);
    const ZXmlOperand secondOperand(second);
    subtract.SetOperands(&firstOperand, &secondOperand);
    AddOperation(root, subtract);
}

void AddMultiplication(ZXmlInitialisation& root, const std::string& id, const std::string& first,
                       const std::string& second)
{
    ZXmlMultiply multiply(XFK_OPERATION, id);
    const ZXmlOperand firstOperand(first);
    const ZXmlOperand secondOperand(second);
    multiply.SetOperands(&firstOperand, &secondOperand);
    AddOperation(root, multiply);
}

void AddSum(ZXmlInitialisation& root, const std::string& id, const std::string& first, const std::string& second)
{
    ZXmlAdd1D add(XFK_OPERATION, id);
    BestEffort(add.SetNumberOfOperands(2));   // never refused: 2 is a valid count
    ZXmlOperandList summands;
    const ZXmlOperand firstOperand(first);
    const ZXmlOperand secondOperand(second);
    summands.AddOperand(&firstOperand);
    summands.AddOperand(&secondOperand);
    add.SetOperands(&summands);
    AddOperation(root, add);
}

}  // namespace

int ZVornXmlBuilder::DefineTemperatureCompensation(std::string cameraSerial,
                                                    const ZTemperatureSettings& temperatureSettings)
{
    ZTemperatureSettings settings;
    settings.Copy(temperatureSettings);
    if (m_temperatureCompensationCameras.count(cameraSerial) != 0) return 0;

    const char* const serial = cameraSerial.c_str();
    const std::string factorId = BuilderId("Camera %s Workpiece Scale Factor", serial);
    if (!settings.GetWorkpieceCompensation()) {
        AddConstant1D(*m_pInitialisation, factorId, "time-in", 1.0);
    } else if (!settings.GetWorkpieceEstimateFromDynRef()) {
        AddConstant1D(*m_pInitialisation, factorId, BuilderId("Led %d in", 1), FixedScaleFactor(settings));
    } else {
        int32_t firstLed = 0;
        if (const int result = CheckTemperatureEstimate(cameraSerial, firstLed); result != 0) return result;
        DefineTemperatureEstimate(cameraSerial, settings, firstLed);
    }
    m_temperatureCompensationCameras.insert(cameraSerial);
    return 0;
}

int ZVornXmlBuilder::CheckTemperatureEstimate(const std::string& cameraSerial, int32_t& firstLed) const
{
    // Neither an identity reference nor one defined without a model can be
    // fitted; an empty LED list leaves no input to clock the constants by.
    const auto model = m_dynamicReferenceModels.find(cameraSerial);
    if (m_dynamicReferenceCameras.count(cameraSerial) == 0 || model == m_dynamicReferenceModels.end() ||
        model->second.ledNumbers.empty()) {
        return Fail(ZVORNXMLBUILDER_DEFINETEMPERATURECOMPENSATION_NOVALIDDYNAMICREFERENCE);
    }

    // The residual chains name the measured positions 1 to the model's count
    // (a fourth of it for Perivo probes, three LEDs and a tip each); the
    // reference made a measured position per LED, so a model of another
    // count would leave the chain reading positions that do not exist.
    const auto perivo = m_perivoReferenceCameras.find(cameraSerial);
    const bool isPerivo = perivo != m_perivoReferenceCameras.end() && perivo->second;
    const int modelCount = model->second.nominalPositions.GetCount();
    const size_t ledCount = model->second.ledNumbers.size();
    const bool fits = isPerivo ? modelCount % 4 == 0 : static_cast<size_t>(modelCount) == ledCount;
    if (!fits) {
        return Fail(ZVORNXMLBUILDER_DEFINETEMPERATURECOMPENSATION_MODELDOESNOTFITLEDS,
                    ParameterItem("&cameraSerial", cameraSerial) + "," +
                        ParameterItem("&numberOfModelPoints", std::to_string(modelCount)) + "," +
                        ParameterItem("&numberOfLeds", std::to_string(ledCount)));
    }
    // A registration residual needs three positions; with fewer the element
    // would refuse its count and the chain compare residuals of nothing.
    const int positions = isPerivo ? modelCount / 4 : modelCount;
    if (positions < 3) {
        return Fail(ZVORNXMLBUILDER_DEFINETEMPERATURECOMPENSATION_NOTENOUGHREFERENCEPOSITIONS,
                    ParameterItem("&cameraSerial", cameraSerial) + "," +
                        ParameterItem("&numberOfPositions", std::to_string(positions)));
    }
    firstLed = model->second.ledNumbers.front();
    return 0;
}

void ZVornXmlBuilder::DefineTemperatureEstimate(const std::string& cameraSerial, const ZTemperatureSettings& settings,
                                                int32_t firstLed)
{
    ZXmlInitialisation& root = *m_pInitialisation;
    const char* const serial = cameraSerial.c_str();

    const std::string calibration = BuilderId("Camera %s Calibration Temperature", serial);
    const std::string coefficient = BuilderId("Camera %s Fixture Expansion Coefficient", serial);
    const std::string fixtureOne =
        BuilderId("Camera %s Fixture Expansion Coefficient To Fixture Scale Factor Constant", serial);
    const std::string deltaT = BuilderId("Camera %s Delta T", serial);
    const std::string current = BuilderId("Camera %s Current Temperature", serial);
    const std::string startGroup = BuilderId("Camera %s Create Thermometer Start Temperature Group", serial);
    const std::string createStart = BuilderId("Camera %s Create Thermometer Start Temperature", serial);
    const std::string start = BuilderId("Camera %s Start Temperature", serial);
    const std::string decrease = BuilderId("Camera %s Decrease Temperature", serial);
    const std::string decreased = BuilderId("Camera %s Decreased Temperature", serial);
    const std::string increase = BuilderId("Camera %s Increase Temperature", serial);
    const std::string increased = BuilderId("Camera %s Increased Temperature", serial);
    const std::string avoidInvalid = BuilderId("Camera %s Avoid Invalid Temperature", serial);
    const std::string findOptimal = BuilderId("Camera %s Find Optimal Temperature", serial);
    const std::string optimal = BuilderId("Camera %s Optimal Temperature", serial);
    const std::string copyOptimal = BuilderId("Camera %s Copy Optimal Temperature To Current Temperature", serial);
    const std::string findDeviation = BuilderId("Camera %s Find Temperature Deviation", serial);
    const std::string deviation = BuilderId("Camera %s Temperature Deviation", serial);
    const std::string findExpansion = BuilderId("Camera %s Find Workpiece Expansion", serial);
    const std::string expansion = BuilderId("Camera %s Workpiece Expansion", serial);
    const std::string workpieceOne =
        BuilderId("Camera %s Workpiece Expansion To Workpiece Scale Factor Constant", serial);
    const std::string findFactor = BuilderId("Camera %s Find Workpiece Scale Factor", serial);
    const std::string factor = BuilderId("Camera %s Workpiece Scale Factor", serial);

    const std::string ledInput = BuilderId("Led %d in", firstLed);
    AddConstant1D(root, calibration, ledInput, settings.GetWorkpieceReferenceTemperature());
    AddConstant1D(root, coefficient, ledInput, settings.GetWorkpieceExpansionCoeff());
    AddConstant1D(root, fixtureOne, ledInput, 1.0);
    AddConstant1D(root, deltaT, ledInput, settings.GetWorkpieceEstimateFromDynRefdT());

    // The estimate starts at the entered temperature and then follows the
    // optimum of each search.
    ZXmlVariable currentVariable(current, copyOptimal, k1D, kHoldsValues);
    const ZXmlValue1D startValue(settings.GetWorkpieceTemperature(), 0.0, 0);
    BestEffort(currentVariable.AddValue(&startValue));   // never refused: a 1D value for a variable of values
    root.AddVariable(0, &currentVariable, 0x42);

    ZXmlCopy1D copyCurrent(XFK_EVALUATION, createStart);
    const ZXmlOperand currentOperand(current);
    copyCurrent.SetOperand(&currentOperand);
    ZXmlEvaluationGroup group(startGroup, "");
    BestEffort(group.AddEvaluation(&copyCurrent));   // never refused: an evaluation
    root.AddEvaluationGroup(0, &group);
    AddVariable1D(root, start, createStart, 0x10);

    AddSubtraction(root, decrease, start, deltaT);
    AddVariable1D(root, decreased, decrease, 0x10);
    AddSum(root, increase, start, deltaT);
    AddVariable1D(root, increased, increase, 0x10);

    for (const std::string* candidate : {&start, &decreased, &increased}) {
        DefineTemperatureResidual(cameraSerial, *candidate, calibration, coefficient, fixtureOne);
    }

    // The switch passes on the value whose select input is the smallest; the
    // fourth pair keeps the start temperature when no residual is below a
    // million.
    AddConstant1D(root, avoidInvalid, createStart, 1000000.0);
    ZXmlSwitch1D select(XFK_OPERATION, findOptimal);
    BestEffort(select.SetNumberOfInputs(4));   // never refused: 4 inputs
    BestEffort(select.SetSwitchType(0));       // never refused: type 0
    ZXmlOperandList residuals;
    ZXmlOperandList candidates;
    for (const std::string* candidate : {&start, &decreased, &increased}) {
        const ZXmlOperand residual(*candidate + " Residual Error");
        residuals.AddOperand(&residual);
        const ZXmlOperand value(*candidate);
        candidates.AddOperand(&value);
    }
    const ZXmlOperand avoidOperand(avoidInvalid);
    residuals.AddOperand(&avoidOperand);
    const ZXmlOperand startOperand(start);
    candidates.AddOperand(&startOperand);
    select.SetOperands(&residuals, &candidates);
    AddOperation(root, select);
    AddVariable1D(root, optimal, findOptimal, 0x10);

    ZXmlCopy1D copyBack(XFK_OPERATION, copyOptimal);
    const ZXmlOperand optimalOperand(optimal);
    copyBack.SetOperand(&optimalOperand);
    AddOperation(root, copyBack);

    AddSubtraction(root, findDeviation, optimal, calibration);
    AddVariable1D(root, deviation, findDeviation, 0x20);
    AddMultiplication(root, findExpansion, deviation, coefficient);
    AddVariable1D(root, expansion, findExpansion, 0x40);
    AddConstant1D(root, workpieceOne, findExpansion, 1.0);
    AddSum(root, findFactor, expansion, workpieceOne);
    AddVariable1D(root, factor, findFactor, 0x11);

    // Ready starts and samples the group once; each new current temperature
    // samples it again, so every search starts from the last optimum.
    ZXmlTransitionEvent ready("Initialised", "Ready");
    const ZXmlOutputAction startAction("Start", startGroup);
    const ZXmlOutputAction sampleAction("Sample", startGroup);
    ready.AddAction(&startAction);
    ready.AddAction(&sampleAction);
    root.GetEventMapping()->AddEvent(&ready);
    ZXmlUpdateEvent updated(current);
    updated.AddAction(&sampleAction);
    root.GetEventMapping()->AddEvent(&updated);
}

void ZVornXmlBuilder::DefineTemperatureResidual(std::string cameraSerial, std::string temperature,
                                                std::string calibrationTemperature, std::string expansionCoefficient,
                                                std::string scaleFactorConstant)
{
    ZXmlInitialisation& root = *m_pInitialisation;
    // A camera without a record counts as a reference of points with an
    // empty model; the records keep the entries the lookups made.
    const bool isPerivo = m_perivoReferenceCameras.try_emplace(cameraSerial, false).first->second;
    const DynamicReferenceModel& model = m_dynamicReferenceModels.try_emplace(cameraSerial).first->second;
    const int modelCount = model.nominalPositions.GetCount();
    const int positions = isPerivo ? modelCount / 4 : modelCount;
    const char* const serial = cameraSerial.c_str();
    const char* const name = temperature.c_str();

    const std::string findDeviation = BuilderId("Find %s Temperature Deviation", name);
    const std::string deviation = BuilderId("%s Temperature Deviation", name);
    const std::string findExpansion = BuilderId("Find %s Temperature Expansion", name);
    const std::string expansion = BuilderId("%s Temperature Expansion", name);
    const std::string findFactor = BuilderId("Find %s Temperature Scale Factor", name);
    const std::string factor = BuilderId("%s Temperature Scale Factor", name);
    const std::string findResidual = BuilderId("Find Residual Error For %s", name);

    AddSubtraction(root, findDeviation, temperature, calibrationTemperature);
    AddVariable1D(root, deviation, findDeviation, 0x18);
    AddMultiplication(root, findExpansion, deviation, expansionCoefficient);
    AddVariable1D(root, expansion, findExpansion, 0x40);
    AddSum(root, findFactor, expansion, scaleFactorConstant);
    AddVariable1D(root, factor, findFactor, 0x20);

    const ZXmlOperand factorOperand(factor);
    ZXmlOperandList measured;
    ZXmlOperandList scaledModel;
    for (int i = 1; i <= positions; ++i) {
        const std::string position = isPerivo ? BuilderId("Perivo Reference Camera %s Position %d", serial, i)
                                              : BuilderId("Dynamic Reference Camera %s Position %d", serial, i);
        const std::string scale = BuilderId("Scale Reference %d Model For %s", i, name);
        const std::string scaled = BuilderId("Scaled Reference %d Model For %s", i, name);

        ZXmlScale3D scaleModel(XFK_OPERATION, scale);
        const ZXmlOperand modelOperand(position + " Model");
        scaleModel.SetOperands(&modelOperand, &factorOperand);
        AddOperation(root, scaleModel);
        const ZXmlVariable scaledVariable(scaled, scale, k3D, kStandard);
        root.AddVariable(0, &scaledVariable, 0x20);

        const ZXmlOperand positionOperand(position);
        measured.AddOperand(&positionOperand);
        const ZXmlOperand scaledOperand(scaled);
        scaledModel.AddOperand(&scaledOperand);
    }

    ZXmlRegistrationResidual residual(XFK_OPERATION, findResidual);
    // Fewer than three positions are refused here and the count stays 3;
    // DefineTemperatureCompensation refuses such a reference before.
    BestEffort(residual.SetNumberOfPoints(static_cast<uint32_t>(positions)));
    residual.SetOperands(&measured, &scaledModel);
    AddOperation(root, residual);
    AddVariable1D(root, BuilderId("%s Residual Error", name), findResidual, 0x14);
}
