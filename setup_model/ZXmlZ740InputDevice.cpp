/*
 * Builds the settings text of an input device and its cameras. AddCamera rejects a known identity,
 * then ZXmlZ740Camera::Create turns the settings objects into finished strings: a temperature
 * table and an in-memory XML archive. The camera keeps only these strings, so later changes to the
 * settings objects do not reach it. After each camera added, the device rebuilds its whole
 * settings text with MakeSettings and stores it through SetSettings.
 */
#include "setup_model/ZXmlZ740InputDevice.h"

#include <limits>
#include <sstream>

#include "archive/ZArchiveXML.h"
#include "core/ZErrorReport.h"
#include "math/FltMatrix.h"
#include "settings/ZCameraTemperatureTestSettings.h"
#include "settings/ZZ740CameraSettings.h"
#include "settings/ZZ740CycleSettings.h"
#include "setup_model/internal/XmlText.h"

using setup_text::AppendGeneral;
using setup_text::AppendInt;
using setup_text::AppendText;

namespace {

// The service counts the monitoring intervals in cycles of whole milliseconds.
constexpr uint32_t kMicrosecondsPerMillisecond = 1000;

// The limits that leave a lens or CCD temperature unwatched.
constexpr double kNoLowerLimit = std::numeric_limits<int32_t>::min();
// Both limits are the extremes of a 32-bit integer, which a double holds exactly.
constexpr double kNoUpperLimit = std::numeric_limits<int32_t>::max();

// The monitoring table: one column per temperature (three CCDs, two unused,
// three lenses), rows warning low and high, alarm low and high, monitoring
// interval and stability window in cycles, stability limit. cycleMs is not 0.
std::string TemperatureMonitoring(const ZCameraTemperatureTestSettings& ctt, const std::array<double, 3>& lens,
                                  int64_t cycleMs)
{
    // Cells not assigned below keep 0, which covers rows 4 to 6 of the CCD and unused columns.
    FltMatrix table(7, 8);   // all 0
    for (int column = 0; column < 3; ++column) {
        table(0, column) = ctt.m_cameraCcdTemperatureWarningMin;
        table(1, column) = ctt.m_cameraCcdTemperatureWarningMax;
        table(2, column) = ctt.m_cameraCcdTemperatureAlarmMin;
        table(3, column) = ctt.m_cameraCcdTemperatureAlarmMax;
    }
    // The two unused columns get limits as wide as possible, because the zeros they start with
    // would form a band from 0 to 0.
    for (int column = 3; column < 5; ++column) {
        table(0, column) = kNoLowerLimit;
        table(1, column) = kNoUpperLimit;
        table(2, column) = kNoLowerLimit;
        table(3, column) = kNoUpperLimit;
    }
    // Switching monitoring off does not drop the lens columns. It widens their warning band to
    // -273 to 1000 and sets the stability window to 0, while the interval and the stability limit
    // are written as before.
    const bool active = ctt.m_cameraTemperatureMonitingActive;
    for (int i = 0; i < 3; ++i) {
        const int column = 5 + i;
        // The warning band is centred on the reference temperature: a lens at 25 with a delta of 2
        // gives 23 and 27.
        table(0, column) = active ? lens[i] - ctt.m_cameraDriftTestLensDelta[i] : -273.0;
        table(1, column) = active ? lens[i] + ctt.m_cameraDriftTestLensDelta[i] : 1000.0;
        // Lenses have a warning band only; their alarm rows stay unwatched whether monitoring is
        // active or not.
        table(2, column) = kNoLowerLimit;
        table(3, column) = kNoUpperLimit;
        // The division comes before the conversion to double, so with integer settings the
        // remainder is lost: 10000 at a cycle of 3 gives 3333 cycles.
        table(4, column) = static_cast<double>(ctt.m_cameraTemperatureMonitorInterval / cycleMs);
        table(5, column) =
            active ? static_cast<double>(ctt.m_cameraTemperatureStabilityTimeWindowSize / cycleMs) : 0.0;
        table(6, column) = ctt.m_cameraTemperatureStabilityLimit;
    }
    // The matrix printer's own text form in a default stream (six significant
    // digits); it writes numbers without regard to the locale.
    std::ostringstream text;
    table.Print(text);
    return text.str();
}

// The two settings objects as the text of a settings archive built in memory.
// No file in between: a fixed one could be shared by two writers and left
// empty by a failure.
int ArchiveSettings(const ZZ740CycleSettings& cycleSettings, const ZZ740CameraSettings& cameraSettings,
                    std::string& text)
{
    // The archive writes through non-const objects; copies keep the caller's own.
    ZZ740CycleSettings cycle(cycleSettings);
    ZZ740CameraSettings camera(cameraSettings);
    ZArchiveXML archive("", 0, true);
    // Each step returns at its first non-zero status. The output text is assigned only after both
    // objects are written, so a failure leaves it as it was.
    if (int status = archive.SetContents("", false)) return status;
    if (int status = archive.WriteObject("CycleSettings", cycle)) return status;
    if (int status = archive.WriteObject("CameraSettings", camera)) return status;
    text = archive.GetContents();
    return 0;
}

}  // namespace

