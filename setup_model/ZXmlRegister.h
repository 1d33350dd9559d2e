/*
 * Declares function objects that are filled in steps: the constructor puts in default parameters,
 * setters replace single ones by index, and SetOperands attaches the operands by position. Setters
 * marked nodiscard return 0 or an error code, while getters read the same index and name a
 * fallback value. For a probe pose the number of points must be set before AddPointParameters,
 * which takes its length from it. The concrete classes differ in function name, number of
 * parameters and operand order, and each brings its own Clone.
 */
#pragma once
// The function elements that fit measured marker positions to a model:
// registration of a transformation or pose (ZXmlRegister), the residual of
// a registration, and a probe's pose from its markers, weighted or with
// reflection filtering. All share a leading block of six parameters: number
// of points, rank, condition and diameter tolerances and two integers whose
// meaning is the controller service's.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "setup_model/ZXmlFunction.h"

// Codes come in one block per class: from 1120500 for ZXmlRegister, 1122000 for
// ZXmlRegistrationResidual and 1223800 for ZXmlFindProbePoseBase, whichever of the two
// FINDPROBEPOSE prefixes the name has. The enum is unscoped over int, so the codes convert to the
// methods' int results without a cast; 0 is left for success.
enum : int {
    ZXMLREGISTER_SETNUMBEROFPOINTS_NOTENOUGHPOINTS = 1120500,
    ZXMLREGISTER_SETRANKTOLERANCE_NEGATIVE = 1120501,
    ZXMLREGISTER_SETCONDITIONTOLERANCE_SMALLERTHANONE = 1120502,
    ZXMLREGISTER_SETDIAMETERTOLERANCE_VALUENOTWITHINBOUNDS = 1120503,
    ZXMLREGISTER_GETOPERANDS_NORESIDUALTOLERANCE = 1120504,
    ZXMLREGISTER_GETOPERANDS_NOPOSITIONS = 1120505,
    ZXMLREGISTER_GETOPERANDS_NOMODEL = 1120506,
    ZXMLREGISTRATIONRESIDUAL_SETNUMBEROFPOINTS_NOTENOUGHPOINTS = 1122000,
    ZXMLREGISTRATIONRESIDUAL_SETRANKTOLERANCE_NEGATIVE = 1122001,
    ZXMLREGISTRATIONRESIDUAL_SETCONDITIONTOLERANCE_SMALLERTHANONE = 1122002,
    ZXMLREGISTRATIONRESIDUAL_SETDIAMETERTOLERANCE_VALUENOTWITHINBOUNDS = 1122003,
    ZXMLREGISTRATIONRESIDUAL_GETOPERANDS_NOPOSITIONS = 1122004,
    ZXMLREGISTRATIONRESIDUAL_GETOPERANDS_NOMODEL = 1122005,
    ZXMLFINDPROBEPOSE_SETNUMBEROFPOINTS_NOTENOUGHPOINTS = 1223800,
    ZXMLFINDPROBEPOSE_SETRANKTOLERANCE_NEGATIVE = 1223801,
    ZXMLFINDPROBEPOSE_SETCONDITIONTOLERANCE_SMALLERTHANONE = 1223802,
    ZXMLFINDPROBEPOSE_SETDIAMETERTOLERANCE_VALUENOTWITHINBOUNDS = 1223803,
    ZXMLFINDPROBEPOSEBASE_GETOPERANDS_NORESIDUAL = 1223804,
    ZXMLFINDPROBEPOSEBASE_GETOPERANDS_NOPOSITIONS = 1223805,
    ZXMLFINDPROBEPOSEBASE_GETOPERANDS_NOMODEL = 1223806,
    // Five arrays shorter than the number of points.
    ZXMLFINDPROBEPOSEBASE_ADDPOINTPARAMETERS_TOOFEWVALUES = 1223807,
};

