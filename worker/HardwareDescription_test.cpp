// The controller service's hardware documents, typed from the element rules
// that the service and older worker versions share, read into records or
// refused with the worker's codes.

#include "worker/HardwareDescription.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "core/testsupport/ThreadErrors.h"
#include "sim/ControllerServiceScenario.h"

namespace {

// Readable failure messages for whole readings.
std::string Describe(const ConnectedHardware& h)
{
    // Puts a whole reading on one line, so that a failed comparison shows which list or map
    // differs.
    std::string text = "controllers:";
    for (const ControllerRecord& c : h.controllers) {
        text += " [" + c.identity + "|" + c.ipAddress + "|" + c.cameraIdentity + "]";
    }
    text += " cameras:";
    for (const auto& [id, name] : h.connectedCameras) text += " " + id + "=" + name;
    text += " geometry:";
    for (const auto& [id, g] : h.cameraGeometry) {
        // std::to_string prints six decimals, so geometries that differ only beyond that give the
        // same text. The tests therefore compare the records with == as well.
        text += " " + id + "=" + std::to_string(g.h) + "/" + std::to_string(g.tanAlpha);
    }
    for (const auto* list : {&h.aerotipProbes, &h.veliqProbes}) {
        // The list's address decides the label, because both lists have the same type and may both
        // be empty.
        text += list == &h.aerotipProbes ? " aerotip:" : " veliq:";
        for (const ProbeRecord& p : *list) {
            text += " [" + p.serialNumber + " tip " + std::to_string(p.tipNumber) + " port " +
                    std::to_string(p.portNumber) + " offset " + std::to_string(p.markerOffset) + " markers " +
                    std::to_string(p.numberOfMarkers) + " class " + std::to_string(p.probeClass) + " " +
                    p.ipAddress + "]";
        }
    }
    return text + " first: " + h.firstCameraIdentity;
}

// Arguments follow the order in which a Probe element writes its children. Each field is assigned
// by name, so the result does not depend on the order in which the record declares them.
ProbeRecord Probe(const std::string& serial, int32_t probeClass, int32_t tip, int32_t markers, int32_t offset,
                  int32_t port, const std::string& ip)
{
    ProbeRecord probe;
    probe.serialNumber = serial;
    probe.probeClass = probeClass;
    probe.tipNumber = tip;
    probe.numberOfMarkers = markers;
    probe.markerOffset = offset;
    probe.portNumber = port;
    probe.ipAddress = ip;
    return probe;
}

// A description around the given content of the network driver's
// configuration and of the probe driver's configuration.
std::string Description(const std::string& controllers, const std::string& probes)
{
    // The result has two top-level elements, Input and Feedback, with no common root, as the
    // reader accepts them. Both arguments are inserted unescaped, so a case can pass broken or
    // incomplete XML. An empty argument still leaves a Configuration element in place, which
    // counts as present but holds nothing to read.
    return "<Input><InputDevice><Identity>Z-Network driver</Identity><Configuration>" + controllers +
           "</Configuration></InputDevice></Input><Feedback><FeedbackDevice><Identity>Probe feedback driver</Identity>"
           "<Configuration>" + probes + "</Configuration></FeedbackDevice></Feedback>";
}

// The camera has neither Name nor Geometry: its display name falls back to its identity, and it
// gets no geometry entry.
const std::string kOneController =
    "<Controller><Identity>C1</Identity><IpAddress>10.0.0.1</IpAddress>"
    "<Camera><Identity>S1</Identity></Camera></Controller>";

// The numbers are passed as text so that cases can write values that no int32_t holds, such as
// 99999999999999999999999 markers.
std::string OneProbe(const std::string& tip, const std::string& markers, const std::string& offset,
                     const std::string& port)
{
    return "<Probe><Identity>P1</Identity><Class>Aerotip</Class><Tip>" + tip + "</Tip><NumberOfMarkers>" + markers +
           "</NumberOfMarkers><MarkerOffset>" + offset + "</MarkerOffset><PortNumber>" + port +
           "</PortNumber><IpAddress>10.0.1.1</IpAddress></Probe>";
}

// The reading expected from a description built on kOneController, plus the given Aerotip probes.
// The geometry map stays empty because that camera has none. A change to kOneController must be
// repeated here.
ConnectedHardware OneControllerWith(std::vector<ProbeRecord> aerotip)
{
    ConnectedHardware h;
    h.controllers = {{"C1", "10.0.0.1", "S1"}};
    h.connectedCameras = {{"S1", "S1"}};
    h.firstCameraIdentity = "S1";
    h.aerotipProbes = std::move(aerotip);
    return h;
}

// What a reading that fails must leave alone.
ConnectedHardware Sentinel()
{
    // No document in these tests contains these values, so a partial write by a failed reading
    // shows up, and so does a leftover after a successful one.
    ConnectedHardware h;
    h.controllers = {{"old", "0.0.0.0", "oldcam"}};
    h.firstCameraIdentity = "oldcam";
    return h;
}

// Nested(2) gives <a><a></a></a>. Each level takes 7 bytes, so the 100000 levels used below make
// 700000 bytes. That stays under the cap of 1048576, so the text gets as far as the parser instead
// of being refused for its size.
std::string Nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<a>";
    for (int i = 0; i < depth; ++i) text += "</a>";
    return text;
}

