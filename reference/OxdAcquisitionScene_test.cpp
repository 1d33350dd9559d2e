/*
 * Checks the generated node texts, the choice of template and the finished scene description. The
 * generators are called directly and compared with full texts for a bar of one metre, where the
 * expected sizes are easy to follow. The template and scene tests lay out a bin folder as the
 * program folder with data beside it, so relative patterns resolve as they would for the program.
 * Error tests compare the whole chain of codes, not just the returned one.
 */
#include "reference/OxdAcquisitionScene.h"

#include <sys/stat.h>

#include <clocale>
#include <locale>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/testsupport/TempFolder.h"
#include "core/testsupport/ThreadErrors.h"
#include "reference/ReferenceRegistration.h"
#include "reference/ZWRLFileHelper.h"

namespace {

// The mean of 1000 mm makes L exactly one metre.
const std::vector<double> kMetreBar = {1000, 1000, 1000};

TEST(OxdAcquisitionScene, BarOfOneMetre)
{
    OxdGeneratorParam param{&kMetreBar};
    // With L = 1 the body is 0.9 long, the cap sits at half of that, 0.45, and its height is a
    // tenth, 0.09. The two blanks after "translation" come from joining two pieces that each bring
    // one, and they belong to the expected text.
    EXPECT_EQ(GenerateOxdEzqDefinition(&param),
              "#definition of the Auto Zolt\n"
              "DEF VornEzq Transform\t{\n"
              "rotation 0 0 1 -1.57 \n"
              "children [\n"
              "Shape\t{\n"
              "appearance Appearance\t{\n"
              "material Material\t{\n"
              "diffuseColor 0 0 0\n"
              "}\n"
              "}\n"
              "geometry Cylinder\t\t{\n"
              " height 0.9 radius 0.05\n"
              "}\n"
              "}\n"
              " Transform {\n"
              "translation  0.0 0.45 0.0 \n"
              "children [\n"
              "Shape {\n"
              "appearance Appearance\t{\n"
              "material Material\t{\n"
              "diffuseColor 1 1 1\n"
              "}\n"
              "}\n"
              "geometry Cylinder\t{\n"
              " bottom FALSE\n"
              "top TRUE\n"
              " height 0.09 radius 0.06\n"
              "}\n"
              "}\n"
              "]\n"
              "}\n"
              "]\n"
              "}\n");
    // The first call has used up the parameter, so the second gives nothing. A null parameter is
    // accepted and also gives an empty text.
    EXPECT_TRUE(param.used);
    EXPECT_EQ(GenerateOxdEzqDefinition(&param), "");
    EXPECT_EQ(GenerateOxdEzqDefinition(nullptr), "");
}

// The marker's text with its first line and its material lines.
std::string MarkerOfOneMetre(const std::string& comment, const std::string& name, const std::string& material)
{
    // Both markers share this geometry and differ in comment, name and colour lines. The material
    // argument comes before the transparency, so each of its lines must end with a line feed.
    return comment + "DEF " + name +
           " Transform\t{\n"
           "rotation 0 0 1 -1.57 \n"
           "children [\n"
           "Shape\t{\n"
           "appearance Appearance\t{\n"
           "material Material\t{\n" +
           material +
           "transparency 0.7\n"
           "}\n"
           "}\n"
           "geometry Cylinder\t\t{\n"
           " height 1.1 radius 0.1\n"
           "}\n"
           "}\n"
           " Transform {\n"
           "translation  0.0 0.5 0.0 \n"
           "children [\n"
           "Shape {\n"
           "appearance Appearance\t{\n"
           "material Material\t{\n"
           "diffuseColor 1 1 1\n"
           "}\n"
           "}\n"
           "geometry Cylinder\t{\n"
           " bottom FALSE\n"
           "top TRUE\n"
           " height 0.1 radius 0.11\n"
           "}\n"
           "}\n"
           "]\n"
           "}\n"
           "]\n"
           "}\n";
}

TEST(OxdAcquisitionScene, MarkersOfOneMetre)
{
    OxdGeneratorParam target{&kMetreBar};
    OxdGeneratorParam inPosition{&kMetreBar};
    EXPECT_EQ(GenerateOxdTargetPosDefinition(&target),
              MarkerOfOneMetre("#definition of a Target position\n", "VornTargetPos", "diffuseColor 0 0 0\n"));
    EXPECT_EQ(GenerateOxdTargetPosInPosDefinition(&inPosition),
              MarkerOfOneMetre("#definition of a Target position in tolerance\n", "VornTargetPos_InPos",
                               "emissiveColor 0 1 0\ndiffuseColor 0 1 0\n"));
    // The target's parameter is used up although another generator ran in between, as each
    // parameter keeps its own flag.
    EXPECT_EQ(GenerateOxdTargetPosDefinition(&target), "");
}

// Six significant digits, whatever the mean comes to: (1000 + 1035 + 1070) / 3.
TEST(OxdAcquisitionScene, WritesSixSignificantDigits)
{
    // The fourth length must not count: the mean of the first three is 1035, so L is 1.035, the
    // sleeve 1.135, the cap's place 0.5175 and its height 0.1035. With the 5 included, the mean
    // would be 777.5.
    const std::vector<double> lengths = {1000, 1035, 1070, 5};
    OxdGeneratorParam target{&lengths};
    const std::string text = GenerateOxdTargetPosDefinition(&target);
    EXPECT_NE(text.find(" height 1.135 radius 0.1\n"), std::string::npos);
    EXPECT_NE(text.find("translation  0.0 0.5175 0.0 \n"), std::string::npos);
    EXPECT_NE(text.find(" height 0.1035 radius 0.11\n"), std::string::npos);
}

// Scene numbers are written the same under a decimal-comma locale.
TEST(OxdAcquisitionScene, WritesPointsUnderDecimalCommaLocale)
{
    // The name is copied into a string because the next setlocale call may overwrite the buffer
    // behind the returned pointer.
    const std::string oldLocale = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.utf8") == nullptr) GTEST_SKIP() << "no decimal-comma locale installed";
    const std::locale oldGlobal = std::locale::global(std::locale("de_DE.utf8"));
    OxdGeneratorParam param{&kMetreBar};
    const std::string text = GenerateOxdEzqDefinition(&param);
    // Both locales are restored before the check, so a failure here cannot carry the decimal comma
    // into later tests.
    std::locale::global(oldGlobal);
    std::setlocale(LC_ALL, oldLocale.c_str());
    EXPECT_NE(text.find("translation  0.0 0.45 0.0 \n"), std::string::npos);
}

TEST(OxdAcquisitionScene, TemplatePathTakesTheWholeFilePart)
{
    TempFolder root;
    ASSERT_EQ(::mkdir((root / "bin").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((root / "data").c_str(), 0700), 0);
    for (const char* name : {"Oxd_7_Template.xml", "Oxd_B12_Template.xml"}) {
        WriteWholeFile(root / ("data/" + std::string(name)), "x");
    }
    WriteWholeFile(root / "bin/Oxd_B12_Template.xml", "x");
    // Each expected path keeps the folder part and the kind of separator of its pattern. Serial 99
    // has no file, so the pattern comes back. The serial with ".." and the wildcard are refused
    // before any file is looked up.
    struct { const char* pattern; const char* serial; const char* path; } cases[] = {
        {"../data/Oxd_%s_Template.xml", "B12", "../data/Oxd_B12_Template.xml"},
        // A short serial leaves no end of the pattern behind (no ".xmll").
        {"../data/Oxd_%s_Template.xml", "7", "../data/Oxd_7_Template.xml"},
        {"..\\data\\Oxd_%s_Template.xml", "7", "..\\data\\Oxd_7_Template.xml"},
        {"../data/", "7", "../data/Oxd_7_Template.xml"},
        {"./Oxd.xml", "B12", "./Oxd_B12_Template.xml"},
        {"Oxd.xml", "B12", "Oxd.xml"},  // taken from the program's folder, where there is none
        {"../data/Oxd_%s_Template.xml", "99", "../data/Oxd_%s_Template.xml"},
        {"../data/Oxd_%s_Template.xml", "../data/Oxd_7", "../data/Oxd_%s_Template.xml"},
        {"../data/Oxd_%s_Template.xml", "*", "../data/Oxd_%s_Template.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + c.serial);
        EXPECT_EQ(MakeOxdTemplatePath(c.pattern, c.serial, root / "bin"), c.path);
    }
}

TEST(OxdAcquisitionScene, RoutesEveryObject)
{
    RegisterReferenceLibrary();
    TempFolder root;
    ASSERT_EQ(::mkdir((root / "bin").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((root / "data").c_str(), 0700), 0);
    ZWRLFileHelper store;
    // These are the nodes for which the scene brings no generator, so the template has to define
    // them. The bar and the markers are absent from it and must come from their generators.
    for (const char* name : {"VornCamera", "VornLed", "Vorn_Z740_Volume"}) {
        WriteWholeFile(root / "node.wrl", std::string("DEF ") + name + " Group {}");
        ASSERT_TRUE(store.AddNodeFromFile(root / "node.wrl", name));
    }
    ASSERT_TRUE(store.Save(root / "data/t.zwrl"));
    std::string description;
    ASSERT_EQ(BuildOxdVisualisationText("../data/t.zwrl", root / "bin", kMetreBar, "Vorn_Z740_Volume", description), 0);
    // One route for each of the eleven objects, from a channel given by group and index to a node
    // named after both. The order is not that of adding: the bar comes before the LEDs and the
    // markers come last.
    const std::string routes =
        "<ExternRoute from=\"std[-4][0](6D)\" to=\"VornCamera_-4_0\" scale=\"1\"/>\n"
        "<ExternRoute from=\"std[-4][1](6D)\" to=\"Vorn_Z740_Volume_-4_1\" scale=\"1\"/>\n"
        "<ExternRoute from=\"std[4][6](6D)\" to=\"VornEzq_4_6\" scale=\"1\"/>\n"
        "<ExternRoute from=\"std[4][0](6D)\" to=\"VornLed_4_0\" scale=\"1\"/>\n"
        "<ExternRoute from=\"std[4][1](6D)\" to=\"VornLed_4_1\" scale=\"1\"/>\n"
        "<ExternRoute from=\"std[4][2](6D)\" to=\"VornLed_4_2\" scale=\"1\"/>\n"
        "<ExternRoute from=\"std[4][3](6D)\" to=\"VornLed_4_3\" scale=\"1\"/>\n"
        "<ExternRoute from=\"std[4][4](6D)\" to=\"VornLed_4_4\" scale=\"1\"/>\n"
        "<ExternRoute from=\"std[4][5](6D)\" to=\"VornLed_4_5\" scale=\"1\"/>\n"
        "<ExternRoute from=\"std[-5][0](6D)\" to=\"VornTargetPos_-5_0\" scale=\"1\"/>\n"
        "<ExternRoute from=\"std[-5][1](6D)\" to=\"VornTargetPos_InPos_-5_1\" scale=\"1\"/>\n"
        "</Visualisation>\n";
    // Without this check a shorter description would make the unsigned subtraction wrap, and
    // substr would throw.
    ASSERT_GE(description.size(), routes.size());
    EXPECT_EQ(description.substr(description.size() - routes.size()), routes);
    // Generated definitions first, each once, then the template's.
    EXPECT_NE(description.find("    [\n#definition of the Auto Zolt\nDEF VornEzq Transform"), std::string::npos);
    // The first and the last match are the same place, so the definition occurs once.
    EXPECT_EQ(description.find("DEF VornEzq Transform"), description.rfind("DEF VornEzq Transform"));
}

TEST(OxdAcquisitionScene, ReportsAMissingTemplateUnderItsOwnCode)
{
    RegisterReferenceLibrary();
    TempFolder root;
    std::string description = "kept";
    // The codes run from the root error to the one on top, which is also the returned value. With
    // two lengths the build stops before it looks for the template, so the list holds one code,
    // and the errors of the case before are gone.
    struct { const char* label; std::vector<double> lengths; std::vector<int> errors; } cases[] = {
        {"NoTemplate", kMetreBar, {1340404, 1340408, 1340514}},
        {"TwoLengths", {1000, 1000}, {1340515}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(BuildOxdVisualisationText("../data/none.zwrl", root.Path(), c.lengths, "Vorn_Z740_Volume", description),
                  c.errors.back());
        EXPECT_EQ(ErrorCodeSequence(), c.errors);
        EXPECT_EQ(description, "kept");
    }
}

}  // namespace
