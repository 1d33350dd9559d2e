/*
 * Writes condition trees as XML by appending to one string that is handed down the tree. A leaf
 * appends a single self-closing element; a combination appends its opening tag, lets the first and
 * then the second operand append themselves, and closes. Where a class covers several kinds, the
 * stored kind picks the element name, and a kind without a name appends nothing. SetIndices and
 * SetOperands check their arguments before touching any member, so a refused call leaves the
 * condition as it was.
 */
#include "setup_model/ZXmlCondition.h"

#include "core/ZErrorReport.h"
#include "setup_model/internal/XmlText.h"

void ZXmlConstCondition::SetValue(int32_t value)
{
    // The helper adds to the end of the string, so without the clear a second call would turn "90"
    // and 5 into "905".
    m_value.clear();
    setup_text::AppendInt(m_value, value);
}

void ZXmlConstCondition::SetValue(double value)
{
    m_value.clear();
    setup_text::AppendFixed(m_value, value);
}

void ZXmlConstCondition::AppendXml(std::string& out) const
{
    out += "<Const value=\"";
    // The value may be free text set through the string overload, so it is written as an
    // attribute: a"b becomes a&quot;b.
    setup_text::AppendAttribute(out, m_value);
    out += "\"/>\n";
}

void ZXmlPositionCondition::AppendXml(std::string& out) const
{
    const char* element = nullptr;
    switch (m_kind) {
    case XPT_VALUE: element = "Value"; break;
    case XPT_QUALITY: element = "Quality"; break;
    case XPT_STATUS: element = "Status"; break;
    default: return;
    }
    out += '<';
    out += element;
    out += " index=\"";
    setup_text::AppendInt(out, static_cast<int32_t>(m_index));
    out += "\"/>\n";
}

// The base is built with XPT_NONE, for which its own writer appends nothing, so this override is
// what gives the time stamp its text.
void ZXmlTimestampCondition::AppendXml(std::string& out) const
{
    out += "<Timestamp index=\"";
    setup_text::AppendInt(out, static_cast<int32_t>(m_index));
    out += "\" modulus=\"";
    setup_text::AppendInt(out, static_cast<int32_t>(m_modulus));
    out += "\"/>\n";
}

// Both initialisers compare the parameters, not the members, so they agree: 5 and 2 give 0 and 0,
// while 3 and 3 are kept.
ZXmlRangeCondition::ZXmlRangeCondition(int32_t kind, uint32_t from, uint32_t to)
    : m_kind(kind), m_from(from <= to ? from : 0), m_to(from <= to ? to : 0)
{
}

int ZXmlRangeCondition::SetIndices(uint32_t from, uint32_t to)
{
    if (from > to) return SetRootErrorFromMap(ZXMLRANGECONDITION_SETINDICES_FROMCANNOTBEGREATERTHANTO, this);
    m_from = from;
    m_to = to;
    return 0;
}

void ZXmlRangeCondition::AppendXml(std::string& out) const
{
    const char* element = nullptr;
    switch (m_kind) {
    case XRT_MIN: element = "Min"; break;
    case XRT_MAX: element = "Max"; break;
    default: return;
    }
    out += '<';
    out += element;
    out += " from=\"";
    setup_text::AppendInt(out, static_cast<int32_t>(m_from));
    out += "\" to=\"";
    setup_text::AppendInt(out, static_cast<int32_t>(m_to));
    out += "\"/>\n";
}

ZXmlConditionCombination::ZXmlConditionCombination(int32_t kind, const ZXmlConditionExpression* first,
                                                   const ZXmlConditionExpression* second)
    : m_kind(kind)
{
    // A null operand is recorded in the thread's error tree; the
    // combination then has no operands and writes nothing.
    (void)SetOperands(first, second);
}

// The operands are held by unique_ptr, so a copy must clone them. Cloning an operand that is
// itself a combination comes back through here, which copies the whole tree. CloneAs takes a
// reference, hence the null tests.
ZXmlConditionCombination::ZXmlConditionCombination(const ZXmlConditionCombination& other)
    : ZXmlConditionExpression(other),
      m_kind(other.m_kind),
      m_first(other.m_first ? CloneAs(*other.m_first) : nullptr),
      m_second(other.m_second ? CloneAs(*other.m_second) : nullptr)
{
}

ZXmlConditionCombination::~ZXmlConditionCombination() = default;

int ZXmlConditionCombination::SetOperands(const ZXmlConditionExpression* first, const ZXmlConditionExpression* second)
{
    if (first == nullptr || second == nullptr) {
        return SetRootErrorFromMap(ZXMLCONDITIONCOMBINATION_SETOPERANDS_MISSINGOPERAND, this);
    }
    // Clone first: either argument may be one of our own operands.
    std::unique_ptr<ZXmlConditionExpression> newFirst = CloneAs(*first);
    std::unique_ptr<ZXmlConditionExpression> newSecond = CloneAs(*second);
    // Storing the clones frees the old operands, so pointers fetched earlier with GetOperands must
    // not be used after this.
    m_first = std::move(newFirst);
    m_second = std::move(newSecond);
    return 0;
}

void ZXmlConditionCombination::AppendXml(std::string& out) const
{
    const char* element = nullptr;
    switch (m_kind) {
    case XCOT_GREATER: element = "Greater"; break;
    case XCOT_EQUAL: element = "Equal"; break;
    case XCOT_SUM: element = "Sum"; break;
    case XCOT_AND: element = "And"; break;
    case XCOT_OR: element = "Or"; break;
    default: return;
    }
    // Tested before the first append, so a combination without operands leaves no half-open
    // element behind.
    if (!m_first || !m_second) return;
    out += '<';
    out += element;
    out += ">\n";
    m_first->AppendXml(out);
    m_second->AppendXml(out);
    out += "</";
    out += element;
    out += ">\n";
}