// One describe answer and its outcome. For a nonzero code the expected record is not looked at;
// the test then demands an untouched Sentinel() instead.
struct DescriptionCase {
    const char* name;
    std::string text;
    // Checked twice when it is not 0: as the returned value and as the thread's root error.
    int code;
    ConnectedHardware expected;  // when code is 0
};

// The reading of kFullDescription, written out by hand; the two must be changed together.
ConnectedHardware FullReading()
{
    ConnectedHardware h;
    // The second controller has no camera: it carries the first one's last camera.
    h.controllers = {{"C1", "10.0.0.1", "S2"}, {"C2", "10.0.0.2", "S2"}, {"C3", "10.0.0.3", "S3"}};
    // S2 and S3 have no Name element, so their identities serve as display names.
    h.connectedCameras = {{"S1", "Left"}, {"S2", "S2"}, {"S3", "S3"}};
    // S2 is absent because its TanAlpha "abc" is no number, and one unreadable half drops the
    // whole geometry. S3 is kept: "1e-3xyz" reads as 0.001, since text after a number is ignored.
    h.cameraGeometry = {{"S1", {1.5, 0.25}}, {"S3", {-2.0, 1e-3}}};
    // A2 stands after V1 in the document; each list keeps the document's order among its own
    // probes. Its tip "none" is read as 0, whereas a Tip element that is absent altogether is
    // refused. Its marker count " +12 LEDs" gives 12.
    h.aerotipProbes = {Probe("A1", PROBECLASS_AEROTIP, 3, 9, 0, 1, "10.0.1.1"),
                       Probe("A2", PROBECLASS_AEROTIP, 0, 12, 9, 2, "10.0.1.2")};
    h.veliqProbes = {Probe("V1", PROBECLASS_VELIQ, 12, 40, 16, 7, "10.0.1.3")};
    // The first camera of the document, although C1's own record names S2, the last of its two
    // cameras.
    h.firstCameraIdentity = "S1";
    return h;
}

