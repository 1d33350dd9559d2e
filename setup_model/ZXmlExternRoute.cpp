/*
 * Writes the route as one self-closing element, escaping the three values so that a quote cannot
 * end an attribute early.
 */
#include "setup_model/ZXmlExternRoute.h"

#include "setup_model/internal/XmlText.h"

void ZXmlExternRoute::AppendXml(std::string& out) const
{
    out += "<ExternRoute from=\"";
    setup_text::AppendAttribute(out, m_from);
    out += "\" to=\"";
    setup_text::AppendAttribute(out, m_to);
    out += "\" scale=\"";
    setup_text::AppendAttribute(out, m_scale);
    out += "\"/>\n";
}
