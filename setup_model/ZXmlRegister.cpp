/*
 * Keeps the settings of the fit functions as a flat list of numbered parameters: constructors
 * append defaults in index order, and setters later overwrite them by fixed index. A value with a
 * range goes to SetCheckedParameter together with a refusal flag, an error code and a detail text,
 * and the int that comes back is handed to the caller. Operands are fetched by position, with a
 * separate error code for each. Index and position carry the meaning, so a default inserted or
 * moved in a constructor shifts the later ones away from their setters and getters.
 */
#include "setup_model/ZXmlRegister.h"

#include <initializer_list>

#include "core/ZErrorReport.h"
#include "setup_model/internal/XmlText.h"

namespace {

// List order becomes index order: on a function without parameters {3, 0.00001, 4} fills 0, 1 and
// 2. A further call continues behind what is already there, which derived constructors and
// AddPointParameters rely on.
void AddParameters(ZXmlFunction& function, std::initializer_list<double> values)
{
    for (double value : values) function.AddParameter(value);
}

// Detail text for a refused count; 2 gives &numberOfPoints="2", quotes included.
std::string CountParameters(uint32_t count)
{
    return "&numberOfPoints=\"" + std::to_string(count) + "\"";
}

std::string ValueParameters(double value)
{
    // The number is appended in place, so the key and opening quote must stand in the text first
    // and the closing quote comes last.
    std::string text = "&value=\"";
    setup_text::AppendGeneral(text, value);
    return text + "\"";
}

// Both 0 and 1 count as outside, and so does NaN: its comparisons are false and the negation turns
// that into true. Written as value <= 0 || value >= 1, the test would let NaN through.
bool OutsideOpenUnit(double value)
{
    return !(value > 0 && value < 1);
}

// Writes each output whose index exists; true when the last one did.
bool ReadParameters(const ZXmlFunction& function, uint32_t first, std::initializer_list<double*> outputs)
{
    // Overwritten on each round, so the result speaks for the highest index alone. As parameters
    // are numbered without gaps, the last one being there means the ones before it are too. An
    // empty list gives false.
    bool last = false;
    uint32_t index = first;
    for (double* output : outputs) last = function.GetParameter(index++, *output);
    return last;
}

// Values land at first, first + 1 and so on: four values from 14 fill 14 to 17. The order of the
// list at the call is therefore the parameter layout.
void WriteParameters(ZXmlFunction& function, uint32_t first, std::initializer_list<double> values)
{
    uint32_t index = first;
    for (double value : values) function.SetParameter(index++, value);
}

}  // namespace

ZXmlRegister::ZXmlRegister(std::string functionName, int32_t kind, std::string id)
    : ZXmlFunction(std::move(functionName), kind, std::move(id), "")
{
    // The order must match the indexes used by the setters below, from SetNumberOfPoints at 0 to
    // SetParameter5 at 5.
    AddParameters(*this, {3, 0.00001, 4, 5, 100, 100});
}

int ZXmlRegister::SetNumberOfPoints(uint32_t count)
{
    // 3 is the smallest count accepted, and the detail text stays empty for it; a refused 2
    // carries its own value in the text.
    return SetCheckedParameter(0, count, count < 3, ZXMLREGISTER_SETNUMBEROFPOINTS_NOTENOUGHPOINTS,
                               count < 3 ? CountParameters(count) : std::string());
}

int ZXmlRegister::SetRankTolerance(double tolerance)
{
    // Negating the comparison is what catches NaN; tolerance <= 0 would be false for it. Zero is
    // refused along with negative values.
    return SetCheckedParameter(1, tolerance, !(tolerance > 0), ZXMLREGISTER_SETRANKTOLERANCE_NEGATIVE);
}

int ZXmlRegister::SetConditionTolerance(double tolerance)
{
    // Exactly 1 is refused too, although the code's name speaks of smaller than one.
    return SetCheckedParameter(2, tolerance, !(tolerance > 1), ZXMLREGISTER_SETCONDITIONTOLERANCE_SMALLERTHANONE);
}

int ZXmlRegister::SetDiameterTolerance(double tolerance)
{
    return SetCheckedParameter(3, tolerance, false, 0);
}

int ZXmlRegister::SetParameter4(int32_t value)
{
    // No range applies, hence the flag false and the code 0. The integer travels as a double,
    // which holds any 32-bit value exactly.
    return SetCheckedParameter(4, value, false, 0);
}

int ZXmlRegister::SetParameter5(int32_t value)
{
    return SetCheckedParameter(5, value, false, 0);
}

int ZXmlRegister::GetOperands(ZXmlOperand*& residualTolerance, ZXmlOperandList*& positions,
                              ZXmlOperandList*& model) const
{
    // The first operand that fails decides the result, and the later ones are then not fetched.
    // Callers must see 0 before using any of the three pointers.
    if (const int result = FetchOperand(0, ZXMLREGISTER_GETOPERANDS_NORESIDUALTOLERANCE, residualTolerance);
        result != 0) {
        return result;
    }
    if (const int result = FetchOperand(1, ZXMLREGISTER_GETOPERANDS_NOPOSITIONS, positions); result != 0) return result;
    return FetchOperand(2, ZXMLREGISTER_GETOPERANDS_NOMODEL, model);
}

