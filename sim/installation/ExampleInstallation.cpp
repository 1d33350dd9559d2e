#include "sim/installation/ExampleInstallation.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <string_view>

#include "app_data/CDynRefConfiguration.h"
#include "app_data/VornAppFileLocations.h"
#include "app_data/VornAppSettings.h"
#include "archive/ZArchiveXML.h"
#include "core/AtomicFileWriter.h"
#include "core/NumberText.h"
#include "core/ZErrorHandler.h"
#include "math/FltMatrix.h"
#include "math/Vector.h"
#include "math/VectorArray.h"
#include "platform/ScenovaDispatch.h"
#include "reference/CameraModel.h"
#include "reference/ZWRLFileHelper.h"
#include "reference_verification/DovanSettingsFile.h"
#include "settings/ControllerLinkSettings.h"
#include "settings/ZAutoDovanSettings.h"
#include "settings/DovanSettings.h"
#include "settings/Oxd_Settings.h"
#include "settings/RemoteControlSettings.h"
#include "settings/VornSettings.h"
#include "settings/ZCameraSetup.h"
#include "settings/ZCameraTemperatureTestSettings.h"
#include "settings/ZFileLocations.h"
#include "settings/ZImageModeSettings.h"
#include "settings/ZMarkerList.h"
#include "settings/ZProbeSelection.h"
#include "settings/ZProbeSettings.h"
#include "settings/ZScriptSettings.h"
#include "settings/ZTimingBoardSettings.h"
#include "settings/ZZ740CycleSettings.h"
#include "settings/ZUnifiedProbeModel.h"
#include "settings/ZUnifiedProbeModelArchive.h"
#include "worker/testsupport/HandheldProbe.h"

