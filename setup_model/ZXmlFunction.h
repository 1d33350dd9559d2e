#pragma once
// The base of every function element: one processing step that the
// controller service evaluates each cycle inside an engine, written as an
// Operation (kind 1) or an Evaluation (any other kind but 0, which writes
// nothing). It holds the function's name, its numeric parameters (each
// class appends its defaults at construction, so every parameter has a
// fixed index) and its operand groups, each a single operand or a list.
//
//   ZXmlTransform6D transform(XFK_OPERATION, "Probe Pose");
//   ZXmlOperand pose("P"), tool("T");
//   transform.SetOperands(&pose, &tool);      // the element keeps clones
//   engine.AddOperation(&transform);          // the engine keeps a clone
//
// Refused parameters leave the element unchanged and raise a root error
// with the setter's code; a missing operand group makes an operand getter
// add its own code on top of 1120001.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "setup_model/ZXmlOperand.h"

enum ZXmlFunctionKind : int32_t {
    XFK_NONE = 0,
    XFK_OPERATION = 1,
    XFK_EVALUATION = 2,
};

enum : int {
    ZXMLFUNCTION_GETOPERANDGROUP_INDEXOUTOFRANGE = 1120001,
};

class ZXmlFunction : public ZXmlBuilderObject {
public:
    ZXmlFunction(std::string functionName, int32_t kind, std::string id, std::string label);
    ZXmlFunction(const ZXmlFunction& other);
    ZXmlFunction& operator=(const ZXmlFunction&) = delete;
    ~ZXmlFunction() override;

    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return nullptr; }

    void SetKind(int32_t kind) { m_kind = kind; }
    int32_t GetKind() const { return m_kind; }
    void SetId(const std::string& id) { m_id = id; }
    std::string GetId() const { return m_id; }
    void SetLabel(const std::string& label) { m_label = label; }
    std::string GetLabel() const { return m_label; }
    std::string GetFunctionName() const { return m_functionName; }

    void AddParameter(double value) { m_parameters.push_back(value); }
    // false, and nothing changes, for an index past the list.
    bool SetParameter(uint32_t index, double value);
    bool GetParameter(uint32_t index, double& value) const;
    uint32_t GetNumberOfParameters() const { return static_cast<uint32_t>(m_parameters.size()); }
    std::vector<double> GetParameters() const { return m_parameters; }

    // Appends a clone as a new group; null is ignored.
    void AddOperandGroup(const ZXmlAbstractOperand* operand);
    // Replaces the group by a clone: true; null changes nothing (true); an
    // index past the groups changes nothing (false).
    bool SetOperandGroup(uint32_t index, const ZXmlAbstractOperand* operand);
    uint32_t GetNumberOfOperandGroups() const { return static_cast<uint32_t>(m_operandGroups.size()); }
    // 0 and the group (owned by the element), or 1120001 with the output untouched.
    [[nodiscard]] int GetOperandGroup(uint32_t index, ZXmlAbstractOperand*& operand) const;
    std::vector<ZXmlAbstractOperand*> GetOperandGroups() const;

protected:
    // The setter convention: a refused value raises the code (with the
    // parameter string, if any) and changes nothing; otherwise it is stored.
    [[nodiscard]] int SetCheckedParameter(uint32_t index, double value, bool refused, int code,
                                          const std::string& parameters = {});
    // The parameter at the index, or the fallback when the list is shorter.
    double ParameterOr(uint32_t index, double fallback) const;
    // Integer parameters read back truncated towards zero; a value outside
    // the type's range (only a caller's raw SetParameter can store one) is
    // clamped, NaN reads 0.
    int32_t IntParameterOr(uint32_t index, int32_t fallback) const;
    uint32_t CountParameterOr(uint32_t index, uint32_t fallback) const;
    // The operand setter convention: argument i replaces group i, or is
    // appended when there is no group i yet; null arguments are skipped.
    void SetOperandsInOrder(std::initializer_list<const ZXmlAbstractOperand*> operands);
    // The operand getter convention for group `index`: 0 and the group as T
    // (null when the group is of the other kind), or missingCode cascaded on
    // top of 1120001.
    template <class T>
    [[nodiscard]] int FetchOperand(uint32_t index, int missingCode, T*& output) const
    {
        ZXmlAbstractOperand* group = nullptr;
        if (GetOperandGroup(index, group) != 0) return CascadeMissingOperand(missingCode);
        output = dynamic_cast<T*>(group);
        return 0;
    }

private:
    int CascadeMissingOperand(int code) const;

    int32_t m_kind;
    std::string m_functionName;
    std::string m_id;
    std::string m_label;
    std::vector<double> m_parameters;
    std::vector<std::unique_ptr<ZXmlAbstractOperand>> m_operandGroups;
};

// "$index=\"i\",$maxIndex=\"size-1\"" as the index errors of the model pass
// it, both unsigned (an empty list's largest index reads 4294967295).
std::string IndexParameters(uint32_t index, size_t size);