// Devices other than the two drivers come first to show that they are passed over. The keyboard's
// empty Controller would raise the missing identity code if it were read, and the button box has
// no Configuration, which is an error only for the two drivers. The Version element between
// Identity and Configuration shows that unknown children are skipped by the forward search.
const std::string kFullDescription =
    "<?xml version=\"1.0\"?>\n"
    "<Input>\n"
    " <InputDevice><Identity>Keyboard</Identity><Configuration><Controller/></Configuration></InputDevice>\n"
    " <InputDevice><Identity>Z-Network driver</Identity><Version>2</Version><Configuration>\n"
    "  <Controller><Identity>C1</Identity><IpAddress>10.0.0.1</IpAddress>\n"
    "   <Camera><Identity>S1</Identity><Name>Left</Name>"
    "<Geometry><h>1.5</h><TanAlpha> 0.25</TanAlpha></Geometry></Camera>\n"
    "   <Camera><Identity>S2</Identity><Geometry><h>1.5</h><TanAlpha>abc</TanAlpha></Geometry></Camera>\n"
    "  </Controller>\n"
    "  <Controller><Identity>C2</Identity><IpAddress>10.0.0.2</IpAddress></Controller>\n"
    "  <Controller><Identity>C3</Identity><IpAddress>10.0.0.3</IpAddress>\n"
    "   <Camera><Identity>S3</Identity><Geometry><h>-2</h><TanAlpha>1e-3xyz</TanAlpha></Geometry></Camera>\n"
    "  </Controller>\n"
    " </Configuration></InputDevice>\n"
    "</Input>\n"
    "<Feedback>\n"
    " <FeedbackDevice><Identity>Button box</Identity></FeedbackDevice>\n"
    " <FeedbackDevice><Identity>Probe feedback driver</Identity><Configuration>\n"
    "  <Probe><Identity>A1</Identity><Class>Aerotip</Class><Tip>3</Tip><NumberOfMarkers>9</NumberOfMarkers>"
    "<MarkerOffset>0</MarkerOffset><PortNumber>1</PortNumber><IpAddress>10.0.1.1</IpAddress></Probe>\n"
    "  <Probe><Identity>V1</Identity><Class>VeliqProbe</Class><Tip>12</Tip><NumberOfMarkers>40</NumberOfMarkers>"
    "<MarkerOffset>16</MarkerOffset><PortNumber>7</PortNumber><IpAddress>10.0.1.3</IpAddress></Probe>\n"
    "  <Probe><Identity>A2</Identity><Class>Aerotip</Class><Tip>none</Tip><NumberOfMarkers> +12 LEDs</NumberOfMarkers>"
    "<MarkerOffset>9</MarkerOffset><PortNumber>2</PortNumber><IpAddress>10.0.1.2</IpAddress></Probe>\n"
    " </Configuration></FeedbackDevice>\n"
    "</Feedback>\n";