namespace vornsim {

namespace {

// The hardware of both scenarios: the controller with its two cameras and
// the handheld probe with its nine LEDs.
constexpr std::string_view kExampleHardwareText =
    "controller C1 127.0.0.1\n"
    "camera Z740-101 name Left geometry 900 0.1579\n"
    "camera Z740-102 name Right geometry 900 0.1579\n"
    "probe 4711 Aerotip 3 9 0 1 127.0.0.1\n"
    "marker 0 0 247\n"
    "marker -56 0 16\n"
    "marker 56 0 16\n"
    "marker 8 0 263\n"
    "marker -75 0 16\n"
    "marker 65 0 0\n"
    "marker -8 0 263\n"
    "marker -65 0 0\n"
    "marker 75 0 16\n";

// The cameras of the scenario, in its order, with the names it gives them.
// The number after the model's name picks the camera's entry in the
// reference check's settings (its volume, its target positions).
constexpr const char* kExampleCameras[] = {"Z740-101", "Z740-102"};
constexpr const char* kExampleCameraNames[] = {"Left", "Right"};
// The dynamic reference of camera Z740-101: its file in data/dynref (without
// ".dat") and the LEDs of each of its two parts on the LED input 3.
constexpr const char* kExampleDynRefName = "Table";
constexpr int32_t kDynRefLedsPerPart = 3;
// The reference bar: its serial (its probe file and its scene template are
// named after it), its six LEDs along x (mm) from the first, in the order
// they light (the channels 1 to 6), and the order in which the procedure
// takes those channels, which pairs them: pair p is the channels 2p and
// 2p+1 of that order (1-4, 2-5 and 3-6), and the bar's file holds the length
// between the LEDs of each pair. The scenario places the bar by its centre,
// halfway between its end LEDs.
constexpr const char* kExampleBarSerial = "4712";
constexpr double kExampleBarLeds[] = {0.0, 100.0, 200.0, 800.0, 900.0, 1000.0};
constexpr int kExampleBarExposure[] = {1, 4, 2, 5, 3, 6};
constexpr double kExampleBarCentre = (kExampleBarLeds[0] + kExampleBarLeds[std::size(kExampleBarLeds) - 1]) / 2.0;
// Where the reference procedure asks for the bar: its targets' names and
// depths (mm) on the camera's axis, in front of the camera, which looks along
// its -z axis (where the procedure's view looks and the measuring volume lies).
struct ExampleTarget {
    std::string_view id;
    double depth;
};
constexpr ExampleTarget kTargets[] = {{"X1", -2000.0}, {"X2", -3500.0}, {"X3", -5000.0}};
// Where the camera check's operator holds the standard bar: its centre on
// the camera's axis (mm), inside every position's range of Dovan's settings.
constexpr double kCameraCheckDepth = 3500.0;

// A length or a coordinate of a scenario, mm: to eleven decimals (far below
// what a camera sees), without the zeros at the end ("2750", "433.01270189222").
std::string ScenarioNumber(double value)
{
    std::string text = FixedText(value, 11);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text == "-0" ? "0" : text;
}

std::string ScenarioPoint(double x, double y, double z)
{
    return ScenarioNumber(x) + " " + ScenarioNumber(y) + " " + ScenarioNumber(z);
}

// Dovan's settings as the installation keeps them: the positions and
// compensations Dovan writes for itself when it finds no settings.
DovanSettings ExampleDovanSettings()
{
    DovanSettings dovan;
    SetDefaultDovanLists(dovan);
    return dovan;
}

// The standard bar's ends at the camera check's place along a position of
// Dovan's settings: the first end against the position's direction, the
// second along it.
struct BarEnds {
    std::string first;
    std::string second;
};
BarEnds CameraCheckBarEnds(const DovanSettings& dovan, std::string_view position)
{
    const auto found = std::find_if(dovan.m_positions.begin(), dovan.m_positions.end(),
                                    [position](const DovanPositionID& entry) { return entry.m_id == position; });
    // Dovan's defaults name every position the check measures; without it
    // both ends meet at the centre, which the check never takes for a bar.
    Vector direction(0.0, 0.0, 0.0, 0.0);
    if (found != dovan.m_positions.end()) direction = found->m_vector;
    const double norm = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                  direction[2] * direction[2]);
    const double half = norm > 0.0 ? dovan.m_nominalLength / 2.0 / norm : 0.0;
    const double along[3] = {direction[0] * half, direction[1] * half, direction[2] * half};
    return {ScenarioPoint(-along[0], -along[1], kCameraCheckDepth - along[2]),
            ScenarioPoint(along[0], along[1], kCameraCheckDepth + along[2])};
}

}  // namespace

std::string ExampleScenarioText()
{
    std::string text =
        std::string("# One controller with the cameras Z740-101 and Z740-102 and the handheld probe 4711\n"
                    "# (tip 3, nine LEDs) turning on a circle of 100 mm about (0, 0, 1500) every 4 s.\n") +
        std::string(kExampleHardwareText) +
        "# LEDs fixed on the table, held still as a careful operator holds them. The\n"
        "# controller gives them in turn to the LEDs of its LED inputs: image mode's\n"
        "# four on input 4 take the first four, the dynamic reference's two parts of\n"
        "# three on input 3 all six.\n"
        "led 250 0 1400\n"
        "led 350 0 1400\n"
        "led 300 90 1400\n"
        "led -250 0 1400\n"
        "led -350 0 1400\n"
        "led -300 90 1400\n"
        "cycle-period-us 10000\n"
        "pose circle 0 0 1500 radius 100 cycles 400\n"
        "# The reference bar " + std::string(kExampleBarSerial) +
        ": its LEDs from its centre along its axis, and the\n"
        "# automatic reference procedure's three targets, where it rests 6 s each in\n"
        "# turn, as an operator carries it from one to the next: in front of the\n"
        "# camera, which looks along its -z axis.\n";
    for (const double led : kExampleBarLeds) {
        text += "bar-led " + ScenarioPoint(led - kExampleBarCentre, 0.0, 0.0) + "\n";
    }
    text += "bar-stops cycles 600\n";
    for (const ExampleTarget& target : kTargets) text += "bar-stop " + ScenarioPoint(0.0, 0.0, target.depth) + "\n";
    return text;
}