// Usable by itself with any function name. The two classes derived from it fix that name and
// otherwise change nothing but Clone.
class ZXmlRegister : public ZXmlFunction {
public:
    // 0: 3 points; 1: rank tolerance 0.00001; 2: condition tolerance 4;
    // 3: diameter tolerance 5 (unchecked here); 4: 100; 5: 100.
    ZXmlRegister(std::string functionName, int32_t kind, std::string id);
    // Each derived class has to override this again; inherited, it would copy a derived object as
    // a plain ZXmlRegister.
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlRegister>(*this); }

    [[nodiscard]] int SetNumberOfPoints(uint32_t count);       // refuses below 3 (1120500)
    [[nodiscard]] int SetRankTolerance(double tolerance);       // refuses <= 0, NaN (1120501)
    // The second argument repeats the constructor's default for index 1; change the two together.
    double GetRankTolerance() const { return ParameterOr(1, 0.00001); }
    [[nodiscard]] int SetConditionTolerance(double tolerance);  // refuses <= 1, NaN (1120502)
    double GetConditionTolerance() const { return ParameterOr(2, 4); }
    [[nodiscard]] int SetDiameterTolerance(double tolerance);   // no check
    double GetDiameterTolerance() const { return ParameterOr(3, 0.1); }
    [[nodiscard]] int SetParameter4(int32_t value);
    // The index here must stay the one SetParameter4 writes, and 100 the value the constructor
    // puts there.
    int32_t GetParameter4() const { return IntParameterOr(4, 100); }
    [[nodiscard]] int SetParameter5(int32_t value);
    int32_t GetParameter5() const { return IntParameterOr(5, 100); }

    void SetOperands(const ZXmlOperand* residualTolerance, const ZXmlOperandList* positions,
                     const ZXmlOperandList* model)
    {
        // Position is the only thing that tells the operands apart: 0 residual tolerance, 1
        // positions, 2 model. GetOperands reads them back by these numbers.
        SetOperandsInOrder({residualTolerance, positions, model});
    }
    // Returns the code of the first operand that could not be fetched, 1120504 to 1120506 in
    // operand order.
    [[nodiscard]] int GetOperands(ZXmlOperand*& residualTolerance, ZXmlOperandList*& positions,
                                  ZXmlOperandList*& model) const;
};

// Parameters, checks and operands are those of ZXmlRegister; the element differs by its function
// name.
class ZXmlRegisterTransform : public ZXmlRegister {
public:
    ZXmlRegisterTransform(int32_t kind, std::string id) : ZXmlRegister("RegisterTransformFiltered", kind, std::move(id)) {}
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlRegisterTransform>(*this); }
};

// Differs from ZXmlRegisterTransform in the function name alone, so a change to the shared
// parameters in ZXmlRegister reaches both.
class ZXmlRegisterPose : public ZXmlRegister {
public:
    ZXmlRegisterPose(int32_t kind, std::string id) : ZXmlRegister("RegisterPoseFiltered", kind, std::move(id)) {}
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlRegisterPose>(*this); }
};

// Repeats the six leading parameters instead of deriving from ZXmlRegister, because its diameter
// tolerance is range-checked and its operand list is shorter. A change to the shared block has to
// be made here as well.
class ZXmlRegistrationResidual : public ZXmlFunction {
public:
    // 0: 3; 1: 0.00001; 2: 4; 3: 0.1; 4: 100; 5: 100.
    ZXmlRegistrationResidual(int32_t kind, std::string id);
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlRegistrationResidual>(*this); }

    [[nodiscard]] int SetNumberOfPoints(uint32_t count);        // refuses below 3 (1122000)
    [[nodiscard]] int SetRankTolerance(double tolerance);        // refuses <= 0, NaN (1122001)
    double GetRankTolerance() const { return ParameterOr(1, 0.00001); }
    // Spelled with a small c, unlike its getter; both work on index 2.
    [[nodiscard]] int SetconditionTolerance(double tolerance);   // refuses <= 1, NaN (1122002)
    double GetConditionTolerance() const { return ParameterOr(2, 4); }
    // Also spelled with a small letter. 0 and 1 themselves are refused, 0.5 is accepted;
    // GetDiameterTolerance reads the same index 3.
    [[nodiscard]] int SetdiameterTolerance(double tolerance);    // refuses outside ]0, 1[, NaN (1122003)
    double GetDiameterTolerance() const { return ParameterOr(3, 0.1); }
    [[nodiscard]] int SetParameter4(int32_t value);
    int32_t GetParameter4() const { return IntParameterOr(4, 100); }
    [[nodiscard]] int SetParameter5(int32_t value);
    int32_t GetParameter5() const { return IntParameterOr(5, 100); }

    void SetOperands(const ZXmlOperandList* positions, const ZXmlOperandList* model)
    {
        // Two operands, so the positions come first here, at 0, and not at 1 as in ZXmlRegister.
        SetOperandsInOrder({positions, model});
    }
    [[nodiscard]] int GetOperands(ZXmlOperandList*& positions, ZXmlOperandList*& model) const;
};

// Holds what both probe pose functions share: the six leading parameters, the values per point and
// the three operands. It leaves Clone to the derived classes.
class ZXmlFindProbePoseBase : public ZXmlFunction {
public:
    // 0: 3; 1: 0.00001; 2: 4; 3: 0.1; 4: 100; 5: 100.
    ZXmlFindProbePoseBase(std::string functionName, int32_t kind, std::string id);