ZXmlRegistrationResidual::ZXmlRegistrationResidual(int32_t kind, std::string id)
    : ZXmlFunction("RegistrationResidualFiltered", kind, std::move(id), "")
{
    // The default 0.1 at index 3 lies inside the open range that SetdiameterTolerance enforces.
    AddParameters(*this, {3, 0.00001, 4, 0.1, 100, 100});
}

int ZXmlRegistrationResidual::SetNumberOfPoints(uint32_t count)
{
    return SetCheckedParameter(0, count, count < 3, ZXMLREGISTRATIONRESIDUAL_SETNUMBEROFPOINTS_NOTENOUGHPOINTS,
                               count < 3 ? CountParameters(count) : std::string());
}

int ZXmlRegistrationResidual::SetRankTolerance(double tolerance)
{
    return SetCheckedParameter(1, tolerance, !(tolerance > 0), ZXMLREGISTRATIONRESIDUAL_SETRANKTOLERANCE_NEGATIVE);
}

int ZXmlRegistrationResidual::SetconditionTolerance(double tolerance)
{
    return SetCheckedParameter(2, tolerance, !(tolerance > 1),
                               ZXMLREGISTRATIONRESIDUAL_SETCONDITIONTOLERANCE_SMALLERTHANONE);
}

int ZXmlRegistrationResidual::SetdiameterTolerance(double tolerance)
{
    // Evaluated once because it decides both the refusal and whether a detail text is built: 0.5
    // passes with an empty text, 1 is refused with its value in it.
    const bool refused = OutsideOpenUnit(tolerance);
    return SetCheckedParameter(3, tolerance, refused, ZXMLREGISTRATIONRESIDUAL_SETDIAMETERTOLERANCE_VALUENOTWITHINBOUNDS,
                               refused ? ValueParameters(tolerance) : std::string());
}

int ZXmlRegistrationResidual::SetParameter4(int32_t value)
{
    return SetCheckedParameter(4, value, false, 0);
}

int ZXmlRegistrationResidual::SetParameter5(int32_t value)
{
    return SetCheckedParameter(5, value, false, 0);
}

int ZXmlRegistrationResidual::GetOperands(ZXmlOperandList*& positions, ZXmlOperandList*& model) const
{
    // This function has no residual operand, so the positions are at 0 and the model at 1, one
    // lower than in the other two GetOperands.
    if (const int result = FetchOperand(0, ZXMLREGISTRATIONRESIDUAL_GETOPERANDS_NOPOSITIONS, positions); result != 0) {
        return result;
    }
    return FetchOperand(1, ZXMLREGISTRATIONRESIDUAL_GETOPERANDS_NOMODEL, model);
}

ZXmlFindProbePoseBase::ZXmlFindProbePoseBase(std::string functionName, int32_t kind, std::string id)
    : ZXmlFunction(std::move(functionName), kind, std::move(id), "")
{
    // Runs before the body of a derived constructor, so these take 0 to 5 and a derived class's
    // own defaults start at 6.
    AddParameters(*this, {3, 0.00001, 4, 0.1, 100, 100});
}

int ZXmlFindProbePoseBase::SetNumberOfPoints(uint32_t count)
{
    // AddPointParameters reads this count back, so it has to be set before the point values are
    // added.
    return SetCheckedParameter(0, count, count < 3, ZXMLFINDPROBEPOSE_SETNUMBEROFPOINTS_NOTENOUGHPOINTS,
                               count < 3 ? CountParameters(count) : std::string());
}

int ZXmlFindProbePoseBase::SetRankTolerance(double tolerance)
{
    return SetCheckedParameter(1, tolerance, !(tolerance > 0), ZXMLFINDPROBEPOSE_SETRANKTOLERANCE_NEGATIVE);
}

int ZXmlFindProbePoseBase::SetConditionTolerance(double tolerance)
{
    return SetCheckedParameter(2, tolerance, !(tolerance > 1), ZXMLFINDPROBEPOSE_SETCONDITIONTOLERANCE_SMALLERTHANONE);
}

int ZXmlFindProbePoseBase::SetDiameterTolerance(double tolerance)
{
    const bool refused = OutsideOpenUnit(tolerance);
    return SetCheckedParameter(3, tolerance, refused, ZXMLFINDPROBEPOSE_SETDIAMETERTOLERANCE_VALUENOTWITHINBOUNDS,
                               refused ? ValueParameters(tolerance) : std::string());
}

int ZXmlFindProbePoseBase::SetParameter4(int32_t value)
{
    return SetCheckedParameter(4, value, false, 0);
}

int ZXmlFindProbePoseBase::SetParameter5(int32_t value)
{
    return SetCheckedParameter(5, value, false, 0);
}

