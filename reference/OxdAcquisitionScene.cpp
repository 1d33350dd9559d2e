/*
 * Builds the XML text of the 3D scene for the reference procedure. BuildOxdVisualisationText adds
 * the objects to a VornXmlVisualisation, lets it fill a ZXmlVisualisation and takes the text from
 * there, stopping at the first step that fails. The bar and the two markers bring generator
 * functions with them, which write their node definitions from the bar's lengths. A generator
 * keeps its state in its OxdGeneratorParam, so each object needs its own. MakeOxdTemplatePath is a
 * separate step that callers use beforehand to choose the template.
 */
#include "reference/OxdAcquisitionScene.h"

#include <charconv>

#include "core/AtomicFileWriter.h"
#include "core/ZErrorReport.h"
#include "core/ZFileHandler.h"
#include "reference/VornXmlVisualisation.h"
#include "setup_model/ZXmlVisualisation.h"

namespace {

// A double as a default text stream writes it (six significant digits, the
// shorter of fixed and exponent form), whatever the locale.
std::string OxdSceneNumber(double value)
{
    char text[32];   // six significant digits, a sign, a point and an exponent
    // to_chars ignores the locale; a decimal comma from a locale-aware stream would break the
    // node's number syntax.
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string();
}

// L in metres; false without lengths or once the parameter has been used.
bool TakeOxdSceneLength(void* param, double& length)
{
    auto* generator = static_cast<OxdGeneratorParam*>(param);
    // The parameter is marked as used only after all these checks pass, so a refused call does not
    // use it up.
    if (generator == nullptr || generator->used || generator->lengths == nullptr || generator->lengths->size() < 3) {
        return false;
    }
    generator->used = true;
    const std::vector<double>& lengths = *generator->lengths;
    // The mean in millimetres times 0.001 gives metres: 1000, 1035 and 1070 give 1.035.
    length = (lengths[0] + lengths[1] + lengths[2]) / 3 * 0.001;
    return true;
}

constexpr const char* kOxdSceneCapText =
    "\nchildren [\nShape {\nappearance Appearance\t{\nmaterial Material\t{\ndiffuseColor 1 1 1\n}\n}\ngeometry "
    "Cylinder\t{\n bottom FALSE\ntop TRUE\n";

// A marker: a transparent sleeve of length L + 0.1 around the bar's place with
// a white cap at the end where the bar has its own.
std::string OxdMarkerDefinition(void* param, const char* comment, const char* name, const char* material)
{
    // The cylinder stands along y, and the turn of -1.57 about z lays it along x, together with
    // the cap. For L = 1 the sleeve is 1.1 long with radius 0.1, and the cap is 0.1 long and
    // centred at 0.5. The cap's radius of 0.11 keeps it outside the sleeve's surface.
    double length = 0;
    if (!TakeOxdSceneLength(param, length)) return {};
    return std::string(comment) + "DEF " + name +
           " Transform\t{\nrotation 0 0 1 -1.57 \nchildren [\nShape\t{\nappearance Appearance\t{\n"
           "material Material\t{\n" +
           material + "transparency 0.7\n}\n}\ngeometry Cylinder\t\t{\n" + " height " + OxdSceneNumber(length + 0.1) +
           " radius 0.1\n}\n}\n" + " Transform {\ntranslation " + " 0.0 " + OxdSceneNumber(0.5 * length) + " 0.0 " +
           kOxdSceneCapText + " height " + OxdSceneNumber(0.1 * length) + " radius 0.11\n}\n}\n" + "]\n}\n" +
           "]\n}\n";
}

// The serial becomes part of a file name, so anything that could lead to another folder or match
// several files is refused. An empty serial passes.
bool IsPlainOxdSerial(const std::string& serial)
{
    if (serial.find("..") != std::string::npos) return false;
    for (const char c : serial) {
        // Where char is signed, bytes from 128 up are negative and would count as control
        // characters without this cast.
        const auto code = static_cast<unsigned char>(c);
        if (code < 32 || code == 127 || c == '/' || c == '\\' || c == '*' || c == '?') return false;
    }
    return true;
}

}  // namespace

std::string GenerateOxdEzqDefinition(void* param)
{
    double length = 0;
    if (!TakeOxdSceneLength(param, length)) return {};
    // The body takes nine tenths of L and leaves room for the cap. For L = 1 the body is 0.9 long
    // and the cap, 0.09 long and centred at 0.45, ends at 0.495, just inside half of L.
    const double height = length - 0.1 * length;
    return std::string("#definition of the Auto Zolt\n") + "DEF " + "VornEzq" +
           " Transform\t{\nrotation 0 0 1 -1.57 \nchildren [\nShape\t{\nappearance Appearance\t{\n"
           "material Material\t{\ndiffuseColor 0 0 0\n}\n}\ngeometry Cylinder\t\t{\n" +
           " height " + OxdSceneNumber(height) + " radius 0.05\n}\n}\n" + " Transform {\ntranslation " + " 0.0 " +
           OxdSceneNumber(0.5 * height) + " 0.0 " + kOxdSceneCapText + " height " + OxdSceneNumber(0.1 * height) +
           " radius 0.06\n}\n}\n" + "]\n}\n" + "]\n}\n";
}

