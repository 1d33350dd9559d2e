#pragma once
// Devices: each declares one driver instance that the controller service
// loads for a measurement. The four kinds fix the element name (input devices
// produce data, output devices deliver results, control devices take
// commands, feedback devices act on feedback messages); concrete devices fix
// the driver's identity and, where the driver needs it, build the settings.
//
//   ZXmlConsoleFeedbackDevice console("F");
//   feedbackGroup.AddDevice(console);   // the group keeps a clone
//
// Priorities give a device a number for each step of the service's life
// cycle. The agent description (which program made the set-up) is held once
// for the program and read by the file output device; it is guarded, so
// set-ups may be built on more than one thread.

#include <cstdint>
#include <memory>
#include <string>

#include "setup_model/ZXmlBuilderObject.h"

class ZXmlDevicePriority : public ZXmlBuilderObject {
public:
    explicit ZXmlDevicePriority(int32_t initialise = 0) : m_initialise(initialise) {}

    void SetInitialise(int32_t value) { m_initialise = value; }
    int32_t GetInitialise() const { return m_initialise; }

    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override;

protected:
    int32_t m_initialise;
};

class ZXmlInputDevicePriority : public ZXmlDevicePriority {
public:
    ZXmlInputDevicePriority(int32_t initialise, int32_t arm, int32_t start, int32_t stop, int32_t disarm)
        : ZXmlDevicePriority(initialise), m_arm(arm), m_start(start), m_stop(stop), m_disarm(disarm)
    {
    }

    void SetArm(int32_t value) { m_arm = value; }
    int32_t GetArm() const { return m_arm; }
    void SetStart(int32_t value) { m_start = value; }
    int32_t GetStart() const { return m_start; }
    void SetStop(int32_t value) { m_stop = value; }
    int32_t GetStop() const { return m_stop; }
    void SetDisarm(int32_t value) { m_disarm = value; }
    int32_t GetDisarm() const { return m_disarm; }

    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override;

private:
    int32_t m_arm;
    int32_t m_start;
    int32_t m_stop;
    int32_t m_disarm;
};

class ZXmlOutputDevicePriority : public ZXmlDevicePriority {
public:
    using ZXmlDevicePriority::ZXmlDevicePriority;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override;
};

class ZXmlControlDevicePriority : public ZXmlDevicePriority {
public:
    using ZXmlDevicePriority::ZXmlDevicePriority;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override;
};

class ZXmlFeedbackDevicePriority : public ZXmlDevicePriority {
public:
    using ZXmlDevicePriority::ZXmlDevicePriority;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override;
};

// Which program made the set-up; written into a file output device's settings.
struct ZXmlAgentDescription {
    std::string name;
    int32_t identity = 0;
    std::string version;
    std::string settings;   // XML of the agent's own, pasted raw
};

class ZXmlDevice : public ZXmlBuilderObject {
public:
    ZXmlDevice(std::string elementName, std::string id, std::string identity, std::string settings,
               std::string label, bool disabled, bool critical, bool master);
    ZXmlDevice(const ZXmlDevice& other);
    ZXmlDevice& operator=(const ZXmlDevice&) = delete;
    ~ZXmlDevice() override;

    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return nullptr; }

    virtual void SetId(const std::string& id) { m_id = id; }
    virtual std::string GetId() const { return m_id; }
    virtual void SetLabel(const std::string& label) { m_label = label; }
    virtual std::string GetLabel() const { return m_label; }
    virtual void SetIdentity(const std::string& identity) { m_identity = identity; }
    virtual std::string GetIdentity() const { return m_identity; }
    // The driver-settings text: XML built by the device or its caller, pasted
    // raw inside the Settings element.
    virtual void SetSettings(const std::string& settings) { m_settings = settings; }
    virtual std::string GetSettings() const { return m_settings; }
    virtual void SetDisabled(bool disabled) { m_disabled = disabled; }
    virtual bool IsDisabled() const { return m_disabled; }
    virtual void SetCritical(bool critical) { m_critical = critical; }
    virtual bool IsCritical() const { return m_critical; }

    void SetMaster(bool master) { m_master = master; }
    bool IsMaster() const { return m_master; }

    // Replaces the program-wide agent description.
    static void SetAgent(const std::string& name, int32_t identity, const std::string& version,
                         const std::string& settings);
    // A copy of the agent description as last set.
    static ZXmlAgentDescription GetAgent();

    // The id as compared by device groups, without a copy.
    const std::string& IdText() const { return m_id; }

protected:
    // Replaces the priority (null: none).
    void ReplacePriority(std::unique_ptr<ZXmlDevicePriority> priority) { m_priority = std::move(priority); }

private:
    std::string m_elementName;
    std::string m_id;
    std::string m_label;
    std::string m_identity;
    std::unique_ptr<ZXmlDevicePriority> m_priority;
    bool m_disabled;
    std::string m_settings;
    bool m_critical;
    bool m_master;
};

class ZXmlInputDevice : public ZXmlDevice {
public:
    ZXmlInputDevice(std::string id, std::string identity, std::string settings, std::string label, bool disabled,
                    bool critical, bool master);
    std::unique_ptr<ZXmlBuilderObject> Clone() const override;

    // No priority when all five are negative; otherwise all five, negative
    // ones included.
    void SetPriority(int32_t initialise, int32_t arm, int32_t start, int32_t stop, int32_t disarm);
};

class ZXmlOutputDevice : public ZXmlDevice {
public:
    ZXmlOutputDevice(std::string id, std::string identity, std::string settings, std::string label, bool disabled,
                     bool critical);
    std::unique_ptr<ZXmlBuilderObject> Clone() const override;

    // A negative value removes the priority.
    void SetPriority(int32_t initialise);
};

class ZXmlControlDevice : public ZXmlDevice {
public:
    ZXmlControlDevice(std::string id, std::string identity, std::string settings, std::string label, bool disabled,
                      bool critical);
    std::unique_ptr<ZXmlBuilderObject> Clone() const override;

    // A negative value removes the priority.
    void SetPriority(int32_t initialise);
};

class ZXmlFeedbackDevice : public ZXmlDevice {
public:
    ZXmlFeedbackDevice(std::string id, std::string identity, std::string settings, std::string label, bool disabled,
                       bool critical);
    std::unique_ptr<ZXmlBuilderObject> Clone() const override;

    // A negative value removes the priority.
    void SetPriority(int32_t initialise);
};