// Takes finished strings and does no checking; Create does the checks and conversions first and
// passes the CreateKey.
ZXmlZ740Camera::ZXmlZ740Camera(CreateKey, std::string identity, std::string name, std::string compensationParameters,
                               std::string temperatureMonitoring, std::string settingsArchive)
    : m_identity(std::move(identity)),
      m_name(std::move(name)),
      m_compensationParameters(std::move(compensationParameters)),
      m_temperatureMonitoring(std::move(temperatureMonitoring)),
      m_settingsArchive(std::move(settingsArchive))
{
}

int ZXmlZ740Camera::Create(const std::string& identity, const std::string& name,
                           const ZZ740CycleSettings& cycleSettings, const ZZ740CameraSettings& cameraSettings,
                           const ZCameraTemperatureTestSettings& temperatureTestSettings,
                           const std::array<double, 3>& referenceLensTemperatures,
                           const std::string& compensationParameters, std::unique_ptr<ZXmlZ740Camera>& camera)
{
    // Cleared first, so that a failing call leaves the caller with a null pointer and not with an
    // earlier camera.
    camera.reset();
    const uint32_t cyclePeriod = cycleSettings.GetCyclePeriod();
    // The period is in microseconds. Anything below 1000 would become a cycle of 0 ms in the
    // whole-number division below, and TemperatureMonitoring divides by that cycle. A period of
    // 1000 is the smallest accepted and gives 1.
    if (cyclePeriod < kMicrosecondsPerMillisecond) {
        return SetRootErrorFromMap(ZXMLZ740INPUTDEVICE_ADDCAMERA_CYCLEPERIODTOOSHORT, nullptr,
                                   "$cameraSerial=\"" + identity + "\",$cyclePeriod=\"" +
                                       std::to_string(cyclePeriod) + "\"");
    }
    std::string archive;
    // The archive's own status is not passed on; the caller gets the result of AddCascadedError
    // instead.
    if (ArchiveSettings(cycleSettings, cameraSettings, archive) != 0) {
        return AddCascadedError(ZXMLZ740INPUTDEVICE_ADDCAMERA_SETTINGSARCHIVEFAILED);
    }
    // The quotient is a whole number of milliseconds, so a period of 4000 is passed as 4.
    std::string monitoring = TemperatureMonitoring(temperatureTestSettings, referenceLensTemperatures,
                                                   cyclePeriod / kMicrosecondsPerMillisecond);
    camera = std::make_unique<ZXmlZ740Camera>(CreateKey(), identity, name, compensationParameters,
                                              std::move(monitoring), std::move(archive));
    return 0;
}

void ZXmlZ740Camera::AppendXml(std::string& out) const
{
    out += "<Camera>\n<Identity>";
    AppendText(out, m_identity);
    out += "</Identity>\n<Name>";
    AppendText(out, m_name);
    out += "</Name>\n<CompensationParameters>";
    AppendText(out, m_compensationParameters);
    out += "</CompensationParameters>\n<TemperatureMonitoring>";
    // Added without escaping, as it is the matrix printer's output for a table of numbers.
    out += m_temperatureMonitoring;
    out += "</TemperatureMonitoring>\n<CameraSettingsArchive>";
    out += m_settingsArchive;   // the archive's own XML, pasted raw
    // Ends without a line feed; MakeSettings puts one in front of each camera instead.
    out += "</CameraSettingsArchive>\n</Camera>";
}

ZXmlZ740InputDevice::ZXmlZ740InputDevice(std::string id, std::string targetPlatform, uint32_t bufferSize,
                                         uint32_t alarmRefreshPeriod, bool enableInitialisationCaching,
                                         bool filtering, double passband_Hz, double stopband_Hz,
                                         double attenuation_dB, double monitoringRetention,
                                         double monitoringWarningLevel, double monitoringCutoffLevel)
    : ZXmlInputDevice(std::move(id), "Z-Network driver", "", "", false, false, false),
      m_bufferSize(bufferSize),
      m_alarmRefreshPeriod(alarmRefreshPeriod),
      m_targetPlatform(std::move(targetPlatform)),
      m_enableInitialisationCaching(enableInitialisationCaching),
      m_filtering(filtering),
      m_passband_Hz(passband_Hz),
      m_stopband_Hz(stopband_Hz),
      m_attenuation_dB(attenuation_dB),
      m_monitoringRetention(monitoringRetention),
      m_monitoringWarningLevel(monitoringWarningLevel),
      m_monitoringCutoffLevel(monitoringCutoffLevel)
{
    // Must follow the member initialisation, since MakeSettings reads those members. There are no
    // cameras yet, so this first text holds the device's own settings alone.
    SetSettings(MakeSettings());
}