std::string CameraCheckScenarioText()
{
    const DovanSettings dovan = ExampleDovanSettings();
    const BarEnds z = CameraCheckBarEnds(dovan, "Z");
    const BarEnds d1 = CameraCheckBarEnds(dovan, "D1");
    const std::string centre = ScenarioPoint(0.0, 0.0, kCameraCheckDepth);
    std::string text =
        "# The example's controller, cameras and probe 4711, with an operator who checks\n"
        "# a camera with Dovan and the " + ScenarioNumber(dovan.m_nominalLength) +
        " mm standard bar. Each measurement starts the\n"
        "# operator anew: the probe out of sight for 10 s while Dovan starts (Vorn gives\n"
        "# Dovan as long to open its channel), then its tip on the\n"
        "# bar's two ends, 39 cycles on each (the camera check takes twenty samples out\n"
        "# of each thirty cycles: 39 cycles fill exactly one such window, wherever the\n"
        "# windows begin), out of sight while it goes from one end to the other.\n"
        "# Position Z first, the bar along the camera's axis from " +
        ScenarioNumber(kCameraCheckDepth - dovan.m_nominalLength / 2.0) + " to " +
        ScenarioNumber(kCameraCheckDepth + dovan.m_nominalLength / 2.0) + " mm; then\n"
        "# position D1, the bar along (-1, 1, -1) about (0, 0, " + ScenarioNumber(kCameraCheckDepth) +
        "), whose ends the\n"
        "# operator takes in turn for half a minute, so that any two ends the check takes\n"
        "# after the user accepted Z make D1, however long the user took.\n" +
        std::string(kExampleHardwareText) +
        "cycle-period-us 10000\n"
        "pose stops cycles 39 restart\n"
        "stop " + z.first + " cycles 1000 hidden\n"
        "stop " + z.first + "\n"
        "stop " + z.second + " cycles 100 hidden\n"
        "stop " + z.second + "\n"
        "stop " + centre + " cycles 300 hidden\n";
    constexpr int kD1Rounds = 12;
    for (int round = 0; round < kD1Rounds; ++round) {
        text += "stop " + d1.first + "\n"
                "stop " + centre + " cycles 100 hidden\n"
                "stop " + d1.second + "\n"
                "stop " + centre + " cycles 100 hidden\n";
    }
    return text;
}

