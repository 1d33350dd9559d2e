/*
 * Builds the settings text of the probe feedback device from the probe descriptions it holds.
 * AddProbe refuses a serial that is already held; otherwise it stores a new description and
 * rebuilds the whole text, for which MakeSettings lets each probe append its part in the order of
 * adding. The text passed to SetSettings is a snapshot, so a change to m_probes shows there only
 * after another SetSettings call.
 */
#include "setup_model/ZXmlProbeDevices.h"

#include <sstream>

#include "core/ZErrorReport.h"
#include "setup_model/internal/XmlText.h"

using setup_text::AppendInt;

ZXmlProbe::ZXmlProbe(std::string serial, uint32_t tip, uint32_t beeperVolume, uint32_t longButtonPressDelay,
                     uint32_t threeColouredLedHoldTime, uint32_t errorRefreshPeriod,
                     uint32_t temperatureChangeThreshold, const FltMatrix& temperatureMonitoringParameters,
                     uint32_t alarmRefreshPeriod, uint32_t timeToAskLifetick_ms, uint32_t lifetickTimeout_ms)
    : m_identity(std::move(serial)),
      m_tip(tip),
      m_beeperVolume(beeperVolume),
      m_longButtonPressDelay(longButtonPressDelay),
      m_threeColouredLedHoldTime(threeColouredLedHoldTime),
      m_errorRefreshPeriod(errorRefreshPeriod),
      m_temperatureChangeThreshold(temperatureChangeThreshold),
      m_temperatureMonitoringParameters(temperatureMonitoringParameters),
      m_alarmRefreshPeriod(alarmRefreshPeriod),
      m_timeToAskLifetick_ms(timeToAskLifetick_ms),
      m_lifetickTimeout_ms(lifetickTimeout_ms)
{
}

void ZXmlProbe::AppendXml(std::string& out) const
{
    out += "<Probe>\n<Identity>";
    // The serial is the one free text among these values, so it is escaped: the angle brackets in
    // a serial such as A<12> must not read as markup.
    setup_text::AppendText(out, m_identity);
    out += "</Identity>\n<Tip>";
    AppendInt(out, m_tip);
    out += "</Tip>\n<BeeperVolume>";
    AppendInt(out, m_beeperVolume);
    out += "</BeeperVolume>\n<LongButtonPressDelay>";
    AppendInt(out, m_longButtonPressDelay);
    out += "</LongButtonPressDelay>\n<ThreeColouredLedHoldTime>";
    AppendInt(out, m_threeColouredLedHoldTime);
    out += "</ThreeColouredLedHoldTime>\n<ErrorRefreshPeriod>";
    AppendInt(out, m_errorRefreshPeriod);
    out += "</ErrorRefreshPeriod>\n<TemperatureChangeThreshold>";
    AppendInt(out, m_temperatureChangeThreshold);
    out += "</TemperatureChangeThreshold>\n<TemperatureMonitoring>\n<Parameters>";
    // The matrix printer's own text form, in a default stream (six significant
    // digits); it writes numbers without regard to the locale.
    std::ostringstream matrix;
    m_temperatureMonitoringParameters.Print(matrix);
    out += matrix.str();
    out += "</Parameters>\n<AlarmRefreshPeriod>";
    AppendInt(out, m_alarmRefreshPeriod);
    out += "</AlarmRefreshPeriod>\n</TemperatureMonitoring>\n<TimeToAskLifetickFromPylo_ms>";
    AppendInt(out, m_timeToAskLifetick_ms);
    out += "</TimeToAskLifetickFromPylo_ms>\n<LifetickTimeout_ms>";
    AppendInt(out, m_lifetickTimeout_ms);
    out += "</LifetickTimeout_ms>\n</Probe>";
}

ZXmlProbeFeedbackDevice::ZXmlProbeFeedbackDevice(std::string id)
    : ZXmlFeedbackDevice(std::move(id), "Probe feedback driver", "", "", false, false)
{
    // m_probes is already constructed, and still empty, when this body runs. A virtual call made
    // in a constructor stops at this class, so an override of MakeSettings in a derived class is
    // not used here.
    SetSettings(MakeSettings());
}

// The vector of unique_ptr cannot be copied by default, so each description is cloned and the new
// device owns its own set, independent of the source's lifetime.
ZXmlProbeFeedbackDevice::ZXmlProbeFeedbackDevice(const ZXmlProbeFeedbackDevice& other) : ZXmlFeedbackDevice(other)
{
    m_probes.reserve(other.m_probes.size());
    for (const auto& probe : other.m_probes) m_probes.push_back(CloneAs(*probe));
}

ZXmlProbeFeedbackDevice::~ZXmlProbeFeedbackDevice() = default;

int ZXmlProbeFeedbackDevice::AddProbe(const std::string& serial, uint32_t tip, uint32_t beeperVolume,
                                      uint32_t longButtonPressDelay, uint32_t threeColouredLedHoldTime,
                                      uint32_t errorRefreshPeriod, uint32_t temperatureChangeThreshold,
                                      FltMatrix temperatureMonitoringParameters, uint32_t alarmRefreshPeriod,
                                      uint32_t lifetickTimeout_ms)
{
    // The search comes before any change, so a refused serial leaves both the descriptions and the
    // settings text as they were.
    for (const auto& probe : m_probes) {
        if (probe->GetIdentity() == serial) {
            return SetRootErrorFromMap(ZXMLPROBEFEEDBACKDEVICE_ADDPROBE, this, "$serial=\"" + serial + "\"");
        }
    }
    // Integer division rounds the asking interval down: a time-out of 1001 gives 500, 3 gives 1,
    // and 0 or 1 gives 0.
    m_probes.push_back(std::make_unique<ZXmlProbe>(serial, tip, beeperVolume, longButtonPressDelay,
                                                   threeColouredLedHoldTime, errorRefreshPeriod,
                                                   temperatureChangeThreshold, temperatureMonitoringParameters,
                                                   alarmRefreshPeriod, lifetickTimeout_ms / 2, lifetickTimeout_ms));
    // Must follow the push_back, or the text would lack the new probe.
    SetSettings(MakeSettings());
    return 0;
}

std::string ZXmlProbeFeedbackDevice::MakeSettings() const
{
    std::string out;
    for (const auto& probe : m_probes) probe->AppendXml(out);
    return out;
}
