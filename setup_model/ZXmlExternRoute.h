#pragma once
// An extern route of the visualisation description: it connects a data
// source of the running measurement to a target of the 3D scene, with a scale
// factor. Stored and written as given; the viewer control checks the scale
// when it reads the route back.

#include <memory>
#include <string>

#include "setup_model/ZXmlBuilderObject.h"

class ZXmlExternRoute : public ZXmlBuilderObject {
public:
    ZXmlExternRoute(std::string from, std::string to, std::string scale)
        : m_from(std::move(from)), m_to(std::move(to)), m_scale(std::move(scale))
    {
    }

    void SetFrom(const std::string& from) { m_from = from; }
    void SetTo(const std::string& to) { m_to = to; }
    void SetScale(const std::string& scale) { m_scale = scale; }

    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlExternRoute>(*this); }

private:
    std::string m_from;
    std::string m_to;
    std::string m_scale;
};
