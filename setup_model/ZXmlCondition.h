#pragma once
// Conditions: the expression trees that a condition event carries. The
// controller service evaluates them on the data of the event's source. The
// leaves pick one thing out of the source's data (value, quality, status or
// time stamp at an index; the minimum or maximum over a range) or give a
// constant; the combinations (greater, equal, sum, and, or) join two
// sub-expressions, which they own as clones.
//
//   ZXmlStatusCondition status(2);
//   ZXmlConstCondition ninety(90);
//   ZXmlEqualCondition ready(&status, &ninety);
//   // <Equal>\n<Status index="2"/>\n<Const value="90"/>\n</Equal>\n

#include <cstdint>
#include <memory>
#include <string>

#include "setup_model/ZXmlBuilderObject.h"

enum ZXmlPositionType : int32_t { XPT_NONE = 0, XPT_VALUE = 1, XPT_QUALITY = 2, XPT_STATUS = 3 };
enum ZXmlRangeType : int32_t { XRT_NONE = 0, XRT_MIN = 1, XRT_MAX = 2 };
enum ZXmlCombinationType : int32_t {
    XCOT_NONE = 0,
    XCOT_GREATER = 1,
    XCOT_EQUAL = 2,
    XCOT_SUM = 3,
    XCOT_AND = 4,
    XCOT_OR = 5,
};

enum : int {
    ZXMLRANGECONDITION_SETINDICES_FROMCANNOTBEGREATERTHANTO = 1121000,
    // A combination needs two operands.
    ZXMLCONDITIONCOMBINATION_SETOPERANDS_MISSINGOPERAND = 1121001,
};

class ZXmlConditionExpression : public ZXmlBuilderObject {};

class ZXmlConstCondition : public ZXmlConditionExpression {
public:
    // Whole numbers as "%d" (an unsigned value above 2147483647 reads
    // negative, as the service expects), doubles as "%f"; never cut.
    explicit ZXmlConstCondition(int32_t value) { SetValue(value); }
    explicit ZXmlConstCondition(uint32_t value) { SetValue(value); }
    explicit ZXmlConstCondition(double value) { SetValue(value); }

    void SetValue(int32_t value);
    void SetValue(uint32_t value) { SetValue(static_cast<int32_t>(value)); }
    void SetValue(double value);
    void SetValue(std::string value) { m_value = std::move(value); }
    std::string GetValue() const { return m_value; }

    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlConstCondition>(*this); }

private:
    std::string m_value;
};

class ZXmlPositionCondition : public ZXmlConditionExpression {
public:
    ZXmlPositionCondition(int32_t kind, uint32_t index) : m_kind(kind), m_index(index) {}

    void SetIndex(uint32_t index) { m_index = index; }
    uint32_t GetIndex() const { return m_index; }

    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return nullptr; }

protected:
    int32_t m_kind;
    uint32_t m_index;
};

class ZXmlValueCondition : public ZXmlPositionCondition {
public:
    explicit ZXmlValueCondition(uint32_t index) : ZXmlPositionCondition(XPT_VALUE, index) {}
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlValueCondition>(*this); }
};

class ZXmlQualityCondition : public ZXmlPositionCondition {
public:
    explicit ZXmlQualityCondition(uint32_t index) : ZXmlPositionCondition(XPT_QUALITY, index) {}
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlQualityCondition>(*this); }
};

class ZXmlStatusCondition : public ZXmlPositionCondition {
public:
    explicit ZXmlStatusCondition(uint32_t index) : ZXmlPositionCondition(XPT_STATUS, index) {}
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlStatusCondition>(*this); }
};

class ZXmlTimestampCondition : public ZXmlPositionCondition {
public:
    ZXmlTimestampCondition(uint32_t index, uint32_t modulus) : ZXmlPositionCondition(XPT_NONE, index), m_modulus(modulus) {}

    void SetModulus(uint32_t modulus) { m_modulus = modulus; }
    uint32_t GetModulus() const { return m_modulus; }

    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlTimestampCondition>(*this); }

private:
    uint32_t m_modulus;
};

class ZXmlRangeCondition : public ZXmlConditionExpression {
public:
    // From above to: both 0, quietly.
    ZXmlRangeCondition(int32_t kind, uint32_t from, uint32_t to);

    // 0, or 1121000 (indices unchanged) when from is above to.
    [[nodiscard]] int SetIndices(uint32_t from, uint32_t to);
    void GetIndices(uint32_t& from, uint32_t& to) const
    {
        from = m_from;
        to = m_to;
    }

    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return nullptr; }

private:
    int32_t m_kind;
    uint32_t m_from;
    uint32_t m_to;
};

class ZXmlMinCondition : public ZXmlRangeCondition {
public:
    ZXmlMinCondition(uint32_t from, uint32_t to) : ZXmlRangeCondition(XRT_MIN, from, to) {}
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlMinCondition>(*this); }
};

class ZXmlMaxCondition : public ZXmlRangeCondition {
public:
    ZXmlMaxCondition(uint32_t from, uint32_t to) : ZXmlRangeCondition(XRT_MAX, from, to) {}
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlMaxCondition>(*this); }
};

class ZXmlConditionCombination : public ZXmlConditionExpression {
public:
    ZXmlConditionCombination(const ZXmlConditionCombination& other);
    ZXmlConditionCombination& operator=(const ZXmlConditionCombination&) = delete;
    ~ZXmlConditionCombination() override;

    // Stores clones of both (the caller keeps its own). Both are cloned
    // before the old operands go, so a combination may be given its own
    // operands or a subtree of them. A null operand is refused (1121001) and
    // the combination keeps what it had.
    [[nodiscard]] int SetOperands(const ZXmlConditionExpression* first, const ZXmlConditionExpression* second);
    void GetOperands(ZXmlConditionExpression*& first, ZXmlConditionExpression*& second) const
    {
        first = m_first.get();
        second = m_second.get();
    }

    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return nullptr; }

protected:
    // A null operand is refused as by SetOperands; the combination then has
    // no operands and writes nothing.
    ZXmlConditionCombination(int32_t kind, const ZXmlConditionExpression* first, const ZXmlConditionExpression* second);

private:
    int32_t m_kind;
    std::unique_ptr<ZXmlConditionExpression> m_first;
    std::unique_ptr<ZXmlConditionExpression> m_second;
};

#define VORN_XML_COMBINATION(ClassName, kind)                                                         \
    class ClassName : public ZXmlConditionCombination {                                               \
    public:                                                                                           \
        ClassName(const ZXmlConditionExpression* first, const ZXmlConditionExpression* second)        \
            : ZXmlConditionCombination(kind, first, second)                                           \
        {                                                                                             \
        }                                                                                             \
        std::unique_ptr<ZXmlBuilderObject> Clone() const override                                     \
        {                                                                                             \
            return std::make_unique<ClassName>(*this);                                                \
        }                                                                                             \
    }

VORN_XML_COMBINATION(ZXmlGreaterCondition, XCOT_GREATER);
VORN_XML_COMBINATION(ZXmlEqualCondition, XCOT_EQUAL);
VORN_XML_COMBINATION(ZXmlSumCondition, XCOT_SUM);
VORN_XML_COMBINATION(ZXmlAndCondition, XCOT_AND);
VORN_XML_COMBINATION(ZXmlOrCondition, XCOT_OR);
