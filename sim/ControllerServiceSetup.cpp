#include "sim/ControllerServiceSetup.h"

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace vornsim {
namespace {

constexpr const char* kSetupOutputDevice = "Pylo output driver";
// How the set-up names the sources of the image mode's outputs, one per LED
// of the LED inputs ("Send Image Mode Led 3 Out").
constexpr std::string_view kSetupImageLedSource = "Send Image Mode Led ";
// The operations of the automatic reference bar are named "Ezq <serial> ...".
constexpr std::string_view kSetupBarSource = "Ezq ";

// The text without the blanks and line ends around it ("\n1\n" reads "1").
std::string SetupTrimmedText(const char* text)
{
    std::string trimmed(text);
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!trimmed.empty() && blank(trimmed.back())) trimmed.pop_back();
    size_t start = 0;
    while (start < trimmed.size() && blank(trimmed[start])) ++start;
    return trimmed.substr(start);
}

int ValueTypeOf(const char* word)
{
    if (std::strcmp(word, "1D") == 0) return 1;
    if (std::strcmp(word, "3D") == 0) return 2;
    if (std::strcmp(word, "6D") == 0) return 3;
    if (std::strcmp(word, "time") == 0) return 4;
    return 0;
}

}  // namespace

bool ReadOutputChannelGroups(std::string setupXml, std::vector<ControllerServiceChannelGroup>& groups,
                             std::string& error)
{
    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        // An element's text is kept in the element itself where it can be: a
        // long set-up then makes half the nodes, and child_value reads both.
        document.load_buffer_inplace(setupXml.data(), setupXml.size(),
                                     pugi::parse_default | pugi::parse_fragment | pugi::parse_embed_pcdata);
    if (!parsed) {
        error = std::string("the set-up is no XML: ") + parsed.description() + " at offset " +
                std::to_string(parsed.offset);
        return false;
    }
    std::vector<ControllerServiceChannelGroup> found;
    // Every OutputDevice element wherever it stands, in document order, walked
    // without recursion so that a deeply nested text cannot exhaust the stack;
    // on the way, the ids of the evaluations and the sources of the engine's
    // output channels of the device, by channel number.
    std::vector<pugi::xml_node> devices;
    std::set<std::string> evaluations;
    std::map<std::string, std::string> channelSources;
    for (pugi::xml_node node = document.first_child(); node;) {
        if (std::strcmp(node.name(), "OutputDevice") == 0) devices.push_back(node);
        if (std::strcmp(node.name(), "Evaluation") == 0 && node.attribute("id")) {
            evaluations.insert(node.attribute("id").value());
        }
        if (std::strcmp(node.name(), "OutputChannel") == 0 &&
            std::strcmp(node.attribute("device").value(), kSetupOutputDevice) == 0) {
            channelSources[node.attribute("nr").value()] = node.child("Source").attribute("ref").value();
        }
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling()) node = node.parent();
        if (node) node = node.next_sibling();
    }
    for (const pugi::xml_node device : devices) {
        if (std::strcmp(device.child_value("Identity"), kSetupOutputDevice) != 0) continue;
        for (const pugi::xml_node group : device.child("Settings").children("ChannelGroup")) {
            ControllerServiceChannelGroup channels;
            bool everyChannelSampled = true;
            for (const pugi::xml_node channel : group.children("Channel")) {
                const auto source = channelSources.find(SetupTrimmedText(channel.child_value("Number")));
                if (source == channelSources.end() || evaluations.count(source->second) == 0) {
                    everyChannelSampled = false;
                }
                channels.inputLeds.push_back(source != channelSources.end() &&
                                             source->second.rfind(kSetupImageLedSource, 0) == 0);
                channels.barPose.push_back(source != channelSources.end() &&
                                           source->second.rfind(kSetupBarSource, 0) == 0);
                const char* word = channel.child_value("DataType");
                const int type = ValueTypeOf(word);
                if (type == 0) {
                    error = "channel group " + std::to_string(found.size()) + " has a channel of data type \"" +
                            word + "\"";
                    return false;
                }
                channels.valueTypes.push_back(type);
            }
            channels.sampledOnly = !channels.valueTypes.empty() && everyChannelSampled;
            found.push_back(std::move(channels));
        }
    }
    groups = std::move(found);
    return true;
}

std::string SetupWithPoints(int n)
{
    std::string setup = "<Initialisation>\n<OutputDevice id=\"PyloOut\">\n<Identity>Pylo output driver</Identity>\n"
                        "<Settings>\n<BufferSize>1</BufferSize>\n<ChannelGroup>\n";
    for (int i = 0; i < n; ++i) {
        setup += "<Channel>\n<Number>" + std::to_string(i) + "</Number>\n<DataType>3D</DataType>\n</Channel>\n";
    }
    return setup + "</ChannelGroup>\n</Settings>\n</OutputDevice>\n</Initialisation>\n";
}

}  // namespace vornsim
