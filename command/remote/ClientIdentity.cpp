/*
 * Reads a client's identity document, writes the reply to it, and decides which protocol and which
 * replacement client are acceptable. Parser and writer share one name table, whose index ties an
 * element to its field. Reading starts from defaults and overwrites just what the document holds,
 * so unusable input gives an identity and no error. The functions keep no state between calls.
 */
#include "command/remote/ClientIdentity.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <pugixml.hpp>

#include "core/LeadingNumber.h"

namespace {

constexpr const char* kIdentityElement = "ClientIdentity";
// The order counts: the parser searches in it and assigns by index, and the reply writes by the
// same indexes.
constexpr const char* kChildNames[] = {"InstanceIdentifier", "ApplicationCode", "ApplicationVersion",
                                       "ApplicationDisplayName", "VornTCPProtocolVersion"};
constexpr int kSupportedMajor = 2;
constexpr int kSupportedMinor = 0;

// atoi without its undefined overflow: the nearest limit instead.
int32_t ReadAsAtoi(const std::string& text)
{
    // 64 bits leave room for the clamp: 99999999999 becomes 2147483647, where a plain cast would
    // wrap.
    int64_t value = 0;
    if (ReadLeadingNumber(text, value) == 0) return 0;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// A single pass over the input, so the ampersand of an inserted entity is not escaped again.
// Quotes stay as they are, which suits element content but not attribute values.
void AppendEscaped(std::string& out, const std::string& text)
{
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
}

void AppendElement(std::string& out, const char* name, const std::string& value)
{
    out += '<';
    out += name;
    out += '>';
    AppendEscaped(out, value);
    out += "</";
    out += name;
    out += ">\r\n";
}

}  // namespace

ClientIdentity ParseClientIdentity(const std::string& text, IdentityDefaults defaults)
{
    ClientIdentity identity;
    if (defaults == IdentityDefaults::kAdmission) {
        identity.applicationVersion = "0.0";
        identity.applicationDisplayName = "unknown";
        identity.protocolVersion = "0.0";
    }
    // Read as UTF-8, which pugixml passes through unchanged: the texts stay the
    // bytes the client sent (its code page), as every text on the wire.
    pugi::xml_document document;
    if (!document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8)) return identity;
    const pugi::xml_node root = document.document_element();
    if (std::strcmp(root.name(), kIdentityElement) != 0) return identity;

    // found is kept apart from the value, so an element that is present but empty replaces its
    // default: an empty ApplicationVersion gives an empty text, not "0.0".
    std::string values[5];
    bool found[5] = {};
    // Each child is looked for after the one found before it.
    pugi::xml_node from = root.first_child();
    // from moves only on a match, so a missing child does not hide the later ones. A repeated
    // child is ignored, as the search for its name ends at the first match.
    for (int i = 0; i < 5; ++i) {
        for (pugi::xml_node child = from; child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element || std::strcmp(child.name(), kChildNames[i]) != 0) continue;
            values[i] = child.text().get();
            found[i] = true;
            from = child.next_sibling();
            break;
        }
    }
    if (found[0]) identity.instanceIdentifier = ReadAsAtoi(values[0]);
    if (found[1]) identity.applicationCode = ReadAsAtoi(values[1]);
    if (found[2]) identity.applicationVersion = values[2];
    if (found[3]) identity.applicationDisplayName = values[3];
    if (found[4]) identity.protocolVersion = values[4];
    return identity;
}

std::string WriteClientIdentityReply(const ClientIdentity& identity, int status)
{
    std::string out = "<ClientIdentity>\r\n";
    AppendElement(out, kChildNames[0], std::to_string(identity.instanceIdentifier));
    AppendElement(out, kChildNames[1], std::to_string(identity.applicationCode));
    AppendElement(out, kChildNames[2], identity.applicationVersion);
    AppendElement(out, kChildNames[3], identity.applicationDisplayName);
    AppendElement(out, kChildNames[4], identity.protocolVersion);
    AppendElement(out, "Status", std::to_string(status));
    out += "</ClientIdentity>\r\n";
    return out;
}

bool IsSupportedProtocolVersion(const std::string& protocolText)
{
    const size_t dot = protocolText.find('.');
    const std::string major = protocolText.substr(0, dot);
    // Without a dot the minor part needs its own case: npos + 1 wraps to 0 and substr would return
    // the whole text, so "2" would read as minor 2 and be refused.
    const std::string minor = dot == std::string::npos ? std::string() : protocolText.substr(dot + 1);
    return ReadAsAtoi(major) == kSupportedMajor && ReadAsAtoi(minor) == kSupportedMinor;
}

bool DenoteSameClient(const ClientIdentity& first, const ClientIdentity& second)
{
    return first.instanceIdentifier == second.instanceIdentifier && first.applicationCode == second.applicationCode;
}

bool MayReplaceConnectedClient(const ClientIdentity& connected, const std::string& connectedPeer,
                               const ClientIdentity& candidate, const std::string& candidatePeer)
{
    // Two unknown addresses are both empty and would compare equal, so an empty one rules the
    // replacement out.
    return DenoteSameClient(connected, candidate) && !connectedPeer.empty() && connectedPeer == candidatePeer;
}
