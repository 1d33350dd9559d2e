/*
 * Pins down the exact text of visualisation descriptions and their parts, including escaping,
 * element order and line feeds. Most cases start from one shared helper description and change it
 * through the setters. Others cover null parts, replaced parts and clones that outlive their
 * source.
 */
#include "setup_model/ZXmlVisualisation.h"

#include <memory>

#include <gtest/gtest.h>

namespace {

// The description the reference-bar procedure builds: version 1.0, default
// settings, a VRML97 scene, routes.
ZXmlVisualisation ReferenceBarShape(const std::string& sceneText)
{
    ZXmlVisualisation visualisation(std::make_unique<ZXmlScene>("VRML97", sceneText),
                                    std::make_unique<ZXmlSceneSettings>());
    visualisation.SetVersion("1.0");
    // ZXmlVisualisation declares a copy constructor and so gets no implicit move constructor. This
    // return either builds the object in place or makes a deep copy.
    return visualisation;
}

TEST(ZXmlVisualisation, WritesTheSkeleton)
{
    // With default settings and an empty scene text, only the line feeds before the closing tags
    // remain as content.
    EXPECT_EQ(ReferenceBarShape("").WriteXml(),
              "<Visualisation>\n"
              "<Version>1.0</Version>\n"
              "<Settings>\n"
              "\n"
              "</Settings>\n"
              "<Scene format=\"VRML97\">\n"
              "</Scene>\n"
              "</Visualisation>\n");
}

TEST(ZXmlVisualisation, WritesLabelSettingsSceneAndRoutesInOrder)
{
    ZXmlVisualisation visualisation = ReferenceBarShape("#VRML V2.0 utf8\r\nTransform { }");
    // An empty label followed by a real one further down: the later call wins and one Label
    // element is written.
    visualisation.SetLabel("");
    ZXmlSceneSettings settings;
    settings.SetRenderInvalids("false");
    settings.SetInvalidColourMap("grey & red");
    // Replaces the default settings from the helper. No colour map was set, so the expected text
    // has no ColourMap element between the other two.
    visualisation.SetSettings(&settings);
    visualisation.SetLabel("Bar <1>");
    const ZXmlExternRoute first("Bar Pose", "BAR.set_transform", "1.0");
    const ZXmlExternRoute second("Tip", "TIP.set_translation", "0.001");
    visualisation.AddExternRoute(&first);
    // A null between two routes must leave no gap and keep their order.
    visualisation.AddExternRoute(nullptr);
    visualisation.AddExternRoute(&second);
    // The scene keeps its carriage return, while the ampersand and angle brackets in the other
    // texts are escaped.
    EXPECT_EQ(visualisation.WriteXml(),
              "<Visualisation>\n"
              "<Label>Bar &lt;1&gt;</Label>\n"
              "<Version>1.0</Version>\n"
              "<Settings>\n"
              " <RenderInvalids>\n false\n </RenderInvalids>\n"
              " <InvalidColourMap>\n grey &amp; red\n </InvalidColourMap>\n"
              "\n</Settings>\n"
              "<Scene format=\"VRML97\">#VRML V2.0 utf8\r\nTransform { }\n</Scene>\n"
              "<ExternRoute from=\"Bar Pose\" to=\"BAR.set_transform\" scale=\"1.0\"/>\n"
              "<ExternRoute from=\"Tip\" to=\"TIP.set_translation\" scale=\"0.001\"/>\n"
              "</Visualisation>\n");
}

TEST(ZXmlSceneSettings, WritesEveryTextIndented)
{
    ZXmlSceneSettings settings;
    settings.SetRenderInvalids("true");
    settings.SetColourMap("jet");
    settings.SetInvalidColourMap("grey");
    EXPECT_EQ(settings.WriteXml(),
              "<Settings>\n"
              " <RenderInvalids>\n true\n </RenderInvalids>\n"
              " <ColourMap>\n jet\n </ColourMap>\n"
              " <InvalidColourMap>\n grey\n </InvalidColourMap>\n"
              "\n</Settings>\n");
    EXPECT_EQ(settings.Clone()->WriteXml(), settings.WriteXml());
}

TEST(ZXmlVisualisation, NullKeepsAndASecondSceneReplaces)
{
    ZXmlVisualisation visualisation = ReferenceBarShape("first");
    // Null must leave the parts from the helper in place, so the text still equals that of an
    // untouched description.
    visualisation.SetScene(nullptr);
    visualisation.SetSettings(nullptr);
    EXPECT_EQ(visualisation.WriteXml(), ReferenceBarShape("first").WriteXml());
    const ZXmlScene second("VRML97", "second");
    // The new scene takes the place of the old one; if it were added beside it, two Scene elements
    // would show up in the comparison.
    visualisation.SetScene(&second);
    EXPECT_EQ(visualisation.WriteXml(), ReferenceBarShape("second").WriteXml());
}

TEST(ZXmlVisualisation, WritesAndCopiesWithoutSettingsOrScene)
{
    // Both parts are null, so writing and cloning must each cope with the missing pointers.
    ZXmlVisualisation bare(nullptr, nullptr);
    bare.SetVersion("1.0");
    EXPECT_EQ(bare.WriteXml(), "<Visualisation>\n<Version>1.0</Version>\n</Visualisation>\n");
    EXPECT_EQ(bare.Clone()->WriteXml(), bare.WriteXml());

    ZXmlVisualisation sceneOnly(std::make_unique<ZXmlScene>("VRML97", "S"), nullptr);
    // One part is null and the other is set, which exercises both branches of the copy
    // constructor. No version was set, so an empty Version element is expected.
    EXPECT_EQ(ZXmlVisualisation(sceneOnly).WriteXml(),
              "<Visualisation>\n<Version></Version>\n<Scene format=\"VRML97\">S\n</Scene>\n</Visualisation>\n");
}

TEST(ZXmlVisualisation, CloneOutlivesItsSource)
{
    auto source = std::make_unique<ZXmlVisualisation>(ReferenceBarShape("Shape { }"));
    const ZXmlExternRoute route("A", "B", "2");
    source->AddExternRoute(&route);
    const std::string text = source->WriteXml();
    // Held through the base class, so this also checks that WriteXml reaches the derived
    // AppendXml.
    std::unique_ptr<ZXmlBuilderObject> clone = source->Clone();
    // Destroys the source and the parts it owns; a clone that shared its scene or route would now
    // refer to freed objects.
    source.reset();
    EXPECT_EQ(clone->WriteXml(), text);
}

TEST(ZXmlGeometry, BreaksTheLineAfterItsOpeningTag)
{
    ZXmlGeometry geometry("VRML97", "Box { }");
    EXPECT_EQ(geometry.WriteXml(), "<Geometry format=\"VRML97\">\nBox { }\n</Geometry>\n");
    EXPECT_EQ(geometry.Clone()->WriteXml(), geometry.WriteXml());
    // Set against the geometry above: a scene has no line feed after its opening tag, and its
    // content is escaped too.
    EXPECT_EQ(ZXmlScene("VRML97", "a<b").Clone()->WriteXml(), "<Scene format=\"VRML97\">a&lt;b\n</Scene>\n");
}

}  // namespace