namespace {

// The shapes of the reference procedure's 3D scene, VRML97 in metres: the
// camera, one LED and the measuring volume of the standard camera model.
constexpr const char* kSceneNodes[][2] = {
    {"VornCamera",
     "DEF VornCamera Transform {\n children [ Shape {\n  appearance Appearance { material Material { "
     "diffuseColor 0.3 0.3 0.35 } }\n  geometry Box { size 1.1 0.12 0.15 }\n } ]\n}\n"},
    {"VornLed",
     "DEF VornLed Transform {\n children [ Shape {\n  appearance Appearance { material Material { "
     "emissiveColor 1 0.2 0.1 diffuseColor 1 0.2 0.1 } }\n  geometry Sphere { radius 0.012 }\n } ]\n}\n"},
    {"Vorn_Z740_Volume",
     "DEF Vorn_Z740_Volume Transform {\n translation 0 0 -3.5\n children [ Shape {\n  appearance Appearance { "
     "material Material { diffuseColor 0.2 0.5 1 transparency 0.85 } }\n  geometry Box { size 2.4 1.8 4 }\n"
     " } ]\n}\n"},
};
// Image mode's LEDs: the controller's LED input (its marker index) and how
// many sit on it. The Image Mode page shows and stores the inputs 3 and 4
// only, and input 3 holds the dynamic reference.
constexpr int kImageModeInput = 4;
constexpr int kImageModeLeds = 4;

const char kEchoScript[] =
    "initialise\n"
    "    echo(\"The output protocol runs.\");\n"
    "end\n";

bool Fail(std::string& why, const std::string& what)
{
    why = what;
    return false;
}

bool WriteCameraFiles(const std::string& folder, std::string& why)
{
    // Cameras as they leave calibration: their model corrects nothing, so the
    // simulated controller's exact points keep their lengths (the reference
    // procedure finds every deviation 0), with the model constants that
    // settings/ZCameraParams.xml and the scenario give them, which the
    // reference checks write back.
    FltMatrix model(3, 7);
    model.Fill(0.0);
    // The temperature test settings, enciphered as camera files are.
    ZArchiveXML text("");
    ZCameraTemperatureTestSettings settings;
    if (text.SetContents("", false) != 0 || settings.WriteObject(text) != 0) return Fail(why, "_CTT.lmx");
    for (const char* camera : kExampleCameras) {
        const std::string tpc = folder + "/" + camera + "_1.tpc";
        if (!WriteTPCFile(tpc, model, kDefaultCameraH, kDefaultCameraTgAlfa0)) return Fail(why, tpc);
        const std::string temperatureTest = folder + "/" + camera + "_CTT.lmx";
        ZArchiveXML archive(temperatureTest, 0, true, "");
        if (archive.OpenNew() != 0 || archive.SetContents(text.GetContents(), false) != 0 || archive.Close() != 0) {
            return Fail(why, temperatureTest);
        }
    }
    return true;
}

bool WriteAppSettings(const std::string& root, const ExampleInstallationPorts& ports, uint32_t companionLaunchLimitMs,
                      std::string& why)
{
    VornAppSettings defaults;
    VornAppSettings settings;
    settings.Assign(defaults);   // four sets per camera series
    // Two cameras run as master and follower on their timing boards: every
    // set carries one (a camera system of one camera needs none).
    for (const int series : {VornAppSettings::kSeries11000, VornAppSettings::kSeries12000}) {
        for (const std::unique_ptr<ZZ740CycleSettings>& set : settings.CycleSettings(series)) {
            set->SetControllerInterfaceSettings(std::make_unique<ZTimingBoardSettings>());
        }
    }
    // Every location under the root: a relative one would be resolved
    // against this program's folder when the file is written.
    VornAppFileLocations locations = settings.GetFileLocations();
    locations.SetOstrelExe(root + "/bin/Ostrel");
    locations.SetDovanExe(root + "/bin/Dovan");
    locations.SetCameraCalibrationPath(root + "/data/calib");
    locations.SetOstrelSearchPath(root + "/data/probes");
    locations.SetDynReferenceSearchPath(root + "/data/dynref");
    locations.SetJumpFileSearchPath(root + "/data/jump");
    locations.SetAutoDovanVRMLTemplate(root + "/data/Oxd_%s_Template.xml");
    settings.SetFileLocations(locations);

    ControllerLinkSettings link;
    link.scanAddress = "127.0.0.1";
    link.replyGroup.clear();
    link.scanPort = ports.controllerDiscoveryPort;
    link.commandPort = ports.controllerCommandPort;
    link.dataPort = ports.controllerDataPort;
    RemoteControlSettings remote;
    remote.listenAddress = "127.0.0.1";
    remote.commandPort = ports.remoteCommandPort;
    remote.dataPort = ports.remoteDataPort;
    remote.configurationPort = ports.remoteConfigurationPort;

    const std::string path = root + "/settings/VORN_App_settings.lmx";
    CompanionLaunchSettings companions;
    companions.launchLimitMs = companionLaunchLimitMs;
    ZArchiveXML archive(path, 0, true, "");
    if (archive.OpenNew() != 0 || settings.WriteObject(archive) != 0 || link.Write(archive) != 0 ||
        remote.Write(archive) != 0 || companions.Write(archive) != 0 || archive.Close() != 0) {
        return Fail(why, path);
    }
    return true;
}

// Dovan's settings with their defaults, and the model constants of every
// camera (the usual h = 900 and tgAlfa0 = 0.1579 for each serial index).
bool WriteReferenceCheckFiles(const std::string& root, std::string& why)
{
    const std::string dovanPath = root + "/settings/Dovan_settings.xml";
    ZArchiveXML archive(dovanPath);
    // The camera check's scenario measures Z and D1, which make its first
    // compensation.
    DovanSettings dovan = ExampleDovanSettings();
    // The automatic reference procedure's three places for the bar, across
    // the view at three depths (mm, camera coordinates), for the cameras
    // Z740-100 to Z740-199.
    Oxd_Settings& automatic = dovan.GetOxdSettings();
    std::vector<OxdTargetPositionID> targets;
    for (const auto& [id, depth] : kTargets) {
        OxdTargetPositionID target;
        target.m_id.assign(id);
        target.m_vecCenter = Vector(0.0, 0.0, depth, 1.0);
        target.m_vecAxis = Vector(1.0, 0.0, 0.0, 0.0);
        targets.push_back(target);
    }
    automatic.SetTargetPositions(targets);
    Oxd_CameraInfo cameras;
    cameras.m_startRange = 100;
    cameras.m_endRange = 199;
    cameras.m_targetPositionIndeces = {0, 1, 2};
    automatic.SetCameraInfos({cameras});
    if (archive.OpenNew() != 0 || dovan.WriteObject(archive) != 0 || archive.Close() != 0) return Fail(why, dovanPath);
    const std::string parametersPath = root + "/settings/ZCameraParams.xml";
    const char parameters[] =
        "<ZArchiveXML version=\"2.0\">\r\n<CameraSettings1 type=\"ZCameraParamSettings\" classID=\"917\">\r\n"
        "<startOfRange>0</startOfRange>\r\n<endOfRange>999</endOfRange>\r\n<h>900</h>\r\n"
        "<tgAlfa0>0.1579</tgAlfa0>\r\n</CameraSettings1>\r\n</ZArchiveXML>\r\n";
    if (WriteFileAtomically(parametersPath, parameters) != 0) return Fail(why, parametersPath);
    return true;
}

// The dynamic reference with two parts that LED initialisation measures
// (the initial points are written by it).
bool WriteDynamicReference(const std::string& root, std::string& why)
{
    CDynRefConfiguration reference;
    reference.SetDynRef1Description("Left fixture");
    reference.SetDynRef2Description("Right fixture");
    reference.SetDynRef2Activated(true);
    reference.SetNumberOfMarkersDynRef1(kDynRefLedsPerPart);
    reference.SetNumberOfMarkersDynRef2(kDynRefLedsPerPart);
    reference.SetFirstMarkerDynRef1(1);
    reference.SetFirstMarkerDynRef2(1 + kDynRefLedsPerPart);
    const std::string path = root + "/data/dynref/" + kExampleDynRefName + ".dat";
    ZArchiveXML archive(path);
    if (archive.OpenNew() != 0 || reference.WriteObject(archive) != 0 || archive.Close() != 0) return Fail(why, path);
    return true;
}

// The reference bar's probe file: one bar model, the LEDs in the order they
// light.
bool WriteReferenceBar(const std::string& root, std::string& why)
{
    ZUnifiedEzqModel bar;
    const int leds = static_cast<int>(std::size(kExampleBarLeds));
    VectorArray markers(leds, 1.0);
    VectorArray normals(leds, 0.0);
    VectorArray exposure(leds, 1.0);
    for (int led = 0; led < leds; ++led) {
        markers(0, led) = kExampleBarLeds[led];
        normals(2, led) = 1.0;
        exposure(0, led) = kExampleBarExposure[led];
    }
    const int pairs = leds / 2;
    VectorArray lengths(pairs, 0.0);
    for (int pair = 0; pair < pairs; ++pair) {
        lengths(0, pair) = std::abs(kExampleBarLeds[kExampleBarExposure[2 * pair + 1] - 1] -
                                    kExampleBarLeds[kExampleBarExposure[2 * pair] - 1]);
    }
    bar.GetMarkers() = markers;
    bar.SetNormals(normals);
    bar.SetLengths(lengths);
    bar.SetExposureIndex(exposure);
    ZUnifiedProbeModelArchive file;
    file.SetVersion("1.0");
    file.SetProbeSerialNumber(kExampleBarSerial);
    file.AddProbeModel(bar);
    const std::string path = root + "/data/probes/" + kExampleBarSerial + ".probe";
    if (file.WriteToFile(path) != 0) return Fail(why, path);
    return true;
}

// The shapes of the reference procedure's scene, one VRML file each in
// data/scene, and the bar's template that gathers them (where the file
// locations' pattern "Oxd_%s_Template.xml" leads for this bar).
bool WriteSceneTemplate(const std::string& root, std::string& why)
{
    ZWRLFileHelper shapes;
    for (const auto& [name, text] : kSceneNodes) {
        const std::string path = root + "/data/scene/" + name + ".wrl";
        if (WriteFileAtomically(path, text) != 0 || !shapes.AddNodeFromFile(path, name)) return Fail(why, path);
    }
    const std::string path = root + "/data/Oxd_" + kExampleBarSerial + "_Template.xml";
    if (!shapes.Save(path)) return Fail(why, path);
    return true;
}

// The English error texts of every library the caller registered, where the
// error boxes look for them, and the configuration that names the table.
bool WriteErrorTexts(const std::string& root, std::string& why)
{
    const std::string table = root + "/settings/Errormap.csv";
    ZErrorHandler texts;
    texts.ResetUserMessagesFromErrorMap();
    if (!texts.WriteUserMessageFile(table)) return Fail(why, table);
    const std::string configuration = root + "/settings/VORN_errormap.cfg";
    if (WriteFileAtomically(configuration, "..\\settings\\Errormap.csv\n") != 0) return Fail(why, configuration);
    return true;
}

// The user interface's language, which Vorn writes back whenever it saves
// its settings: an installation ships it, so that a save finds it as it
// writes it.
bool WriteLanguageFile(const std::string& root, std::string& why)
{
    const std::string path = root + "/settings/language.xml";
    ZArchiveXML archive(path);
    if (archive.OpenNew() != 0 || archive.WriteObject("Language", std::string("english")) != 0 ||
        archive.Close() != 0) {
        return Fail(why, path);
    }
    return true;
}

bool WriteSettingsTree(const std::string& root, std::string& why)
{
    VornSettings settings;
    SelectExampleCameraAndProbe(settings);
    // The cameras' file paths as Vorn reads them ("C:/VORN/data/omnidir.dat"
    // for the default "C:\VORN\data\omnidir.dat"), so that Vorn, saving the
    // settings it read, changes no byte.
    ZCameraSetup& cameras = *settings.GetCameraSetup();
    for (int index = 0; index < cameras.GetNumberOfCameras(); ++index) {
        static_cast<void>(cameras.GetCameraSpecificSettingsByIndex(index)->MakeFilePathsAbsolute());
    }
    ZFileLocations* files = settings.GetFileLocations();
    files->SetProtocolFile(root + "/script/Echo.script");
    files->SetProtocolLogFile(root + "/data/log.log");
    files->SetDiagnosticFile(root + "/data/diagnostics/diagnostic.xml");
    // Image mode measures four single LEDs on the controller's LED input 4;
    // it stays off until the user switches it on.
    ZImageModeSettings* imageMode = settings.GetImageMode();
    ZMarkerList markers;
    if (!markers.Add(kImageModeInput, kImageModeLeds)) return Fail(why, "the image mode's marker list");
    imageMode->SetMarkerList(markers);
    // A serial line that the script never needs: nothing is opened.
    ZScriptSettings* script = settings.GetScript();
    script->SetConnectionType(1);
    script->SetConnectionPort(1);
    const std::string path = root + "/settings/VORN_settings.xml";
    if (settings.SaveSettingsFile(path) != 0) return Fail(why, path);
    return true;
}

}  // namespace

