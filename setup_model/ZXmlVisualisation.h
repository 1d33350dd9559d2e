#pragma once
// The visualisation description: what the 3D viewer control shows and how
// live data moves it. A description holds a version, display settings, the
// scene text (VRML97) and the extern routes that bind data sources to scene
// nodes. The reference-bar procedure hands its text to the viewer control;
// the set-up root can carry descriptions too, written after everything else.
//
//   ZXmlVisualisation visualisation(nullptr, nullptr);
//   visualisation.SetVersion("1.0");
//   visualisation.SetSettings(&settings);          // stores clones
//   visualisation.SetScene(&scene);
//   visualisation.AddExternRoute(&route);
//
// A description without settings or scene writes nothing in their place.
// Texts are escaped as element content; the scene text keeps its carriage
// returns here (the set-up root drops them from the whole document).

#include <memory>
#include <string>
#include <vector>

#include "setup_model/ZXmlBuilderObject.h"
#include "setup_model/ZXmlExternRoute.h"

class ZXmlSceneSettings : public ZXmlBuilderObject {
public:
    ZXmlSceneSettings() = default;

    void SetRenderInvalids(const std::string& text) { m_renderInvalids = text; }
    void SetColourMap(const std::string& text) { m_colourMap = text; }
    void SetInvalidColourMap(const std::string& text) { m_invalidColourMap = text; }

    // Each text only when not empty, each tag indented by one blank.
    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlSceneSettings>(*this); }

private:
    std::string m_renderInvalids;
    std::string m_colourMap;
    std::string m_invalidColourMap;
};

class ZXmlScene : public ZXmlBuilderObject {
public:
    // format: the scene language; the viewer control accepts "VRML97" only.
    ZXmlScene(std::string format, std::string content) : m_format(std::move(format)), m_content(std::move(content))
    {
    }

    void SetFormat(const std::string& format) { m_format = format; }
    void SetContent(const std::string& content) { m_content = content; }

    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlScene>(*this); }

private:
    std::string m_format;
    std::string m_content;
};

// A geometry in a named format; no description holds one and the viewer
// control reads none.
class ZXmlGeometry : public ZXmlBuilderObject {
public:
    ZXmlGeometry(std::string format, std::string content)
        : m_format(std::move(format)), m_content(std::move(content))
    {
    }

    void SetFormat(const std::string& format) { m_format = format; }
    void SetContent(const std::string& content) { m_content = content; }
    std::string GetFormat() const { return m_format; }
    std::string GetContent() const { return m_content; }

    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlGeometry>(*this); }

private:
    std::string m_format;
    std::string m_content;
};

class ZXmlVisualisation : public ZXmlBuilderObject {
public:
    // Takes both (either may be null, to be set later).
    ZXmlVisualisation(std::unique_ptr<ZXmlScene> scene, std::unique_ptr<ZXmlSceneSettings> settings);
    ZXmlVisualisation(const ZXmlVisualisation& other);
    ZXmlVisualisation& operator=(const ZXmlVisualisation&) = delete;
    ~ZXmlVisualisation() override;

    // Empty: no Label element.
    void SetLabel(const std::string& label) { m_label = label; }
    void SetVersion(const std::string& version) { m_version = version; }
    // Replace the element held by a clone of the argument; null changes nothing.
    void SetSettings(const ZXmlSceneSettings* settings);
    void SetScene(const ZXmlScene* scene);
    // Appends a clone; null is ignored.
    void AddExternRoute(const ZXmlExternRoute* route);

    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlVisualisation>(*this); }

private:
    std::string m_label;
    std::string m_version;
    std::unique_ptr<ZXmlSceneSettings> m_settings;
    std::unique_ptr<ZXmlScene> m_scene;
    std::vector<std::unique_ptr<ZXmlExternRoute>> m_routes;
};
