/*
 * Keeps devices in the order they were added and writes them inside one XML element. A device
 * enters through AddClone, which looks its id up with GetDevice first, or through the copy
 * constructor; both store clones, so two groups share no device. The Clone of each concrete group
 * relies on that copy constructor.
 */
#include "setup_model/ZXmlDeviceGroup.h"

ZXmlDeviceGroup::ZXmlDeviceGroup(const ZXmlDeviceGroup& other)
    : ZXmlBuilderObject(other), m_elementName(other.m_elementName)
{
    m_devices.reserve(other.m_devices.size());
    for (const auto& device : other.m_devices) {
        // A null clone is left out, so AppendXml and GetDevice can dereference the entries
        // unchecked.
        if (auto copy = CloneAs(*device)) m_devices.push_back(std::move(copy));
    }
}

ZXmlDeviceGroup::~ZXmlDeviceGroup() = default;

void ZXmlDeviceGroup::AppendXml(std::string& out) const
{
    out += '<';
    out += m_elementName;
    out += ">\n";
    for (const auto& device : m_devices) device->AppendXml(out);
    out += "</";
    out += m_elementName;
    out += ">\n";
}

ZXmlDevice* ZXmlDeviceGroup::GetDevice(const std::string& id) const
{
    for (const auto& device : m_devices) {
        if (device->IdText() == id) return device.get();
    }
    return nullptr;
}

bool ZXmlDeviceGroup::AddClone(const ZXmlDevice& device)
{
    if (GetDevice(device.IdText()) != nullptr) return false;
    std::unique_ptr<ZXmlDevice> copy = CloneAs(device);
    if (!copy) return false;   // a bare base device has nothing to write
    m_devices.push_back(std::move(copy));
    return true;
}

std::unique_ptr<ZXmlBuilderObject> ZXmlInputDeviceGroup::Clone() const
{
    return std::make_unique<ZXmlInputDeviceGroup>(*this);
}

std::unique_ptr<ZXmlBuilderObject> ZXmlOutputDeviceGroup::Clone() const
{
    return std::make_unique<ZXmlOutputDeviceGroup>(*this);
}

void ZXmlOutputDeviceGroup::GetDevice(const std::string& id, ZXmlOutputDevice*& device) const
{
    // The one-argument lookup is the base one, kept visible by the using-declaration in the
    // header; the cast gives null both for a missing id and for a device of another kind.
    device = dynamic_cast<ZXmlOutputDevice*>(GetDevice(id));
}

std::unique_ptr<ZXmlBuilderObject> ZXmlControlDeviceGroup::Clone() const
{
    return std::make_unique<ZXmlControlDeviceGroup>(*this);
}

std::unique_ptr<ZXmlBuilderObject> ZXmlFeedbackDeviceGroup::Clone() const
{
    return std::make_unique<ZXmlFeedbackDeviceGroup>(*this);
}