int ZXmlFindProbePoseBase::AddPointParameters(std::span<const double> first, std::span<const double> second,
                                              std::span<const double> third, std::span<const double> fourth,
                                              std::span<const double> fifth)
{
    // The count comes from parameter 0, not from the arrays; values beyond it in a longer array
    // are ignored.
    const uint32_t points = GetNumberOfPoints();
    // With no points there is nothing to append, and this counts as success whatever the arrays
    // hold.
    if (points < 1) return 0;
    // All five lengths are checked before anything is appended, so a refusal cannot leave half a
    // point in the list.
    for (const std::span<const double>& values : {first, second, third, fourth, fifth}) {
        if (values.size() < points) {
            // Reports the first short array in argument order: 4 points with an array of 3 gives
            // $numberOfPoints="4",$numberOfValues="3".
            return SetRootErrorFromMap(ZXMLFINDPROBEPOSEBASE_ADDPOINTPARAMETERS_TOOFEWVALUES, this,
                                       "$numberOfPoints=\"" + std::to_string(points) + "\",$numberOfValues=\"" +
                                           std::to_string(values.size()) + "\"");
        }
    }
    // Interleaves the arrays: first[0] to fifth[0], then first[1] to fifth[1]. Three points append
    // 15 values, and a second call would append another block rather than replace this one.
    for (uint32_t i = 0; i < points; ++i) {
        AddParameters(*this, {first[i], second[i], third[i], fourth[i], fifth[i]});
    }
    return 0;
}

int ZXmlFindProbePoseBase::GetOperands(ZXmlOperand*& residual, ZXmlOperandList*& positions,
                                       ZXmlOperandList*& model) const
{
    // Same order as SetOperands writes: residual, positions, model. A failure here leaves the
    // other two pointers unfetched.
    if (const int result = FetchOperand(0, ZXMLFINDPROBEPOSEBASE_GETOPERANDS_NORESIDUAL, residual); result != 0) {
        return result;
    }
    if (const int result = FetchOperand(1, ZXMLFINDPROBEPOSEBASE_GETOPERANDS_NOPOSITIONS, positions); result != 0) {
        return result;
    }
    return FetchOperand(2, ZXMLFINDPROBEPOSEBASE_GETOPERANDS_NOMODEL, model);
}

ZXmlFindProbePoseReflectionFiltered::ZXmlFindProbePoseReflectionFiltered(int32_t kind, std::string id)
    : ZXmlFindProbePoseBase("FindProbePoseReflectionFiltered", kind, std::move(id))
{
    // The base has filled 0 to 5, so these sixteen values become 6 to 21. The fixed indexes in the
    // methods below depend on both counts.
    AddParameters(*this, {3, 4, 0.2, 2, 0.2, 200, 5, 6, 1, 170, 5, 6, 1, 200, 5, 6});
}

int ZXmlFindProbePoseReflectionFiltered::SetMinimumTotalWeight(double weight)
{
    WriteParameters(*this, 6, {weight});
    return 0;
}

bool ZXmlFindProbePoseReflectionFiltered::GetMinimumTotalWeight(double& weight) const
{
    return ReadParameters(*this, 6, {&weight});
}

int ZXmlFindProbePoseReflectionFiltered::SetReflectionTolerances(double primaryFactor, double primaryDivider,
                                                                 double secondaryFactor, double secondaryDivider,
                                                                 double c1, double c2, double c3)
{
    // Fills 7 to 13: the two factor and divider pairs take 7 to 10, c1 to c3 take 11 to 13.
    WriteParameters(*this, 7, {primaryFactor, primaryDivider, secondaryFactor, secondaryDivider, c1, c2, c3});
    return 0;
}

bool ZXmlFindProbePoseReflectionFiltered::GetReflectionTolerances(double& primaryFactor, double& primaryDivider,
                                                                  double& secondaryFactor, double& secondaryDivider,
                                                                  double& c1, double& c2, double& c3) const
{
    // Must list the outputs in the order SetReflectionTolerances writes them, or values would come
    // back swapped without an error.
    return ReadParameters(*this, 7, {&primaryFactor, &primaryDivider, &secondaryFactor, &secondaryDivider, &c1, &c2, &c3});
}

int ZXmlFindProbePoseReflectionFiltered::SetFirstResidualTolerance(double first, double c1, double c2, double c3)
{
    // Starts right behind the seven reflection tolerances and ends at 17.
    WriteParameters(*this, 14, {first, c1, c2, c3});
    return 0;
}

bool ZXmlFindProbePoseReflectionFiltered::GetFirstResidualTolerance(double& first, double& c1, double& c2,
                                                                    double& c3) const
{
    return ReadParameters(*this, 14, {&first, &c1, &c2, &c3});
}

int ZXmlFindProbePoseReflectionFiltered::SetSecondResidualTolerance(double first, double c1, double c2, double c3)
{
    // The last block, 18 to 21; point values added later follow from 22.
    WriteParameters(*this, 18, {first, c1, c2, c3});
    return 0;
}

bool ZXmlFindProbePoseReflectionFiltered::GetSecondResidualTolerance(double& first, double& c1, double& c2,
                                                                     double& c3) const
{
    return ReadParameters(*this, 18, {&first, &c1, &c2, &c3});
}
