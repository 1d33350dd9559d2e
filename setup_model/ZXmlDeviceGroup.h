#pragma once
// The four device groups of a set-up (input, output, control, feedback): each
// an ordered, owning list of devices of its kind, written as one element.
// Adding stores a clone and refuses a second device with the same id
// (compared exactly); the caller keeps its own device.

#include <memory>
#include <string>
#include <vector>

#include "setup_model/ZXmlDevice.h"

class ZXmlDeviceGroup : public ZXmlBuilderObject {
public:
    explicit ZXmlDeviceGroup(std::string elementName) : m_elementName(std::move(elementName)) {}
    ZXmlDeviceGroup(const ZXmlDeviceGroup& other);
    ZXmlDeviceGroup& operator=(const ZXmlDeviceGroup&) = delete;
    ~ZXmlDeviceGroup() override;

    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return nullptr; }

    // The first device with that id, or null; owned by the group.
    ZXmlDevice* GetDevice(const std::string& id) const;
    size_t GetDeviceCount() const { return m_devices.size(); }

protected:
    // Appends a clone of the device unless one with its id is there already.
    bool AddClone(const ZXmlDevice& device);

private:
    std::string m_elementName;
    std::vector<std::unique_ptr<ZXmlDevice>> m_devices;
};

class ZXmlInputDeviceGroup : public ZXmlDeviceGroup {
public:
    ZXmlInputDeviceGroup() : ZXmlDeviceGroup("Input") {}
    std::unique_ptr<ZXmlBuilderObject> Clone() const override;
    bool AddDevice(const ZXmlInputDevice& device) { return AddClone(device); }
};

class ZXmlOutputDevice;

class ZXmlOutputDeviceGroup : public ZXmlDeviceGroup {
public:
    ZXmlOutputDeviceGroup() : ZXmlDeviceGroup("Output") {}
    std::unique_ptr<ZXmlBuilderObject> Clone() const override;
    bool AddDevice(const ZXmlOutputDevice& device) { return AddClone(device); }

    using ZXmlDeviceGroup::GetDevice;
    // Stores the first output device with that id, or null, in device.
    void GetDevice(const std::string& id, ZXmlOutputDevice*& device) const;
};

class ZXmlControlDeviceGroup : public ZXmlDeviceGroup {
public:
    ZXmlControlDeviceGroup() : ZXmlDeviceGroup("Control") {}
    std::unique_ptr<ZXmlBuilderObject> Clone() const override;
    bool AddDevice(const ZXmlControlDevice& device) { return AddClone(device); }
};

class ZXmlFeedbackDeviceGroup : public ZXmlDeviceGroup {
public:
    ZXmlFeedbackDeviceGroup() : ZXmlDeviceGroup("Feedback") {}
    std::unique_ptr<ZXmlBuilderObject> Clone() const override;
    bool AddDevice(const ZXmlFeedbackDevice& device) { return AddClone(device); }
};