std::string GenerateOxdTargetPosDefinition(void* param)
{
    return OxdMarkerDefinition(param, "#definition of a Target position\n", "VornTargetPos", "diffuseColor 0 0 0\n");
}

std::string GenerateOxdTargetPosInPosDefinition(void* param)
{
    return OxdMarkerDefinition(param, "#definition of a Target position in tolerance\n", "VornTargetPos_InPos",
                               "emissiveColor 0 1 0\ndiffuseColor 0 1 0\n");
}

std::string MakeOxdTemplatePath(const std::string& pattern, const std::string& barSerial,
                                const std::string& programFolder)
{
    if (!IsPlainOxdSerial(barSerial)) return pattern;
    // The whole file part gives way to the bar's name, so a short serial
    // leaves no end of the pattern's name behind it ("Oxd_7_Template.xmll").
    const size_t separator = pattern.find_last_of("/\\");
    const size_t filePart = separator == std::string::npos ? 0 : separator + 1;
    const std::string path = pattern.substr(0, filePart) + "Oxd_" + barSerial + "_Template.xml";
    // Only the check uses the absolute path; the caller gets a path in the same form as the
    // pattern.
    return RegularFileExists(MakeAbsolutePath(path, programFolder)) ? path : pattern;
}

int BuildOxdVisualisationText(const std::string& templatePath, const std::string& programFolder,
                              const std::vector<double>& lengths, const std::string& volumeName,
                              std::string& description)
{
    // The generators read the first three lengths; a model with fewer is as
    // good as none.
    if (lengths.size() < 3) return SetRootErrorFromMap(VORNOXDUTILITY_INIT_ACQUISITION_WINDOW_NO_EZQ_MODEL_LOADED);
    // With one shared parameter, the first generator would mark it as used and the others would
    // return empty texts. Declared before the scene, the three also outlive it.
    OxdGeneratorParam targetParam{&lengths};
    OxdGeneratorParam inPositionParam{&lengths};
    OxdGeneratorParam barParam{&lengths};

    VornXmlVisualisation scene(templatePath, programFolder);
    if (scene.AddCamera(-4, 0, "VornCamera", true, nullptr, nullptr) != 0) {
        return AddCascadedError(VORNOXDUTILITY_INIT_ACQUISITION_WINDOW_ADD_CAMERA_FAILED);
    }
    if (scene.AddVolume(-4, 1, volumeName, true, nullptr, nullptr) != 0) {
        return AddCascadedError(VORNOXDUTILITY_INIT_ACQUISITION_WINDOW_ADD_VOLUME_FAILED);
    }
    if (scene.AddTargetPosition(-5, 0, "VornTargetPos", true, &GenerateOxdTargetPosDefinition, &targetParam) != 0 ||
        scene.AddTargetPosition(-5, 1, "VornTargetPos_InPos", true, &GenerateOxdTargetPosInPosDefinition,
                                &inPositionParam) != 0) {
        return AddCascadedError(VORNOXDUTILITY_INIT_ACQUISITION_WINDOW_ADD_TARGET_POSITION_FAILED);
    }
    // The six LEDs share one node name and differ by index 0 to 5; the bar follows as index 6 of
    // the same group.
    for (uint32_t led = 0; led < 6; ++led) {
        if (scene.AddLed(4, led, "VornLed", true, nullptr, nullptr) != 0) {
            return AddCascadedError(VORNOXDUTILITY_INIT_ACQUISITION_WINDOW_ADD_LED_FAILED);
        }
    }
    if (scene.AddEzq(4, 6, "VornEzq", true, &GenerateOxdEzqDefinition, &barParam) != 0) {
        return AddCascadedError(VORNOXDUTILITY_INIT_ACQUISITION_WINDOW_ADD_EZQ_FAILED);
    }
    ZXmlVisualisation visualisation(nullptr, nullptr);
    if (scene.GenerateVisualisation(visualisation) != 0) {
        return AddCascadedError(VORNOXDUTILITY_INIT_ACQUISITION_WINDOW_GENERATE_VISUALISATION_FAILED);
    }
    // The caller's description is assigned only here, after the last step that can fail.
    std::string text;
    visualisation.AppendXml(text);
    description = std::move(text);
    return 0;
}
