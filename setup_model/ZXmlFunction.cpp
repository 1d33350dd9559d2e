/*
 * Holds a function of the set-up, with its name, numeric parameters and operand groups, and writes
 * it as an Operation or Evaluation element. Operands are cloned on the way in, so callers keep
 * their own objects. The getters hand out pointers that the function still owns; they end with the
 * function or when their group is replaced. Parameters are overwritten in existing slots, and
 * nothing here adds a slot.
 */
#include "setup_model/ZXmlFunction.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/ZErrorReport.h"
#include "setup_model/internal/XmlText.h"

// Index 3 in a list of 2 gives $index="3",$maxIndex="1". For an empty list the subtraction wraps,
// and the highest index reads 4294967295.
std::string IndexParameters(uint32_t index, size_t size)
{
    return "$index=\"" + std::to_string(index) + "\",$maxIndex=\"" +
           std::to_string(static_cast<uint32_t>(size - 1)) + "\"";
}

ZXmlFunction::ZXmlFunction(std::string functionName, int32_t kind, std::string id, std::string label)
    : m_kind(kind), m_functionName(std::move(functionName)), m_id(std::move(id)), m_label(std::move(label))
{
}

// Operand groups are cloned so that the copy shares none with the source. A new field has to be
// copied here by hand.
ZXmlFunction::ZXmlFunction(const ZXmlFunction& other)
    : ZXmlBuilderObject(other),
      m_kind(other.m_kind),
      m_functionName(other.m_functionName),
      m_id(other.m_id),
      m_label(other.m_label),
      m_parameters(other.m_parameters)
{
    m_operandGroups.reserve(other.m_operandGroups.size());
    for (const auto& group : other.m_operandGroups) m_operandGroups.push_back(CloneAs(*group));
}

ZXmlFunction::~ZXmlFunction() = default;

void ZXmlFunction::AppendXml(std::string& out) const
{
    // A function of this kind writes nothing, not even its operands.
    if (m_kind == XFK_NONE) return;
    // Kinds other than XFK_OPERATION end up as Evaluation; the closing tag below reuses this
    // choice.
    const char* tag = m_kind == XFK_OPERATION ? "Operation" : "Evaluation";
    setup_text::AppendOpeningWithId(out, tag, m_id);
    if (!m_label.empty()) {
        out += "<Label>";
        setup_text::AppendText(out, m_label);
        out += "</Label>\n";
    }
    out += "<Function>";
    setup_text::AppendText(out, m_functionName);
    out += "</Function>\n";
    for (double parameter : m_parameters) {
        out += "<Parameter>";
        setup_text::AppendFixed(out, parameter);
        out += "</Parameter>\n";
    }
    for (const auto& group : m_operandGroups) group->AppendXml(out);
    out += "</";
    out += tag;
    out += ">\n";
}

bool ZXmlFunction::SetParameter(uint32_t index, double value)
{
    // The list does not grow: an index past the end is refused and nothing changes.
    if (index >= m_parameters.size()) return false;
    m_parameters[index] = value;
    return true;
}

bool ZXmlFunction::GetParameter(uint32_t index, double& value) const
{
    // On failure the caller's value is left as it was.
    if (index >= m_parameters.size()) return false;
    value = m_parameters[index];
    return true;
}

void ZXmlFunction::AddOperandGroup(const ZXmlAbstractOperand* operand)
{
    if (operand == nullptr) return;
    // An empty clone result is not stored, since AppendXml calls through the entries without a
    // check.
    if (auto copy = CloneAs(*operand)) m_operandGroups.push_back(std::move(copy));
}

bool ZXmlFunction::SetOperandGroup(uint32_t index, const ZXmlAbstractOperand* operand)
{
    // Null means leave this place as it is and counts as success, even for an index past the end.
    // False is kept for a real operand that has no place to replace.
    if (operand == nullptr) return true;
    if (index >= m_operandGroups.size()) return false;
    if (auto copy = CloneAs(*operand)) m_operandGroups[index] = std::move(copy);
    return true;
}

int ZXmlFunction::GetOperandGroup(uint32_t index, ZXmlAbstractOperand*& operand) const
{
    // On this path the operand argument is not touched, so the caller must look at the returned
    // code first.
    if (index >= m_operandGroups.size()) {
        return SetRootErrorFromMap(ZXMLFUNCTION_GETOPERANDGROUP_INDEXOUTOFRANGE, this,
                                   IndexParameters(index, m_operandGroups.size()));
    }
    operand = m_operandGroups[index].get();
    return 0;
}

std::vector<ZXmlAbstractOperand*> ZXmlFunction::GetOperandGroups() const
{
    std::vector<ZXmlAbstractOperand*> groups;
    groups.reserve(m_operandGroups.size());
    for (const auto& group : m_operandGroups) groups.push_back(group.get());
    return groups;
}

// The caller does the range check and passes its verdict in refused. The index must name an
// existing slot, because the result of SetParameter is not passed on.
int ZXmlFunction::SetCheckedParameter(uint32_t index, double value, bool refused, int code,
                                      const std::string& parameters)
{
    if (refused) return SetRootErrorFromMap(code, this, parameters);
    SetParameter(index, value);
    return 0;
}

double ZXmlFunction::ParameterOr(uint32_t index, double fallback) const
{
    return index < m_parameters.size() ? m_parameters[index] : fallback;
}

namespace {

// Cuts off the fraction and clamps to the target type, because converting an out-of-range double
// is undefined. As int32_t, 2.9 gives 2 and -2.9 gives -2; as uint32_t, -5.0 gives 0 and 5e9 gives
// 4294967295.
template <class Int>
Int Truncated(double value)
{
    // Has to be caught first: NaN fails both comparisons below and would reach the cast.
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
    if (value >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}

}  // namespace

int32_t ZXmlFunction::IntParameterOr(uint32_t index, int32_t fallback) const
{
    // The fallback stands in for a missing slot; a stored NaN gives 0 instead.
    return index < m_parameters.size() ? Truncated<int32_t>(m_parameters[index]) : fallback;
}

uint32_t ZXmlFunction::CountParameterOr(uint32_t index, uint32_t fallback) const
{
    return index < m_parameters.size() ? Truncated<uint32_t>(m_parameters[index]) : fallback;
}

// Replaces groups from the front and appends once the list is used up. Groups beyond the given
// operands stay.
void ZXmlFunction::SetOperandsInOrder(std::initializer_list<const ZXmlAbstractOperand*> operands)
{
    // Room for them all at once: most functions get their groups here.
    m_operandGroups.reserve(std::max(m_operandGroups.size(), operands.size()));
    uint32_t index = 0;
    for (const ZXmlAbstractOperand* operand : operands) {
        if (!SetOperandGroup(index, operand)) AddOperandGroup(operand);
        // Advances for null too. With three groups, {a, null, b} replaces places 0 and 2 and keeps
        // 1; on an empty list the same call leaves a and b at places 0 and 1.
        ++index;
    }
}

int ZXmlFunction::CascadeMissingOperand(int code) const
{
    // Adds a cascaded error, where GetOperandGroup records a root error.
    return AddCascadedError(code, this);
}