// The refusals follow the order in which the reader looks for elements: each probe case from "no
// tip" on adds one more element than the last and expects the code of the next one missing. A new
// required element therefore needs a case at its place in this chain, and the cases after it need
// the element added. The two misplaced-element cases expect the code of the child that was passed
// over: an address before the identity counts as a missing address, a class before the identity as
// a missing class.
std::vector<DescriptionCase> DescriptionCases()
{
    // Input is required but Feedback is not: a description without it succeeds and gives empty
    // probe lists.
    ConnectedHardware noProbes = OneControllerWith({});
    // A successful reading can be entirely empty. It still replaces what the record held before,
    // so Sentinel() must be gone afterwards.
    ConnectedHardware noControllers;
    // Several cases hide an empty Controller behind an identity that must not match, such as the
    // driver's name with a trailing space or an unexpanded entity; a match would show as the
    // missing identity code. "cut short" ends inside the closing Configuration tag, and a text
    // that does not parse is reported like one without Input. The limits are tried on both sides,
    // for instance tip 255 and 256. The offset 4294967296 is 2 to the power 32: cut to 32 bits it
    // would become 0 and pass, so the range must be checked on the full value.
    return {
        {"full", kFullDescription, 0, FullReading()},
        {"no feedback", "<Input><InputDevice><Identity>Z-Network driver</Identity><Configuration>" + kOneController +
                            "</Configuration></InputDevice></Input>", 0, noProbes},
        {"other device with an invalid configuration",
         "<Input><InputDevice><Identity>Z-Network driver </Identity><Configuration><Controller/></Configuration>"
         "</InputDevice></Input>", 0, noControllers},
        {"no input", "<Feedback/>", VORNWORKER_UPDATECONNECTEDHARDWARE_NOINPUTAVAILABLE, {}},
        {"empty", "", VORNWORKER_UPDATECONNECTEDHARDWARE_NOINPUTAVAILABLE, {}},
        {"cut short", Description(kOneController, OneProbe("3", "9", "0", "1")).substr(0, 200),
         VORNWORKER_UPDATECONNECTEDHARDWARE_NOINPUTAVAILABLE, {}},
        {"device without identity", "<Input><InputDevice><Configuration/></InputDevice></Input>",
         VORNWORKER_UPDATECONNECTEDHARDWARE_NOIDENTITYTAGFOUND, {}},
        {"network driver without configuration",
         "<Input><InputDevice><Identity>Z-Network driver</Identity></InputDevice></Input>",
         VORNWORKER_UPDATECONNECTEDHARDWARE_NOCONFIGURATIONTAGFOUND, {}},
        {"probe driver without configuration",
         "<Input/><Feedback><FeedbackDevice><Identity>Probe feedback driver</Identity></FeedbackDevice></Feedback>",
         VORNWORKER_UPDATECONNECTEDHARDWARE_NOCONFIGURATIONTAGFOUND, {}},
        {"controller without identity", Description("<Controller><IpAddress>1</IpAddress></Controller>", ""),
         VORNWORKER_UPDATECONNECTEDHARDWARE_NOIDENTITYTAGFOUND, {}},
        {"controller without address", Description("<Controller><Identity>C1</Identity></Controller>", ""),
         VORNWORKER_UPDATECONNECTEDHARDWARE_NOIPADDRESSTAGFOUND, {}},
        {"address before identity",
         Description("<Controller><IpAddress>1</IpAddress><Identity>C1</Identity></Controller>", ""),
         VORNWORKER_UPDATECONNECTEDHARDWARE_NOIPADDRESSTAGFOUND, {}},
        {"camera without identity",
         Description("<Controller><Identity>C1</Identity><IpAddress>1</IpAddress><Camera><Name>x</Name></Camera>"
                     "</Controller>", ""),
         VORNWORKER_UPDATECONNECTEDHARDWARE_NOIDENTITYTAGFOUND, {}},
        {"probe without identity", Description(kOneController, "<Probe><Class>Aerotip</Class></Probe>"),
         VORNWORKER_UPDATECONNECTEDHARDWARE_NOPROBEIDENTITYTAGFOUND, {}},
        {"probe without class", Description(kOneController, "<Probe><Identity>P1</Identity><Tip>3</Tip></Probe>"),
         VORNWORKER_UPDATECONNECTEDHARDWARE_NOCLASSTAGFOUND, {}},
        {"class before identity",
         Description(kOneController, "<Probe><Class>Aerotip</Class><Identity>P1</Identity></Probe>"),
         VORNWORKER_UPDATECONNECTEDHARDWARE_NOCLASSTAGFOUND, {}},
        {"unknown class", Description(kOneController, "<Probe><Identity>P1</Identity><Class>Probe</Class></Probe>"),
         VORNWORKER_UPDATECONNECTEDHARDWARE_INVALIDPROBETYPE, {}},
        {"no tip", Description(kOneController, "<Probe><Identity>P1</Identity><Class>Aerotip</Class></Probe>"),
         VORNWORKER_UPDATECONNECTEDHARDWARE_NOTIPTAGFOUND, {}},
        {"no marker count",
         Description(kOneController, "<Probe><Identity>P1</Identity><Class>Aerotip</Class><Tip>3</Tip></Probe>"),
         VORNWORKER_UPDATECONNECTEDHARDWARE_NONUMBEROFMARKERSTAGFOUND, {}},
        {"no marker offset",
         Description(kOneController, "<Probe><Identity>P1</Identity><Class>Aerotip</Class><Tip>3</Tip>"
                                     "<NumberOfMarkers>9</NumberOfMarkers></Probe>"),
         VORNWORKER_UPDATECONNECTEDHARDWARE_NOMARKEROFFSETTAGFOUND, {}},
        {"no port",
         Description(kOneController, "<Probe><Identity>P1</Identity><Class>Aerotip</Class><Tip>3</Tip>"
                                     "<NumberOfMarkers>9</NumberOfMarkers><MarkerOffset>0</MarkerOffset></Probe>"),
         VORNWORKER_UPDATECONNECTEDHARDWARE_NOPORTNUMBERTAGFOUND, {}},
        {"no probe address",
         Description(kOneController, "<Probe><Identity>P1</Identity><Class>Aerotip</Class><Tip>3</Tip>"
                                     "<NumberOfMarkers>9</NumberOfMarkers><MarkerOffset>0</MarkerOffset>"
                                     "<PortNumber>1</PortNumber></Probe>"),
         VORNWORKER_UPDATECONNECTEDHARDWARE_NOIPADDRESSTAGFOUND, {}},
        {"highest accepted numbers", Description(kOneController, OneProbe("255", "1024", "1024", "65535")), 0,
         OneControllerWith({Probe("P1", PROBECLASS_AEROTIP, 255, 1024, 1024, 65535, "10.0.1.1")})},
        {"negative tip", Description(kOneController, OneProbe("-1", "9", "0", "1")),
         VORNWORKER_UPDATECONNECTEDHARDWARE_NOTIPTAGFOUND, {}},
        {"tip too high", Description(kOneController, OneProbe("256", "9", "0", "1")),
         VORNWORKER_UPDATECONNECTEDHARDWARE_NOTIPTAGFOUND, {}},
        {"negative marker count", Description(kOneController, OneProbe("3", "-9", "0", "1")),
         VORNWORKER_UPDATECONNECTEDHARDWARE_NONUMBEROFMARKERSTAGFOUND, {}},
        {"huge marker count", Description(kOneController, OneProbe("3", "99999999999999999999999", "0", "1")),
         VORNWORKER_UPDATECONNECTEDHARDWARE_NONUMBEROFMARKERSTAGFOUND, {}},
        {"marker count just too high", Description(kOneController, OneProbe("3", "1025", "0", "1")),
         VORNWORKER_UPDATECONNECTEDHARDWARE_NONUMBEROFMARKERSTAGFOUND, {}},
        {"negative marker offset", Description(kOneController, OneProbe("3", "9", "-2147483648", "1")),
         VORNWORKER_UPDATECONNECTEDHARDWARE_NOMARKEROFFSETTAGFOUND, {}},
        {"marker offset too high", Description(kOneController, OneProbe("3", "9", "4294967296", "1")),
         VORNWORKER_UPDATECONNECTEDHARDWARE_NOMARKEROFFSETTAGFOUND, {}},
        {"port too high", Description(kOneController, OneProbe("3", "9", "0", "65536")),
         VORNWORKER_UPDATECONNECTEDHARDWARE_NOPORTNUMBERTAGFOUND, {}},
        {"deep nesting is walked past",
         "<Input>" + Nested(100000) + "<InputDevice><Identity>Z-Network driver</Identity><Configuration>" +
             kOneController + "</Configuration></InputDevice></Input>",
         0, noProbes},
        {"entities of a document type are not expanded",
         "<!DOCTYPE d [<!ENTITY z \"Z-Network driver\"><!ENTITY a \"&z;&z;&z;&z;&z;&z;&z;&z;\">]>"
         "<Input><InputDevice><Identity>&z;</Identity><Configuration><Controller/></Configuration></InputDevice>"
         "<InputDevice><Identity>&a;</Identity></InputDevice></Input>",
         0, noControllers},
        {"too large", "<Input>" + std::string(10 * 1024 * 1024, ' ') + "</Input>",
         VORNWORKER_UPDATECONNECTEDHARDWARE_DOCUMENTTOOLARGE, {}},
    };
}

