/*
 * Writes device declarations and their priorities as XML, and holds the program-wide agent
 * description. The four device kinds pass their element name to the common base, whose AppendXml
 * lays out the whole element; they differ otherwise in their priority class and in whether the
 * constructor takes a master flag. A device owns its priority, which is absent until SetPriority
 * stores one, and copying a device clones it. The agent description belongs to no device: SetAgent
 * and GetAgent reach the single instance under its lock.
 */
#include "setup_model/ZXmlDevice.h"

#include <mutex>

#include "core/NoDestructor.h"
#include "setup_model/internal/XmlText.h"

using setup_text::AppendInt;
using setup_text::AppendText;

namespace {

// One agent description per program: the set-up root states who writes the
// set-up, and every device's settings text names that writer, whichever
// thread builds it. The lock lets one thread replace it while others read.
struct GuardedAgent {
    std::mutex lock;
    ZXmlAgentDescription agent;  // under lock
};

// The local static is built on the first call, and the language lets only one thread build it, so
// there is no set-up order to keep.
GuardedAgent& Agent()
{
    // Never destroyed: a set-up written while the program exits still finds it.
    static NoDestructor<GuardedAgent> agent;
    return *agent;
}

// The line feeds around the number come from the open and close strings: with 3, the initialise
// step reads "<Initialise>\n3\n</Initialise>\n".
void AppendValueElement(std::string& out, const char* open, int32_t value, const char* close)
{
    out += open;
    AppendInt(out, value);
    out += close;
}

}  // namespace

void ZXmlDevicePriority::AppendXml(std::string& out) const
{
    out += "<Priority>\n";
    AppendValueElement(out, "<Initialise>\n", m_initialise, "\n</Initialise>\n");
    out += "</Priority>\n";
}

std::unique_ptr<ZXmlBuilderObject> ZXmlDevicePriority::Clone() const
{
    return std::make_unique<ZXmlDevicePriority>(*this);
}

// Writes the complete Priority element itself and does not call the base version, which would
// close the element after the initialise step. Negative numbers are written like any others.
void ZXmlInputDevicePriority::AppendXml(std::string& out) const
{
    out += "<Priority>\n";
    AppendValueElement(out, "<Initialise>\n", m_initialise, "\n</Initialise>\n");
    AppendValueElement(out, "<Arm>\n", m_arm, "\n</Arm>\n");
    AppendValueElement(out, "<Start>\n", m_start, "\n</Start>\n");
    AppendValueElement(out, "<Stop>\n", m_stop, "\n</Stop>\n");
    AppendValueElement(out, "<Disarm>\n", m_disarm, "\n</Disarm>\n");
    out += "</Priority>\n";
}

// The override keeps the full type when a device clones its priority through a base reference; a
// copy made as the base class would lose the four extra steps.
std::unique_ptr<ZXmlBuilderObject> ZXmlInputDevicePriority::Clone() const
{
    return std::make_unique<ZXmlInputDevicePriority>(*this);
}

// This class and the control and feedback ones inherit the base text unchanged. They override
// Clone so that a copy keeps its own class.
std::unique_ptr<ZXmlBuilderObject> ZXmlOutputDevicePriority::Clone() const
{
    return std::make_unique<ZXmlOutputDevicePriority>(*this);
}

std::unique_ptr<ZXmlBuilderObject> ZXmlControlDevicePriority::Clone() const
{
    return std::make_unique<ZXmlControlDevicePriority>(*this);
}

std::unique_ptr<ZXmlBuilderObject> ZXmlFeedbackDevicePriority::Clone() const
{
    return std::make_unique<ZXmlFeedbackDevicePriority>(*this);
}

ZXmlDevice::ZXmlDevice(std::string elementName, std::string id, std::string identity, std::string settings,
                       std::string label, bool disabled, bool critical, bool master)
    : m_elementName(std::move(elementName)),
      m_id(std::move(id)),
      m_label(std::move(label)),
      m_identity(std::move(identity)),
      m_disabled(disabled),
      m_settings(std::move(settings)),
      m_critical(critical),
      m_master(master)
{
}

// Written out because the unique_ptr member rules out a default copy. The priority is cloned, so
// changing it in the copy does not reach the original. A new member must be added to this list by
// hand, or copies will silently lack its value.
ZXmlDevice::ZXmlDevice(const ZXmlDevice& other)
    : ZXmlBuilderObject(other),
      m_elementName(other.m_elementName),
      m_id(other.m_id),
      m_label(other.m_label),
      m_identity(other.m_identity),
      m_priority(other.m_priority ? CloneAs(*other.m_priority) : nullptr),
      m_disabled(other.m_disabled),
      m_settings(other.m_settings),
      m_critical(other.m_critical),
      m_master(other.m_master)
{
}

ZXmlDevice::~ZXmlDevice() = default;