void SelectExampleCameraAndProbe(VornSettings& settings)
{
    for (size_t index = 0; index < std::size(kExampleCameras); ++index) {
        ZCameraSpecificSettings camera;
        camera.SetCameraSerialNumber(kExampleCameras[index]);
        camera.SetCameraName(kExampleCameraNames[index]);   // as the controller names it
        camera.SetSelected(index == 0);
        camera.SetIsAvailable(true);
        camera.SetPriority(static_cast<int>(index));
        if (index == 0) camera.SetDynReferenceFile(kExampleDynRefName);
        settings.GetCameraSetup()->SetCameraSpecificSettings(camera);
    }
    settings.SetMeasurementFrequency(100);
    // The reference bar is known, but the reference check stays Dovan's until
    // the user chooses the automatic procedure.
    ZAutoDovanSettings bar = *settings.GetAutoDovanBar();
    bar.SetSerialNumber(kExampleBarSerial);
    settings.SetAutoDovanBar(bar);
    const ZUnifiedAerotipModel tip = measurement_test::HandheldTipModel();
    settings.GetProbeSelection()->SetProbeModel(0, &tip);
    // The probe's stored tip is taken as it is, without asking.
    settings.GetAerotip()->SetAlwaysReuse(true);
}

bool WriteExampleInstallation(const std::string& folder, const ExampleInstallationPorts& ports, std::string& why,
                              uint32_t companionLaunchLimitMs)
{
    // The settings name every file by its whole path: Vorn resolves a
    // relative one against its own program folder, not where the stage was
    // made from.
    std::error_code error;
    std::filesystem::path whole = std::filesystem::absolute(folder, error).lexically_normal();
    if (error) return Fail(why, folder + ": " + error.message());
    if (!whole.has_filename() && whole.has_relative_path()) whole = whole.parent_path();   // "stage/"
    const std::string root = whole.string();
    for (const char* folder : {"bin", "settings", "script", "data/calib", "data/probes", "data/dynref", "data/jump",
                               "data/diagnostics", "data/scene"}) {
        std::filesystem::create_directories(root + "/" + folder, error);
        if (error) return Fail(why, root + "/" + folder + ": " + error.message());
    }
    if (!WriteCameraFiles(root + "/data/calib", why)) return false;
    ZUnifiedProbeModelArchive probe;
    probe.SetVersion("1.0");
    probe.SetProbeSerialNumber("4711");
    probe.AddProbeModel(measurement_test::HandheldTipModel());
    if (probe.WriteToFile(root + "/data/probes/4711.probe") != 0) return Fail(why, root + "/data/probes/4711.probe");
    // The name the settings give by default, which a remote client's reset
    // also sets.
    if (WriteFileAtomically(root + "/script/Echo.script", kEchoScript) != 0) return Fail(why, root + "/script/Echo.script");
    // The 3D viewer control by its class identifier; its library lies beside
    // the program in bin/.
    const std::string table = std::string("# class identifier                          library\n") +
                              kScenovaClassId + "       libScenova.so\n";
    if (WriteFileAtomically(root + "/settings/ComponentTable.txt", table) != 0) {
        return Fail(why, root + "/settings/ComponentTable.txt");
    }
    const std::string cameraCheck = root + "/data/camera-check-scenario.txt";
    if (WriteFileAtomically(cameraCheck, CameraCheckScenarioText()) != 0) return Fail(why, cameraCheck);
    if (!WriteAppSettings(root, ports, companionLaunchLimitMs, why) || !WriteReferenceCheckFiles(root, why) ||
        !WriteErrorTexts(root, why) || !WriteDynamicReference(root, why) || !WriteReferenceBar(root, why) ||
        !WriteSceneTemplate(root, why)) {
        return false;
    }
    return WriteLanguageFile(root, why) && WriteSettingsTree(root, why);
}

}  // namespace vornsim