TEST(HardwareDescription, DescriptionsGiveRecordsOrTheirCodes)
{
    for (const DescriptionCase& c : DescriptionCases()) {
        SCOPED_TRACE(c.name);
        // An error is already set, so the root code check below passes only if the failed reading
        // puts its own code in its place.
        GetThreadErrorHandler()->SetRootError(1, "earlier error");
        ConnectedHardware hardware = Sentinel();
        const int code = ReadHardwareDescription(c.text, &hardware);
        EXPECT_EQ(code, c.code);
        if (c.code == 0) {
            // The text comparison comes first for its readable message; the record comparison
            // after it is the exact one.
            EXPECT_EQ(Describe(hardware), Describe(c.expected));
            EXPECT_EQ(hardware, c.expected);
        } else {
            EXPECT_EQ(RootCode(), c.code);
            EXPECT_EQ(hardware, Sentinel());
        }
    }
}

// There is no code here, because each of these events is accepted with 0, even one that yields no
// records.
struct EventCase {
    const char* name;
    bool probes;  // the probe driver's text, else the network driver's
    std::string text;
    ConnectedHardware expected;
};

std::vector<EventCase> EventCases()
{
    // firstCameraIdentity stays empty in both expected records, since only the describe answer
    // fills it.
    ConnectedHardware controllers;
    // Missing elements keep what the controller or camera before them had.
    controllers.controllers = {{"C1", "10.0.0.1", "S1"}, {"C1", "10.0.0.9", "S1"}, {"C3", "10.0.0.9", "S1"}};
    // The second controller's camera has no identity and so counts as S1 again. Its Name
    // "nameless" does not replace the display name.
    controllers.connectedCameras = {{"S1", "S1"}};
    // S1's first geometry was 1 and 1. The nameless camera carries the identity S1, so its 2 and 3
    // overwrite that entry.
    controllers.cameraGeometry = {{"S1", {2.0, 3.0}}};
    ConnectedHardware probes;
    // A1 brings only its identity and class; tip 3, 9 markers, offset 0, port 1 and the address
    // come from X, which was read but not kept. A2's class is unknown, so it stays Aerotip, and
    // its tip -4 and 70000 markers are out of range and count as missing, which leaves 3 and 9.
    probes.aerotipProbes = {Probe("A1", PROBECLASS_AEROTIP, 3, 9, 0, 1, "10.0.1.1"),
                            Probe("A2", PROBECLASS_AEROTIP, 3, 9, 0, 1, "10.0.1.1")};
    // V1 changes the class and the marker count; the other numbers and the address still come from
    // X, three probes earlier.
    probes.veliqProbes = {Probe("V1", PROBECLASS_VELIQ, 3, 40, 0, 1, "10.0.1.1")};
    // The unfinished "<Probe" and the deep nesting give an empty record and no error. The
    // Controller at the end of the probes text is ignored by the probe reader.
    return {
        {"controllers", false,
         "<Controller><Identity>C1</Identity><IpAddress>10.0.0.1</IpAddress><Camera><Identity>S1</Identity>"
         "<Geometry><h>1</h><TanAlpha>1</TanAlpha></Geometry></Camera></Controller>\n"
         "<Controller><IpAddress>10.0.0.9</IpAddress><Camera><Name>nameless</Name>"
         "<Geometry><h>2</h><TanAlpha>3</TanAlpha></Geometry></Camera></Controller>\n"
         "<Controller><Identity>C3</Identity></Controller>",
         controllers},
        {"probes", true,
         // The first has no class and is not kept; the records are not reset between probes.
         "<Probe><Identity>X</Identity><Class>Probe</Class><Tip>3</Tip><NumberOfMarkers>9</NumberOfMarkers>"
         "<MarkerOffset>0</MarkerOffset><PortNumber>1</PortNumber><IpAddress>10.0.1.1</IpAddress></Probe>"
         "<Probe><Identity>A1</Identity><Class>Aerotip</Class></Probe>"
         "<Probe><Identity>A2</Identity><Class>Probe</Class><Tip>-4</Tip>"
         "<NumberOfMarkers>70000</NumberOfMarkers></Probe>"
         "<Probe><Identity>V1</Identity><Class>VeliqProbe</Class><NumberOfMarkers>40</NumberOfMarkers></Probe>"
         "<Controller/>",
         probes},
        {"nothing readable", true, "<Probe", {}},
        {"deep nesting", false, Nested(100000), {}},
    };
}

