#include "worker/HardwareDescription.h"

#include <cmath>
#include <cstring>
#include <optional>

#include <pugixml.hpp>

#include "core/LeadingNumber.h"
#include "core/ZErrorReport.h"
#include "worker/internal/WorkerErrorTexts.h"

namespace {

constexpr const char* kHardwareDescriptionNetworkDriver = "Z-Network driver";
constexpr const char* kHardwareDescriptionProbeDriver = "Probe feedback driver";

// No entity of a document type is ever expanded: only the five predefined
// ones and character references are decoded.
constexpr unsigned kHardwareDescriptionParseOptions =
    pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol | pugi::parse_fragment;

// The service's documents as the worker reads them: a position among the
// children of one element; a search moves forward from the position and
// leaves it where it was when nothing is found.
class ForwardCursor {
public:
    explicit ForwardCursor(pugi::xml_node top) : m_parent(top) {}

    bool Find(const char* name)
    {
        pugi::xml_node node = m_current ? m_current.next_sibling() : m_parent.first_child();
        for (; node; node = node.next_sibling()) {
            if (node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0) {
                m_current = node;
                return true;
            }
        }
        return false;
    }
    void Enter()
    {
        m_parent = m_current;
        m_current = pugi::xml_node();
    }
    void Leave()
    {
        m_current = m_parent;
        m_parent = m_parent.parent();
    }
    std::string Text() const { return m_current.text().get(); }

private:
    pugi::xml_node m_parent;
    pugi::xml_node m_current;
};

// A signed decimal integer as the C library reads one: blanks skipped,
// reading stops at the first non-digit, no number gives 0. Empty when the
// value lies outside [0, max] (a count, an offset or a number never below 0).
std::optional<int32_t> ReadBoundedInteger(const std::string& text, int32_t max)
{
    int64_t value = 0;
    static_cast<void>(ReadLeadingNumber(text, value));
    if (value < 0 || value > max) return std::nullopt;
    return static_cast<int32_t>(value);
}

// One decimal floating-point number at the start of the text (blanks
// skipped, at most one sign); empty when none was converted or it is not finite.
std::optional<double> ReadDecimal(const std::string& text)
{
    double value = 0.0;
    if (ReadLeadingNumber(text, value) == 0 || !std::isfinite(value)) return std::nullopt;
    return value;
}

// What a reading carries from one element to the next.
struct HardwareDescriptionReading {
    bool strict = false;         // the describe answer: required elements fail
    bool wantFirstCamera = false;
    ConnectedHardware result;
    ControllerRecord controller;  // carried over in events when elements are missing
    std::string lastCameraIdentity;
};

// Optional child of the current element; in a strict reading, its absence is
// the code.
int FindRequired(ForwardCursor& cursor, const HardwareDescriptionReading& reading, const char* name, int code)
{
    if (cursor.Find(name)) return 0;
    return reading.strict ? SetRootErrorFromMap(code, nullptr, ErrorParameter("element", name)) : -1;
}

void ReadGeometry(ForwardCursor& cursor, HardwareDescriptionReading& reading)
{
    if (!cursor.Find("Geometry")) return;
    cursor.Enter();
    std::optional<double> h;
    std::optional<double> tanAlpha;
    if (cursor.Find("h")) h = ReadDecimal(cursor.Text());
    if (cursor.Find("TanAlpha")) tanAlpha = ReadDecimal(cursor.Text());
    cursor.Leave();
    if (h && tanAlpha) reading.result.cameraGeometry[reading.lastCameraIdentity] = CameraGeometry{*h, *tanAlpha};
}

int ReadCamera(ForwardCursor& cursor, HardwareDescriptionReading& reading)
{
    cursor.Enter();
    const int found = FindRequired(cursor, reading, "Identity", VORNWORKER_UPDATECONNECTEDHARDWARE_NOIDENTITYTAGFOUND);
    if (found > 0) return found;
    if (found == 0) {
        const std::string identity = cursor.Text();
        reading.lastCameraIdentity = identity;
        if (reading.wantFirstCamera) {
            reading.result.firstCameraIdentity = identity;
            reading.wantFirstCamera = false;
        }
        reading.result.connectedCameras[identity] = cursor.Find("Name") ? cursor.Text() : identity;
    }
    ReadGeometry(cursor, reading);
    cursor.Leave();
    return 0;
}

int ReadController(ForwardCursor& cursor, HardwareDescriptionReading& reading)
{
    cursor.Enter();
    int found = FindRequired(cursor, reading, "Identity", VORNWORKER_UPDATECONNECTEDHARDWARE_NOIDENTITYTAGFOUND);
    if (found > 0) return found;
    if (found == 0) reading.controller.identity = cursor.Text();
    found = FindRequired(cursor, reading, "IpAddress", VORNWORKER_UPDATECONNECTEDHARDWARE_NOIPADDRESSTAGFOUND);
    if (found > 0) return found;
    if (found == 0) reading.controller.ipAddress = cursor.Text();
    while (cursor.Find("Camera")) {
        const int status = ReadCamera(cursor, reading);
        if (status != 0) return status;
    }
    cursor.Leave();
    reading.controller.cameraIdentity = reading.lastCameraIdentity;
    reading.result.controllers.push_back(reading.controller);
    return 0;
}

int ReadControllers(ForwardCursor& cursor, HardwareDescriptionReading& reading)
{
    while (cursor.Find("Controller")) {
        const int status = ReadController(cursor, reading);
        if (status != 0) return status;
    }
    return 0;
}

// A numeric child of a probe: missing or out of range fails a strict reading
// with the code and leaves the field as it was in an event.
int ReadProbeNumber(ForwardCursor& cursor, const HardwareDescriptionReading& reading, const char* name, int code,
                    int32_t max, int32_t* field)
{
    const int found = FindRequired(cursor, reading, name, code);
    if (found > 0) return found;
    if (found < 0) return 0;
    const std::string text = cursor.Text();
    const std::optional<int32_t> value = ReadBoundedInteger(text, max);
    if (value) {
        *field = *value;
        return 0;
    }
    if (!reading.strict) return 0;
    return SetRootErrorFromMap(code, nullptr, ErrorParameter("element", name) + "," + ErrorParameter("value", text));
}

int ReadProbe(ForwardCursor& cursor, HardwareDescriptionReading& reading, ProbeRecord& probe)
{
    cursor.Enter();
    int found = FindRequired(cursor, reading, "Identity", VORNWORKER_UPDATECONNECTEDHARDWARE_NOPROBEIDENTITYTAGFOUND);
    if (found > 0) return found;
    if (found == 0) probe.serialNumber = cursor.Text();
    found = FindRequired(cursor, reading, "Class", VORNWORKER_UPDATECONNECTEDHARDWARE_NOCLASSTAGFOUND);
    if (found > 0) return found;
    if (found == 0) {
        const std::string probeClass = cursor.Text();
        if (probeClass == "Aerotip") {
            probe.probeClass = PROBECLASS_AEROTIP;
        } else if (probeClass == "VeliqProbe") {
            probe.probeClass = PROBECLASS_VELIQ;
        } else if (reading.strict) {
            return SetRootErrorFromMap(VORNWORKER_UPDATECONNECTEDHARDWARE_INVALIDPROBETYPE, nullptr,
                                       ErrorParameter("class", probeClass));
        }
    }
    struct NumberField {
        const char* name;
        int code;
        int32_t max;
        int32_t* field;
    };
    const NumberField numbers[] = {
        {"Tip", VORNWORKER_UPDATECONNECTEDHARDWARE_NOTIPTAGFOUND, kMaxTipNumber, &probe.tipNumber},
        {"NumberOfMarkers", VORNWORKER_UPDATECONNECTEDHARDWARE_NONUMBEROFMARKERSTAGFOUND, kMaxProbeMarkers,
         &probe.numberOfMarkers},
        {"MarkerOffset", VORNWORKER_UPDATECONNECTEDHARDWARE_NOMARKEROFFSETTAGFOUND, kMaxMarkerOffset,
         &probe.markerOffset},
        {"PortNumber", VORNWORKER_UPDATECONNECTEDHARDWARE_NOPORTNUMBERTAGFOUND, kMaxPortNumber, &probe.portNumber},
    };
    for (const NumberField& number : numbers) {
        const int status = ReadProbeNumber(cursor, reading, number.name, number.code, number.max, number.field);
        if (status != 0) return status;
    }
    found = FindRequired(cursor, reading, "IpAddress", VORNWORKER_UPDATECONNECTEDHARDWARE_NOIPADDRESSTAGFOUND);
    if (found > 0) return found;
    if (found == 0) probe.ipAddress = cursor.Text();
    cursor.Leave();
    if (probe.probeClass == PROBECLASS_AEROTIP) reading.result.aerotipProbes.push_back(probe);
    if (probe.probeClass == PROBECLASS_VELIQ) reading.result.veliqProbes.push_back(probe);
    return 0;
}

int ReadProbes(ForwardCursor& cursor, HardwareDescriptionReading& reading)
{
    ProbeRecord probe;  // not reset between probes: an event's missing child keeps the value before it
    while (cursor.Find("Probe")) {
        const int status = ReadProbe(cursor, reading, probe);
        if (status != 0) return status;
    }
    return 0;
}

// Reads each device of the given kind that has the given name: its
// configuration's content with the reader. Devices of other names are
// skipped unread.
template <class Reader>
int ReadDevices(ForwardCursor& cursor, HardwareDescriptionReading& reading, const char* device, const char* name,
                Reader reader)
{
    while (cursor.Find(device)) {
        cursor.Enter();
        if (!cursor.Find("Identity")) {
            return SetRootErrorFromMap(VORNWORKER_UPDATECONNECTEDHARDWARE_NOIDENTITYTAGFOUND, nullptr,
                                       ErrorParameter("element", device));
        }
        if (cursor.Text() == name) {
            if (!cursor.Find("Configuration")) {
                return SetRootErrorFromMap(VORNWORKER_UPDATECONNECTEDHARDWARE_NOCONFIGURATIONTAGFOUND, nullptr,
                                           ErrorParameter("device", name));
            }
            cursor.Enter();
            const int status = reader(cursor, reading);
            if (status != 0) return status;
            cursor.Leave();
        }
        cursor.Leave();
    }
    return 0;
}

int CheckHardwareDocumentSize(std::string_view text)
{
    if (text.size() <= kHardwareDocumentMaxBytes) return 0;
    return SetRootErrorFromMap(VORNWORKER_UPDATECONNECTEDHARDWARE_DOCUMENTTOOLARGE, nullptr,
                               ErrorParameter("size", std::to_string(text.size())) + "," +
                                   ErrorParameter("maximum", std::to_string(kHardwareDocumentMaxBytes)));
}

// An event's text: whatever the parser built before any fault in it is read.
template <class Reader>
int ReadConfigurationEvent(std::string_view configuration, ConnectedHardware* hardware, Reader reader)
{
    if (const int status = CheckHardwareDocumentSize(configuration); status != 0) return status;
    pugi::xml_document document;
    // The parse result is not consulted: the service's own reader never refused an event either.
    document.load_buffer(configuration.data(), configuration.size(), kHardwareDescriptionParseOptions,
                         pugi::encoding_utf8);
    HardwareDescriptionReading reading;
    ForwardCursor cursor(document);
    if (const int status = reader(cursor, reading); status != 0) return status;
    *hardware = std::move(reading.result);
    return 0;
}

}  // namespace

