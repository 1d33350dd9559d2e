/*
 * Writes a visualisation description by passing one output string through its parts in a fixed
 * order: label, version, settings, scene, routes. The description owns its parts; the setters and
 * the copy constructor store clones, so callers keep their own objects.
 */
#include "setup_model/ZXmlVisualisation.h"

#include "setup_model/internal/XmlText.h"

using setup_text::AppendAttribute;
using setup_text::AppendText;

namespace {

// " <tag>\n text\n </tag>\n", nothing for an empty text.
void AppendIndented(std::string& out, const char* tag, const std::string& text)
{
    if (text.empty()) return;
    out += " <";
    out += tag;
    out += ">\n ";
    AppendText(out, text);
    out += "\n </";
    out += tag;
    out += ">\n";
}

}  // namespace

// With no text set, the element still appears, holding just the empty line that comes from the
// line feed before the closing tag.
void ZXmlSceneSettings::AppendXml(std::string& out) const
{
    out += "<Settings>\n";
    AppendIndented(out, "RenderInvalids", m_renderInvalids);
    AppendIndented(out, "ColourMap", m_colourMap);
    AppendIndented(out, "InvalidColourMap", m_invalidColourMap);
    out += "\n</Settings>\n";
}

void ZXmlScene::AppendXml(std::string& out) const
{
    out += "<Scene format=\"";
    AppendAttribute(out, m_format);
    // No line feed follows the opening tag, unlike in ZXmlGeometry, so the content starts with the
    // scene's first character. VRML97 text has to begin with its header line.
    out += "\">";
    AppendText(out, m_content);
    out += "\n</Scene>\n";
}

void ZXmlGeometry::AppendXml(std::string& out) const
{
    out += "<Geometry format=\"";
    AppendAttribute(out, m_format);
    out += "\">\n";
    AppendText(out, m_content);
    out += "\n</Geometry>\n";
}

ZXmlVisualisation::ZXmlVisualisation(std::unique_ptr<ZXmlScene> scene, std::unique_ptr<ZXmlSceneSettings> settings)
    : m_settings(std::move(settings)), m_scene(std::move(scene))
{
}

ZXmlVisualisation::ZXmlVisualisation(const ZXmlVisualisation& other)
    : ZXmlBuilderObject(other),
      m_label(other.m_label),
      m_version(other.m_version),
      m_settings(other.m_settings ? CloneAs(*other.m_settings) : nullptr),
      m_scene(other.m_scene ? CloneAs(*other.m_scene) : nullptr)
{
    m_routes.reserve(other.m_routes.size());
    // No null test is needed, because AddExternRoute drops null routes before they reach the list.
    for (const auto& route : other.m_routes) m_routes.push_back(CloneAs(*route));
}

ZXmlVisualisation::~ZXmlVisualisation() = default;

void ZXmlVisualisation::SetSettings(const ZXmlSceneSettings* settings)
{
    if (settings != nullptr) m_settings = CloneAs(*settings);
}

void ZXmlVisualisation::SetScene(const ZXmlScene* scene)
{
    if (scene != nullptr) m_scene = CloneAs(*scene);
}

void ZXmlVisualisation::AddExternRoute(const ZXmlExternRoute* route)
{
    if (route != nullptr) m_routes.push_back(CloneAs(*route));
}

void ZXmlVisualisation::AppendXml(std::string& out) const
{
    out += "<Visualisation>\n";
    if (!m_label.empty()) {
        out += "<Label>";
        AppendText(out, m_label);
        out += "</Label>\n";
    }
    // Unlike the label, the version is written even when empty, giving an element without content.
    out += "<Version>";
    AppendText(out, m_version);
    out += "</Version>\n";
    // The reference-bar procedure sets both before writing; a description
    // written without them simply lacks the element.
    if (m_settings) m_settings->AppendXml(out);
    if (m_scene) m_scene->AppendXml(out);
    for (const auto& route : m_routes) route->AppendXml(out);
    out += "</Visualisation>\n";
}