TEST(HardwareDescription, ConfigurationEventsKeepWhatWasReadBefore)
{
    for (const EventCase& c : EventCases()) {
        SCOPED_TRACE(c.name);
        // Values carry over only within one event's text. What the record held before the call is
        // replaced, so nothing of Sentinel() may remain, its first camera included.
        ConnectedHardware hardware = Sentinel();
        const int code =
            c.probes ? ReadProbeConfiguration(c.text, &hardware) : ReadControllerConfiguration(c.text, &hardware);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(Describe(hardware), Describe(c.expected));
        EXPECT_EQ(hardware, c.expected);
    }
}

TEST(HardwareDescription, OversizedEventsAreRefusedAndChangeNothing)
{
    // The two tags add 15 bytes to a filling that already equals the cap, so the text is just over
    // it at 1048591 bytes. It is otherwise well formed, which leaves its size as the only ground
    // for refusal.
    const std::string huge = "<Probe>" + std::string(kHardwareDocumentMaxBytes, ' ') + "</Probe>";
    // The same Probe text serves both readers, because the size is judged before the content
    // matters.
    for (const bool probes : {false, true}) {
        GetThreadErrorHandler()->SetRootError(1, "earlier error");
        ConnectedHardware hardware = Sentinel();
        const int code =
            probes ? ReadProbeConfiguration(huge, &hardware) : ReadControllerConfiguration(huge, &hardware);
        EXPECT_EQ(code, VORNWORKER_UPDATECONNECTEDHARDWARE_DOCUMENTTOOLARGE);
        EXPECT_EQ(RootCode(), VORNWORKER_UPDATECONNECTEDHARDWARE_DOCUMENTTOOLARGE);
        EXPECT_EQ(hardware, Sentinel());
    }
}