    [[nodiscard]] int SetNumberOfPoints(uint32_t count);        // refuses below 3 (1223800)
    // Also sets how many values AddPointParameters takes from each array. The fallback 3 equals
    // the constructor's default.
    uint32_t GetNumberOfPoints() const { return CountParameterOr(0, 3); }
    [[nodiscard]] int SetRankTolerance(double tolerance);        // refuses <= 0, NaN (1223801)
    double GetRankTolerance() const { return ParameterOr(1, 0.00001); }
    [[nodiscard]] int SetConditionTolerance(double tolerance);   // refuses <= 1, NaN (1223802)
    double GetConditionTolerance() const { return ParameterOr(2, 4); }
    // The constructor's 0.1 passes this check. A refusal's detail text carries the value that was
    // turned down.
    [[nodiscard]] int SetDiameterTolerance(double tolerance);    // refuses outside ]0, 1[, NaN (1223803)
    double GetDiameterTolerance() const { return ParameterOr(3, 0.1); }
    [[nodiscard]] int SetParameter4(int32_t value);
    int32_t GetParameter4() const { return IntParameterOr(4, 100); }
    [[nodiscard]] int SetParameter5(int32_t value);
    int32_t GetParameter5() const { return IntParameterOr(5, 100); }

    // Appends, point after point, the i-th value of each of the five arrays,
    // for as many points as GetNumberOfPoints gives. Arrays shorter than that
    // are refused (1223807) and nothing is appended.
    [[nodiscard]] int AddPointParameters(std::span<const double> first, std::span<const double> second,
                                         std::span<const double> third, std::span<const double> fourth,
                                         std::span<const double> fifth);

    void SetOperands(const ZXmlOperand* residual, const ZXmlOperandList* positions, const ZXmlOperandList* model)
    {
        // GetOperands fetches in this same order, so the two must be changed together.
        SetOperandsInOrder({residual, positions, model});
    }
    [[nodiscard]] int GetOperands(ZXmlOperand*& residual, ZXmlOperandList*& positions, ZXmlOperandList*& model) const;
};

// Adds no parameters of its own, so point values start at index 6: the five of point i stand at 6
// + 5 * i onwards, those of point 1 at 11 to 15.
class ZXmlFindProbePoseWeighted : public ZXmlFindProbePoseBase {
public:
    ZXmlFindProbePoseWeighted(int32_t kind, std::string id)
        : ZXmlFindProbePoseBase("FindProbePoseFiltered", kind, std::move(id))
    {
    }
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlFindProbePoseWeighted>(*this); }
};

// Its sixteen extra parameters sit between the base's six and any point values, which therefore
// start at 22 instead of 6. The fixed indexes hold because the constructor appends them before a
// caller can add points.
class ZXmlFindProbePoseReflectionFiltered : public ZXmlFindProbePoseBase {
public:
    // The base's six, then 6: 3; 7: 4; 8: 0.2; 9: 2; 10: 0.2; 11-13: 200, 5,
    // 6; 14-17: 1, 170, 5, 6; 18-21: 1, 200, 5, 6.
    ZXmlFindProbePoseReflectionFiltered(int32_t kind, std::string id);
    std::unique_ptr<ZXmlBuilderObject> Clone() const override
    {
        return std::make_unique<ZXmlFindProbePoseReflectionFiltered>(*this);
    }

    // Writes index 6 without a range check and returns 0 in every case, as do the other setters of
    // this class.
    int SetMinimumTotalWeight(double weight);
    // True when parameter 6 exists. The constructor puts it there with the value 3.
    bool GetMinimumTotalWeight(double& weight) const;
    // Replaces seven parameters at once, 7 to 13, so a caller who wants to change one reads the
    // others first with GetReflectionTolerances and passes them back.
    int SetReflectionTolerances(double primaryFactor, double primaryDivider, double secondaryFactor,
                                double secondaryDivider, double c1, double c2, double c3);
    // The result tells whether index 13, the last of the seven, exists.
    bool GetReflectionTolerances(double& primaryFactor, double& primaryDivider, double& secondaryFactor,
                                 double& secondaryDivider, double& c1, double& c2, double& c3) const;
    // Covers 14 to 17. With the defaults, first is 1 and c1 to c3 are 170, 5 and 6.
    int SetFirstResidualTolerance(double first, double c1, double c2, double c3);
    bool GetFirstResidualTolerance(double& first, double& c1, double& c2, double& c3) const;
    // Same shape as the first residual tolerance, four places further on at 18 to 21; the defaults
    // differ in c1, 200 instead of 170.
    int SetSecondResidualTolerance(double first, double c1, double c2, double c3);
    bool GetSecondResidualTolerance(double& first, double& c1, double& c2, double& c3) const;
};
