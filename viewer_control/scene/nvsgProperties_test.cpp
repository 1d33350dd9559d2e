/*
 * Makes each property on a material, transform or switch, calls it mostly through its interface as
 * a mapping would, and reads the effect from the OpenSceneGraph object or its stored trafo. The
 * properties have no public destructor, so they are created with new and handed to an
 * RCPropertyRef. Besides the plain conversions, the tests pin down the behaviour that depends on
 * order: highlighting, the ambient colour and the hiding done by the switch constructors.
 */
#include "viewer_control/scene/nvsgProperties.h"

#include <optional>

#include <osg/Material>
#include <osg/MatrixTransform>
#include <osg/Switch>

#include <gtest/gtest.h>

#include "viewer_control/scene/SceneGraphPlatform.h"

namespace {

namespace platform = SceneGraphPlatform;

// Leaves alpha out, since that channel carries the opacity, which the tests check by itself.
void ExpectColour(const osg::Vec4& actual, float red, float green, float blue)
{
    EXPECT_NEAR(actual.r(), red, 1e-6f);
    EXPECT_NEAR(actual.g(), green, 1e-6f);
    EXPECT_NEAR(actual.b(), blue, 1e-6f);
}

TEST(nvsgProperties, ScalarFieldsOfAMaterial)
{
    osg::ref_ptr<osg::Material> material = platform::CreateMaterial();
    // Has to come before the ambient value is set, which multiplies the diffuse colour found at
    // that moment.
    platform::SetDiffuseColor(*material, {0.8f, 0.4f, 0.2f});
    RCPropertyRef<IFloatProperty> transparency(new nvsgTransparencyFloatProperty(material.get()));
    RCPropertyRef<IFloatProperty> shininess(new nvsgShininessFloatProperty(material.get()));
    RCPropertyRef<IFloatProperty> ambient(new nvsgAmbientIntensityFloatProperty(material.get()));
    transparency->SetValue(0.25f);
    shininess->SetValue(0.5f);
    ambient->SetValue(0.5f);
    for (osg::Material::Face face : {osg::Material::FRONT, osg::Material::BACK}) {
        // 1 - 0.25 = 0.75 as alpha, 0.5 * 128 = 64 as exponent, and half of (0.8, 0.4, 0.2) as
        // ambient colour.
        EXPECT_NEAR(material->getDiffuse(face).a(), 0.75f, 1e-6f);
        EXPECT_NEAR(material->getShininess(face), 64.0f, 1e-6f);
        ExpectColour(material->getAmbient(face), 0.4f, 0.2f, 0.1f);
    }
}

TEST(nvsgProperties, ColourFieldsOfAMaterial)
{
    osg::ref_ptr<osg::Material> material = platform::CreateMaterial();
    RCPropertyRef<IColorProperty> diffuse(new nvsgDiffuseColorProperty(material.get()));
    RCPropertyRef<IColorProperty> emissive(new nvsgEmissiveColorProperty(material.get()));
    RCPropertyRef<IColorProperty> specular(new nvsgSpecularColorProperty(material.get()));
    diffuse->SetColor(0.1f, 0.2f, 0.3f);
    emissive->SetColor(0.4f, 0.5f, 0.6f);
    specular->SetColor(0.7f, 0.8f, 0.9f);
    // Reading the back face shows that the calls reach it too. The nine values differ, so a
    // property that wrote the wrong field or channel would be noticed.
    ExpectColour(material->getDiffuse(osg::Material::BACK), 0.1f, 0.2f, 0.3f);
    ExpectColour(material->getEmission(osg::Material::BACK), 0.4f, 0.5f, 0.6f);
    ExpectColour(material->getSpecular(osg::Material::BACK), 0.7f, 0.8f, 0.9f);
}

TEST(nvsgProperties, PropertiesWithoutAnObjectIgnoreEveryCall)
{
    RCPropertyRef<IColorProperty> colour(new nvsgDiffuseColorProperty(nullptr));
    RCPropertyRef<IMaterialProperty> material(new nvsgMaterialProperty(nullptr));
    RCPropertyRef<ITranslationProperty> translation(new nvsgTranslationProperty(nullptr));
    RCPropertyRef<ISwitchProperty> choice(new nvsgSwitchProperty(nullptr));
    // There is nothing to compare: the test passes if these calls return without touching the null
    // object.
    colour->SetColor(1, 1, 1);
    material->Highlight(true, 1, 0, 0);
    translation->SetTranslation(1, 2, 3);
    choice->SetChoice(0);
}

TEST(nvsgMaterialProperty, HighlightHoldsBackTheMappingsColoursUntilSwitchedOff)
{
    osg::ref_ptr<osg::Material> material = platform::CreateMaterial();
    RCPropertyRef<IMaterialProperty> property(new nvsgMaterialProperty(material.get()));
    property->SetDiffuseColor(0, 1, 0);
    property->Highlight(true, 1, 1, 0);
    ExpectColour(material->getDiffuse(osg::Material::FRONT), 1, 1, 0);
    ExpectColour(material->getEmission(osg::Material::FRONT), 0, 0, 0);
    // From here the mapping goes on sending while the highlight is on. Red and the emission are
    // remembered and the material stays yellow, but the opacity passes through.
    property->SetDiffuseColor(1, 0, 0);
    property->SetEmissiveColor(0.25f, 0, 0);
    property->SetTransparency(0.5f);   // shows at once
    ExpectColour(material->getDiffuse(osg::Material::FRONT), 1, 1, 0);
    EXPECT_NEAR(material->getDiffuse(osg::Material::FRONT).a(), 0.5f, 1e-6f);
    // The colour arguments don't count when switching off. What returns is the latest colour sent,
    // red, and not the green from before the highlight.
    property->Highlight(false, 0, 0, 0);
    ExpectColour(material->getDiffuse(osg::Material::FRONT), 1, 0, 0);
    ExpectColour(material->getEmission(osg::Material::FRONT), 0.25f, 0, 0);
}

TEST(nvsgTranslationProperty, PlacesMetresInMillimetresKeepingTheRest)
{
    osg::ref_ptr<osg::MatrixTransform> transform = platform::CreateTransform();
    Trafo trafo;
    trafo.centre = {0, 500, 0};
    trafo.scaling = {2, 2, 2};
    platform::SetTrafo(*transform, trafo);
    RCPropertyRef<ITranslationProperty> property(new nvsgTranslationProperty(transform.get()));
    property->SetTranslation(0.001f, 0.002f, 0.003f);
    const Trafo moved = platform::GetTrafo(*transform);
    // 0.001 m is 1 mm, so the components should be 1, 2 and 3. The tolerance covers the rounding
    // of the float product; centre and scaling are untouched and compared exactly.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(moved.translation[i], i + 1.0, 1e-4) << i;
    EXPECT_EQ(moved.centre, trafo.centre);
    EXPECT_EQ(moved.scaling, trafo.scaling);
}

// The writer a mapping keeps moves the transform exactly as the property does;
// a transform made elsewhere (which counts as the identity) gets none.
TEST(nvsgTranslationProperty, WriterMovesTheTransformAsThePropertyDoes)
{
    // With centre, scaling and turn set, the matrix's last row is more than the translation, so
    // both routes have to work out the same sum.
    Trafo turned;
    turned.centre = {0, 500, 0};
    turned.scaling = {2, 2, 2};
    turned.orientation = Trafo::FromAxisAngle(0, 0, 1, 0.5);
    auto make = [&]() {
        osg::ref_ptr<osg::MatrixTransform> transform = platform::CreateTransform();
        platform::SetTrafo(*transform, turned);
        return transform;
    };
    osg::ref_ptr<osg::MatrixTransform> byProperty = make();
    osg::ref_ptr<osg::MatrixTransform> byWriter = make();
    // Held by the concrete class, not the interface, because Writer::For takes an
    // nvsgTranslationProperty.
    RCPropertyRef<nvsgTranslationProperty> property(new nvsgTranslationProperty(byProperty.get()));
    RCPropertyRef<nvsgTranslationProperty> written(new nvsgTranslationProperty(byWriter.get()));
    // The writer holds a plain pointer into the transform, so the property in written must outlive
    // it.
    std::optional<nvsgTranslationProperty::Writer> writer = nvsgTranslationProperty::Writer::For(*written);
    ASSERT_TRUE(writer.has_value());
    // Small, negative and zero moves, a negative zero, and 1e6 m, which becomes 1e9 mm.
    const float moves[][3] = {{0.001f, 0.002f, 0.003f}, {-1.5f, 0.0f, 2.25e-3f}, {0.0f, -0.0f, 1e6f}};
    for (const auto& move : moves) {
        property->SetTranslation(move[0], move[1], move[2]);
        writer->SetTranslation(move[0], move[1], move[2]);
        // Compared without tolerance after each move: both routes convert with the same float
        // product and must end in the same bits.
        EXPECT_EQ(byWriter->getMatrix(), byProperty->getMatrix());
        EXPECT_EQ(platform::GetTrafo(*byWriter).translation, platform::GetTrafo(*byProperty).translation);
    }
    EXPECT_EQ(platform::GetTrafo(*byWriter).centre, turned.centre);

    osg::ref_ptr<osg::MatrixTransform> foreign = new osg::MatrixTransform(osg::Matrixd::rotate(1.0, 0, 0, 1));
    RCPropertyRef<nvsgTranslationProperty> elsewhere(new nvsgTranslationProperty(foreign.get()));
    EXPECT_FALSE(nvsgTranslationProperty::Writer::For(*elsewhere).has_value());
    // Without a writer the property itself still works, by way of SetTrafoTranslation, and the
    // node's own rotation is lost.
    elsewhere->SetTranslation(0.001f, 0.0f, 0.0f);
    // Spelled as the same float product the property computes, so that exact comparison holds
    // whether or not it rounds to 1.
    EXPECT_EQ(foreign->getMatrix(), osg::Matrixd::translate(0.001f * 1000.0f, 0, 0));
}

TEST(nvsgRotationProperty, TurnsAboutTheCentreKeepingTheTranslation)
{
    osg::ref_ptr<osg::MatrixTransform> transform = platform::CreateTransform();
    Trafo trafo;
    trafo.centre = {0, 500, 0};
    trafo.translation = {100, 0, 0};
    platform::SetTrafo(*transform, trafo);
    RCPropertyRef<IRotationProperty> property(new nvsgRotationProperty(transform.get()));
    // A quarter turn about z, column by column as a 6D value passes it.
    const float rotation[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    property->SetRotation(rotation);
    // One unit beside the centre: the first three values send the x axis to y, so the offset (1,
    // 0, 0) becomes (0, 1, 0). With the centre and the translation added, that is (100, 501, 0).
    const osg::Vec3d x = osg::Vec3d(1, 500, 0) * transform->getMatrix();
    EXPECT_NEAR(x.x(), 100, 1e-4);
    EXPECT_NEAR(x.y(), 501, 1e-4);
    EXPECT_EQ(platform::GetTrafo(*transform).translation, trafo.translation);
}

TEST(nvsgSwitchProperties, ShowNoneFromTheStartThenTheChoice)
{
    osg::ref_ptr<osg::Switch> node = platform::CreateSwitch();
    platform::AddChild(*node, platform::CreateGroup().get());
    platform::AddChild(*node, platform::CreateGroup().get());
    // Shows both children first, so the check after the next line proves that the constructor hid
    // them.
    platform::SetActive(*node);
    RCPropertyRef<IInt32Property> choice(new nvsgSwitchInt32Property(node.get()));
    EXPECT_FALSE(node->getValue(0) || node->getValue(1));
    choice->SetValue(1);
    EXPECT_TRUE(node->getValue(1));
    // A second property on the same switch hides everything again, including child 1, which the
    // first had just chosen.
    RCPropertyRef<ISwitchProperty> visibility(new nvsgSwitchProperty(node.get()));
    EXPECT_FALSE(node->getValue(0) || node->getValue(1));
    visibility->SetChoice(0);
    EXPECT_TRUE(node->getValue(0));
    // -1 is the choice that hides the node again after it was shown.
    visibility->SetChoice(-1);
    EXPECT_FALSE(node->getValue(0));
}

}  // namespace