int ReadHardwareDescription(std::string_view description, ConnectedHardware* hardware)
{
    if (const int status = CheckHardwareDocumentSize(description); status != 0) return status;
    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_buffer(description.data(), description.size(), kHardwareDescriptionParseOptions,
                             pugi::encoding_utf8);
    ForwardCursor cursor(document);
    // A description that is not well-formed to its end is not trusted partly.
    if (!parsed || !cursor.Find("Input")) {
        return SetRootErrorFromMap(VORNWORKER_UPDATECONNECTEDHARDWARE_NOINPUTAVAILABLE, nullptr,
                                   parsed ? std::string() : ErrorParameter("offset", std::to_string(parsed.offset)));
    }
    HardwareDescriptionReading reading;
    reading.strict = true;
    reading.wantFirstCamera = true;
    cursor.Enter();
    int status = ReadDevices(cursor, reading, "InputDevice", kHardwareDescriptionNetworkDriver, ReadControllers);
    if (status != 0) return status;
    cursor.Leave();
    if (cursor.Find("Feedback")) {
        cursor.Enter();
        status = ReadDevices(cursor, reading, "FeedbackDevice", kHardwareDescriptionProbeDriver, ReadProbes);
        if (status != 0) return status;
        cursor.Leave();
    }
    *hardware = std::move(reading.result);
    return 0;
}