ZXmlZ740InputDevice::ZXmlZ740InputDevice(const ZXmlZ740InputDevice& other)
    : ZXmlInputDevice(other),
      m_bufferSize(other.m_bufferSize),
      m_alarmRefreshPeriod(other.m_alarmRefreshPeriod),
      m_targetPlatform(other.m_targetPlatform),
      m_enableInitialisationCaching(other.m_enableInitialisationCaching),
      m_filtering(other.m_filtering),
      m_passband_Hz(other.m_passband_Hz),
      m_stopband_Hz(other.m_stopband_Hz),
      m_attenuation_dB(other.m_attenuation_dB),
      m_monitoringRetention(other.m_monitoringRetention),
      m_monitoringWarningLevel(other.m_monitoringWarningLevel),
      m_monitoringCutoffLevel(other.m_monitoringCutoffLevel)
{
    // Cameras are owned through unique_ptrs and have to be cloned one by one. The settings text is
    // not rebuilt here but left to the base class copy.
    m_cameras.reserve(other.m_cameras.size());
    for (const auto& camera : other.m_cameras) m_cameras.push_back(CloneAs(*camera));
}

ZXmlZ740InputDevice::~ZXmlZ740InputDevice() = default;

int ZXmlZ740InputDevice::AddCamera(const std::string& identity, const std::string& name,
                                   const ZZ740CycleSettings& cycleSettings, const ZZ740CameraSettings& cameraSettings,
                                   const ZCameraTemperatureTestSettings& temperatureTestSettings,
                                   const std::array<double, 3>& referenceLensTemperatures,
                                   const std::string& compensationParameters)
{
    // Identities must be unique within the device and are compared exactly, so case matters. The
    // name is not checked and may repeat. The test runs before Create, which spares the archive
    // work for a duplicate.
    for (const auto& camera : m_cameras) {
        if (camera->GetIdentity() == identity) {
            return SetRootErrorFromMap(ZXMLZ740INPUTDEVICE_ADDCAMERA_CAMERAEXCISTSALREADY, this,
                                       "$cameraSerial=\"" + identity + "\"");
        }
    }
    std::unique_ptr<ZXmlZ740Camera> camera;
    // The camera is built in a local pointer, so on failure the list and the stored settings text
    // stay unchanged.
    if (int status = ZXmlZ740Camera::Create(identity, name, cycleSettings, cameraSettings, temperatureTestSettings,
                                            referenceLensTemperatures, compensationParameters, camera)) {
        return status;
    }
    m_cameras.push_back(std::move(camera));
    // Has to come after the push, because MakeSettings walks m_cameras; in the other order the new
    // camera would be missing from the stored text.
    SetSettings(MakeSettings());
    return 0;
}

std::string ZXmlZ740InputDevice::MakeSettings() const
{
    std::string out = "<TargetPlatform>";
    AppendText(out, m_targetPlatform);
    out += "</TargetPlatform>\n<BufferSize>";
    AppendInt(out, m_bufferSize);
    out += "</BufferSize>\n<AlarmRefreshPeriod>";
    AppendInt(out, m_alarmRefreshPeriod);
    out += "</AlarmRefreshPeriod>";
    // The flag is expressed by the element's presence: an empty element when set, nothing at all
    // when not.
    if (m_enableInitialisationCaching) out += "<EnableInitialisationCaching/>";
    // Without filtering, none of the six values below is written, whatever the constructor was
    // given.
    if (m_filtering) {
        // "%31g": a field width, so each value is right-aligned behind blanks.
        constexpr size_t kWidth = 31;
        out += "<Filtering><Passband_Hz>";
        // The padding becomes part of the element's content: 50 is written as 29 blanks followed
        // by the two digits.
        AppendGeneral(out, m_passband_Hz, kWidth);
        out += "</Passband_Hz><Stopband_Hz>";
        AppendGeneral(out, m_stopband_Hz, kWidth);
        out += "</Stopband_Hz><Attenuation_dB>";
        AppendGeneral(out, m_attenuation_dB, kWidth);
        out += "</Attenuation_dB><MonitoringRetention>";
        AppendGeneral(out, m_monitoringRetention, kWidth);
        out += "</MonitoringRetention><MonitoringWarningLevel>";
        AppendGeneral(out, m_monitoringWarningLevel, kWidth);
        out += "</MonitoringWarningLevel><MonitoringCutoffLevel>";
        AppendGeneral(out, m_monitoringCutoffLevel, kWidth);
        out += "</MonitoringCutoffLevel></Filtering>";
    }
    for (const auto& camera : m_cameras) {
        // The line feed goes before each camera, so the text ends directly after the last closing
        // tag, with or without cameras.
        out += '\n';
        camera->AppendXml(out);
    }
    return out;
}
