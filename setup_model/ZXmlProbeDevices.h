#pragma once
// The probe drivers of the controller service: a control device and a
// feedback device, on which the set-up defines the channels of the probes'
// LEDs, beeper and buttons. The feedback device also tells the service, one
// description per probe, how each connected probe is operated (beeper, button
// timing, LED hold time, error and temperature alarms, lifetick supervision);
// the descriptions are its settings text, rebuilt after every probe added.
//
//   ZXmlProbeFeedbackDevice feedback("ProbeFb");
//   feedback.AddProbe("A123", 12, 50, 800, 300, 1000, 2, parameters, 5000, 1001);
//   // asks the probe's lifetick every 500 ms, times out after 1001 ms

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "math/FltMatrix.h"
#include "setup_model/ZXmlDevice.h"

enum : int {
    ZXMLPROBEFEEDBACKDEVICE_ADDPROBE = 1223700,
};

class ZXmlProbeControlDevice : public ZXmlControlDevice {
public:
    explicit ZXmlProbeControlDevice(std::string id)
        : ZXmlControlDevice(std::move(id), "Probe control driver", "", "", false, false)
    {
    }
    std::unique_ptr<ZXmlBuilderObject> Clone() const override
    {
        return std::make_unique<ZXmlProbeControlDevice>(*this);
    }
};

// How the service operates one probe, keyed by its serial.
class ZXmlProbe : public ZXmlBuilderObject {
public:
    ZXmlProbe(std::string serial, uint32_t tip, uint32_t beeperVolume, uint32_t longButtonPressDelay,
              uint32_t threeColouredLedHoldTime, uint32_t errorRefreshPeriod, uint32_t temperatureChangeThreshold,
              const FltMatrix& temperatureMonitoringParameters, uint32_t alarmRefreshPeriod,
              uint32_t timeToAskLifetick_ms, uint32_t lifetickTimeout_ms);

    std::string GetIdentity() const { return m_identity; }

    // Ends with "</Probe>" without a line feed.
    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlProbe>(*this); }

private:
    std::string m_identity;
    uint32_t m_tip;
    uint32_t m_beeperVolume;
    uint32_t m_longButtonPressDelay;
    uint32_t m_threeColouredLedHoldTime;
    uint32_t m_errorRefreshPeriod;
    uint32_t m_temperatureChangeThreshold;
    FltMatrix m_temperatureMonitoringParameters;
    uint32_t m_alarmRefreshPeriod;
    uint32_t m_timeToAskLifetick_ms;
    uint32_t m_lifetickTimeout_ms;
};

class ZXmlProbeFeedbackDevice : public ZXmlFeedbackDevice {
public:
    explicit ZXmlProbeFeedbackDevice(std::string id);
    ZXmlProbeFeedbackDevice(const ZXmlProbeFeedbackDevice& other);
    ~ZXmlProbeFeedbackDevice() override;

    // 0, or 1223700 (nothing added) when a probe with that serial, compared
    // exactly, is held already. The lifetick is asked at half the time-out.
    [[nodiscard]] int AddProbe(const std::string& serial, uint32_t tip, uint32_t beeperVolume,
                               uint32_t longButtonPressDelay, uint32_t threeColouredLedHoldTime,
                               uint32_t errorRefreshPeriod, uint32_t temperatureChangeThreshold,
                               FltMatrix temperatureMonitoringParameters, uint32_t alarmRefreshPeriod,
                               uint32_t lifetickTimeout_ms);
    uint32_t GetNumberOfProbes() const { return static_cast<uint32_t>(m_probes.size()); }
    // The description at the index (owned by the device), or null.
    ZXmlProbe* GetProbe(uint32_t index) const { return index < m_probes.size() ? m_probes[index].get() : nullptr; }

    // Every description in order, nothing between them; empty without probes.
    virtual std::string MakeSettings() const;

    std::unique_ptr<ZXmlBuilderObject> Clone() const override
    {
        return std::make_unique<ZXmlProbeFeedbackDevice>(*this);
    }

private:
    std::vector<std::unique_ptr<ZXmlProbe>> m_probes;
};
