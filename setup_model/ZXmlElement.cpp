/*
 * Builds variables and constants and writes each as an element that starts with a shared head of
 * id, label and source. Values are cloned on entry, so the caller keeps its own. A value type of 0
 * means not yet fixed: the first value added fixes it and later ones must match. A refused call
 * returns an error code and leaves the type, length and values as they were.
 */
#include "setup_model/ZXmlElement.h"

#include "core/ZErrorReport.h"
#include "setup_model/internal/XmlText.h"

void ZXmlElement::AppendHead(std::string& out, const char* tag) const
{
    setup_text::AppendOpeningWithId(out, tag, m_id);
    setup_text::AppendLabelBlock(out, m_label);
    out += "<Source ref=\"";
    setup_text::AppendAttribute(out, m_source);
    out += "\"/>\n";
}

// A standard variable starts with length 1; for other kinds the length stays 0, because SetLength
// refuses them.
ZXmlVariable::ZXmlVariable(std::string id, std::string source, uint32_t valueType, uint32_t kind)
    : ZXmlElement(std::move(id), std::move(source), ""),
      m_kind(kind),
      m_valueType(valueType),
      m_length(kind == XVT_STANDARD ? 1 : 0)
{
}

ZXmlVariable::ZXmlVariable(const ZXmlVariable& other)
    : ZXmlElement(other), m_kind(other.m_kind), m_valueType(other.m_valueType), m_length(other.m_length)
{
    for (const auto& value : other.m_values) m_values.push_back(CloneAs(*value));
}

int ZXmlVariable::SetLength(uint32_t length)
{
    // The kind is checked before the length, so length 0 on a non-standard variable gives 1120701,
    // not 1120700.
    if (m_kind != XVT_STANDARD) {
        return SetRootErrorFromMap(ZXMLVARIABLE_SETLENGTH_LENGTHOFNONSTANDARDVARIABLECANNOTBESET, this);
    }
    if (length == 0) return SetRootErrorFromMap(ZXMLVARIABLE_SETLENGTH_LENGTHSMALLERTHANONE, this);
    m_length = length;
    return 0;
}

int ZXmlVariable::AddValue(const ZXmlValue* value)
{
    // Null is handled first, so it gives 0 even on a standard variable.
    if (value == nullptr) return 0;
    if (m_kind == XVT_STANDARD) return SetRootErrorFromMap(ZXMLVARIABLE_ADDVALUE_NOVALUESCANBEADDTOSTANDARDVARIABLES, this);
    if (m_valueType != 0 && m_valueType != value->GetValueType()) {
        return SetRootErrorFromMap(ZXMLVARIBALE_ADDVALUE_CONFLICTINGTYPES, this);
    }
    if (m_valueType == 0) m_valueType = value->GetValueType();
    m_values.push_back(CloneAs(*value));
    return 0;
}

void ZXmlVariable::AppendXml(std::string& out) const
{
    AppendHead(out, "Variable");
    if (m_kind == XVT_STANDARD) {
        // Length 1 is the default and is left out. The comparison is unsigned, so a length of
        // 4294967295 passes it and is then written as -1.
        if (m_length > 1) {
            out += "<Length>";
            setup_text::AppendInt(out, static_cast<int32_t>(m_length));
            out += "</Length>\n";
        }
    } else {
        for (const auto& value : m_values) value->AppendXml(out);
    }
    out += "</Variable>\n";
}

ZXmlConstant::ZXmlConstant(std::string id, std::string source, const ZXmlValue* firstValue)
    : ZXmlElement(std::move(id), std::move(source), "")
{
    // Without a first value the type stays 0, and AddValue takes it from the first value that
    // arrives.
    if (firstValue != nullptr) {
        m_valueType = firstValue->GetValueType();
        m_values.push_back(CloneAs(*firstValue));
    }
}

ZXmlConstant::ZXmlConstant(const ZXmlConstant& other) : ZXmlElement(other), m_valueType(other.m_valueType)
{
    for (const auto& value : other.m_values) m_values.push_back(CloneAs(*value));
}

int ZXmlConstant::AddValue(const ZXmlValue* value)
{
    if (value == nullptr) return 0;
    if (m_valueType != 0 && m_valueType != value->GetValueType()) {
        return SetRootErrorFromMap(ZXMLCONSTANT_ADDVALUE_CONFLICTINGTYPES, this);
    }
    if (m_valueType == 0) m_valueType = value->GetValueType();
    m_values.push_back(CloneAs(*value));
    return 0;
}

void ZXmlConstant::AppendXml(std::string& out) const
{
    AppendHead(out, "Constant");
    // A constant states its type even when it holds no value; a variable writes no such element.
    out += "<DataType>";
    out += setup_text::DataTypeWord(m_valueType, false);
    out += "</DataType>\n";
    for (const auto& value : m_values) value->AppendXml(out);
    out += "</Constant>\n";
}