int ReadControllerConfiguration(std::string_view configuration, ConnectedHardware* hardware)
{
    return ReadConfigurationEvent(configuration, hardware, ReadControllers);
}

int ReadProbeConfiguration(std::string_view configuration, ConnectedHardware* hardware)
{
    return ReadConfigurationEvent(configuration, hardware, ReadProbes);
}

// 96945 to 96947 stay without a text, as in every older version.
std::span<const ErrorText> HardwareDescriptionErrorTexts()
{
    static constexpr ErrorText kTexts[] = {
        {96903, true,
         "VornWorker::UpdateConnectedHardware() Error. \n\t The describe xml does not have an <Input> section. \n\t "
         "(VORNWORKER_UPDATECONNECTEDHARDWARE_NOINPUTAVAILABLE)"},
        {96904, true,
         "VornWorker::UpdateConnectedHardware() Error. \n\t The expected <Identity> tag could not be found. \n\t "
         "(VORNWORKER_UPDATECONNECTEDHARDWARE_NOIDENTITYTAGFOUND)"},
        {96905, true,
         "VornWorker::UpdateConnectedHardware() Error. \n\t The expected <Configuration> tag could not be found. \n\t "
         "(VORNWORKER_UPDATECONNECTEDHARDWARE_NOCONFIGURATIONTAGFOUND)"},
        {96909, true,
         "VornWorker::UpdateConnectedHardware() Error. \n\t The expected <Identity> tag could not be found. \n\t "
         "(VORNWORKER_UPDATECONNECTEDHARDWARE_NOPROBEIDENTITYTAGFOUND)"},
        {96911, true,
         "VornWorker::UpdateConnectedHardware() Error. \n\t The expected <Tip> tag could not be found. \n\t "
         "(VORNWORKER_UPDATECONNECTEDHARDWARE_NOTIPTAGFOUND)"},
        {96913, true,
         "VornWorker::UpdateConnectedHardware() Error. \n\t Invalid probetype reported by Pylo. \n\t "
         "(VORNWORKER_UPDATECONNECTEDHARDWARE_INVALIDPROBETYPE)"},
        {96954, true,
         "VornWokrer::UpdateConnectedHardware() Error. \n\t The expected <Class> tag could not be found. \n\t "
         "(VORNWORKER_UPDATECONNECTEDHARDWARE_NOCLASSTAGFOUND)"},
        {96969, true,
         "VornWorker::UpdateConnectedHardware() Error. \n\t The expected <IpAddress> tag could not be found. \n\t "
         "(VORNWORKER_UPDATECONNECTEDHARDWARE_NOIPADDRESSTAGFOUND)"},
        {96990, true,
         "VornWorker::UpdateConnectedHardware() Error. \n\t The hardware document is too large to be read. \n\t "
         "(VORNWORKER_UPDATECONNECTEDHARDWARE_DOCUMENTTOOLARGE)"},
    };
    return kTexts;
}