// The simulated controller service answers the describe request in the
// layout read here: its scenario's hardware comes back whole.
TEST(HardwareDescription, TheSimulatedServiceDescribesItsScenario)
{
    vornsim::ControllerServiceScenario scenario;
    // The names contain & and <, which XML must escape, so they come back whole only if the
    // service escapes them and the reader undoes it. C3 has an empty name, and C2 is flagged as
    // having no geometry.
    scenario.controllers = {{"K2", "10.0.0.2", {{"C3", "", true, 2.0, -0.25}}},
                            {"K1 & co", "10.0.0.1", {{"C1", "Left <1>", true, 1.25, 0.5}, {"C2", "Right", false}}}};
    // V-1 carries zeros among its numbers: zero is a valid value here, not a missing one.
    scenario.probes = {{"4711", "Aerotip", 3, 4, 0, 1, "10.0.0.5"}, {"V-1", "VeliqProbe", 12, 0, 0, 2, "10.0.0.6"}};
    ConnectedHardware hardware;
    // Stops the test on failure, since comparing an unfilled record would only add noise.
    ASSERT_EQ(ReadHardwareDescription(scenario.DescribeHardware(), &hardware), 0);

    ConnectedHardware expected;
    // Controllers keep the scenario's order, K2 before K1, and each names its last camera: C2
    // rather than C1 for the second.
    expected.controllers = {{"K2", "10.0.0.2", "C3"}, {"K1 & co", "10.0.0.1", "C2"}};
    expected.connectedCameras = {{"C1", "Left <1>"}, {"C2", "Right"}, {"C3", "C3"}};
    expected.cameraGeometry = {{"C1", {1.25, 0.5}}, {"C3", {2.0, -0.25}}};
    // The record orders its fields differently from the scenario's probe, so 3, 4, 0, 1 above
    // appears here as 3, 1, 0, 4. Take care when copying values between the two.
    expected.aerotipProbes = {{"4711", 3, 1, 0, 4, PROBECLASS_AEROTIP, "10.0.0.5"}};
    expected.veliqProbes = {{"V-1", 12, 2, 0, 0, PROBECLASS_VELIQ, "10.0.0.6"}};
    // First by position in the document, not by identity: K2 is described first, so C3 wins over
    // C1.
    expected.firstCameraIdentity = "C3";
    EXPECT_EQ(Describe(hardware), Describe(expected));
    EXPECT_EQ(hardware, expected);
}


// A camera's geometry is kept only when both numbers read; a number with two
// signs is none, as the C library reads it.
TEST(HardwareDescription, GeometryNumbersTakeOneSign)
{
    struct GeometryCase {
        const char* h;
        bool kept;
        double value;
    };
    // One leading sign and leading spaces are accepted. "inf" is turned down just like "x", so no
    // infinite value reaches a geometry. The accepted values are exact in binary, which allows
    // comparing them with ==.
    const GeometryCase cases[] = {{"1.5", true, 1.5},    {"+1.5", true, 1.5},   {" -1.5", true, -1.5},
                                  {"+-1.5", false, 0.0}, {"--1.5", false, 0.0}, {"++1.5", false, 0.0},
                                  {"-+1.5", false, 0.0}, {"inf", false, 0.0},   {"x", false, 0.0}};
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.h);
        // TanAlpha is readable in each case, so h alone decides whether the geometry is kept.
        const std::string text = Description("<Controller><Identity>C1</Identity><IpAddress>10.0.0.1</IpAddress>"
                                             "<Camera><Identity>S1</Identity><Geometry><h>" + std::string(c.h) +
                                             "</h><TanAlpha>0.5</TanAlpha></Geometry></Camera></Controller>", "");
        ConnectedHardware hardware;
        // Even the strict describe reading returns 0 for an unreadable geometry number: the camera
        // merely goes without geometry.
        ASSERT_EQ(ReadHardwareDescription(text, &hardware), 0);
        if (c.kept) {
            EXPECT_EQ(hardware.cameraGeometry, (CameraGeometryMap{{"S1", CameraGeometry{c.value, 0.5}}}));
        } else {
            // No entry at all is expected, rather than one with a zero standing in for the
            // unreadable number.
            EXPECT_TRUE(hardware.cameraGeometry.empty());
        }
    }
}

}  // namespace