// The order of elements is fixed: label, identity, priority, then settings or the disable mark,
// then master. Identity goes through the text helper, whereas settings are pasted as they are
// because they are XML already.
void ZXmlDevice::AppendXml(std::string& out) const
{
    setup_text::AppendOpeningWithId(out, m_elementName, m_id);
    setup_text::AppendLabelBlock(out, m_label);
    out += "<Identity>";
    AppendText(out, m_identity);
    out += "</Identity>\n";
    if (m_priority) m_priority->AppendXml(out);
    // A disabled device writes the disable mark in place of its settings, and GetSettings is not
    // called at all. Its priority has already been written by then.
    if (!m_disabled) {
        // A device may make its settings text from parts of its own.
        const std::string settings = GetSettings();
        // The text comes from a virtual call that may build it anew, so it is fetched once and
        // that one result is both tested and written.
        if (settings.empty()) {
            out += "<Settings/>\n";
        } else {
            out += "<Settings>\n";
            out += settings;
            out += "\n</Settings>\n";
        }
        // Critical is written for an enabled device only. Disabling hides the mark in the text but
        // leaves the flag, so it returns when the device is enabled again.
        if (m_critical) out += "<Critical/>\n";
    } else {
        out += "<Disable/>\n";
    }
    // Outside the branch, so a disabled master device still carries its mark.
    if (m_master) out += "<Master/>\n";
    out += "</";
    out += m_elementName;
    out += ">\n";
}

void ZXmlDevice::SetAgent(const std::string& name, int32_t identity, const std::string& version,
                          const std::string& settings)
{
    GuardedAgent& agent = Agent();
    std::lock_guard<std::mutex> hold(agent.lock);
    // All four fields are replaced under one hold of the lock, so a reader cannot get the name of
    // one agent with the version of another.
    agent.agent = ZXmlAgentDescription{name, identity, version, settings};
}

ZXmlAgentDescription ZXmlDevice::GetAgent()
{
    GuardedAgent& agent = Agent();
    std::lock_guard<std::mutex> hold(agent.lock);
    // The returned copy is made before the lock is released, so the caller can use it freely while
    // another thread sets a new description.
    return agent.agent;
}

ZXmlInputDevice::ZXmlInputDevice(std::string id, std::string identity, std::string settings, std::string label,
                                 bool disabled, bool critical, bool master)
    : ZXmlDevice("InputDevice", std::move(id), std::move(identity), std::move(settings), std::move(label), disabled,
                 critical, master)
{
}

std::unique_ptr<ZXmlBuilderObject> ZXmlInputDevice::Clone() const
{
    // Builds exactly this class. A class derived from it needs its own Clone, or its copies become
    // plain input devices and lose its overrides.
    return std::make_unique<ZXmlInputDevice>(*this);
}

void ZXmlInputDevice::SetPriority(int32_t initialise, int32_t arm, int32_t start, int32_t stop, int32_t disarm)
{
    // One step at zero or above keeps the whole set: -1, -1, 5, -1, -1 stores a priority that
    // writes 5 for start and -1 for the other four steps.
    if (initialise < 0 && arm < 0 && start < 0 && stop < 0 && disarm < 0) {
        ReplacePriority(nullptr);
        return;
    }
    ReplacePriority(std::make_unique<ZXmlInputDevicePriority>(initialise, arm, start, stop, disarm));
}

// Only input devices take the master flag at construction; output, control and feedback devices
// start with it false, though the base setter can still change it.
ZXmlOutputDevice::ZXmlOutputDevice(std::string id, std::string identity, std::string settings, std::string label,
                                   bool disabled, bool critical)
    : ZXmlDevice("OutputDevice", std::move(id), std::move(identity), std::move(settings), std::move(label), disabled,
                 critical, false)
{
}

std::unique_ptr<ZXmlBuilderObject> ZXmlOutputDevice::Clone() const
{
    return std::make_unique<ZXmlOutputDevice>(*this);
}

void ZXmlOutputDevice::SetPriority(int32_t initialise)
{
    // Zero counts as a priority and is written; -1 stores null, which drops any earlier priority
    // and leaves the element out.
    ReplacePriority(initialise < 0 ? nullptr : std::make_unique<ZXmlOutputDevicePriority>(initialise));
}

ZXmlControlDevice::ZXmlControlDevice(std::string id, std::string identity, std::string settings, std::string label,
                                     bool disabled, bool critical)
    : ZXmlDevice("ControlDevice", std::move(id), std::move(identity), std::move(settings), std::move(label), disabled,
                 critical, false)
{
}

std::unique_ptr<ZXmlBuilderObject> ZXmlControlDevice::Clone() const
{
    return std::make_unique<ZXmlControlDevice>(*this);
}

void ZXmlControlDevice::SetPriority(int32_t initialise)
{
    // The object stored is new each time, so the former priority is freed, not updated.
    ReplacePriority(initialise < 0 ? nullptr : std::make_unique<ZXmlControlDevicePriority>(initialise));
}

ZXmlFeedbackDevice::ZXmlFeedbackDevice(std::string id, std::string identity, std::string settings, std::string label,
                                       bool disabled, bool critical)
    : ZXmlDevice("FeedbackDevice", std::move(id), std::move(identity), std::move(settings), std::move(label),
                 disabled, critical, false)
{
}

std::unique_ptr<ZXmlBuilderObject> ZXmlFeedbackDevice::Clone() const
{
    return std::make_unique<ZXmlFeedbackDevice>(*this);
}

// Calls on the same device do not add up: 4 followed by -1 leaves it without a priority, just as
// before the first call.
void ZXmlFeedbackDevice::SetPriority(int32_t initialise)
{
    ReplacePriority(initialise < 0 ? nullptr : std::make_unique<ZXmlFeedbackDevicePriority>(initialise));
}
