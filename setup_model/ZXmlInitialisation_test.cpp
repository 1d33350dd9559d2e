/*
 * Checks the set-up root by building small set-ups and comparing the XML text or the stored
 * elements with what is expected. A shared helper makes the roots with the same agent and
 * namespace, so their documents differ only by what a test adds and by the debug flags. The tests
 * go from the empty document through order, carriage returns, debug copies, refused input and
 * handed-over elements to a whole document compared with a file. That larger set-up also serves
 * the clone test.
 */
#include "setup_model/ZXmlInitialisation.h"

#include <clocale>
#include <fstream>
#include <locale>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "core/ZErrorMap.h"
#include "core/testsupport/TempFolder.h"
#include "setup_model/ZXmlFileOutputDevice.h"
#include "setup_model/ZXmlFunctionCatalogue.h"
#include "setup_model/ZXmlProbeDevices.h"
#include "setup_model/ZXmlPyloDevices.h"
#include "setup_model/ZXmlStaticTCPDevices.h"

namespace {

// The four device groups are written even when empty, whereas engines, event mapping and
// visualisations leave no trace until one exists.
constexpr char kEmptyDocument[] =
    "<Initialisation xmlns=\"http://www.vorn.example/acq/par/v1.0/initialisation\">\n"
    "<Input>\n</Input>\n<Output>\n</Output>\n<Control>\n</Control>\n<Feedback>\n</Feedback>\n"
    "</Initialisation>\n";

// With the default flags of 0 no mask can share a bit, so such a root makes no debug copies
// whatever mask a test passes. The agent given here turns up again in the settings of the debug
// file device.
std::unique_ptr<ZXmlInitialisation> MakeRoot(int32_t debugFlags = 0)
{
    return std::make_unique<ZXmlInitialisation>("Vorn", 2600, "3.1.0.0", "", debugFlags, kSetupNamespaceUri);
}

size_t Count(const std::string& text, const std::string& piece)
{
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
    return count;
}

TEST(ZXmlInitialisation, EmptyRootWritesTheFourGroupsOnly)
{
    auto root = MakeRoot();
    EXPECT_EQ(root->WriteXml(), kEmptyDocument);
    EXPECT_EQ(root->GetNumberOfEngines(), 0u);
}

TEST(ZXmlInitialisation, WritesEnginesInTheOrderTheirNumbersWereFirstUsed)
{
    auto root = MakeRoot();
    const ZXmlVariable variable("Counter", "", 1, XVT_STANDARD);
    // Engine 2 is used before engine 0, so a writer that sorted by number would fail. The text
    // shows the path as a word: buffered stands for engine 2 and unbuffered for engine 0.
    root->AddVariable(2, &variable, 0);
    root->AddVariable(0, &variable, 0);
    EXPECT_EQ(root->GetEngine(2), root->GetEngine(2));
    EXPECT_EQ(root->GetNumberOfEngines(), 2u);
    const std::string text = root->WriteXml();
    const size_t buffered = text.find("<Engine>\n<Path>buffered</Path>\n");
    const size_t unbuffered = text.find("<Engine>\n<Path>unbuffered</Path>\n");
    ASSERT_NE(buffered, std::string::npos);
    ASSERT_NE(unbuffered, std::string::npos);
    EXPECT_LT(buffered, unbuffered);
}

TEST(ZXmlInitialisation, WritesTheEventMappingOnlyOnceRequested)
{
    auto root = MakeRoot();
    // Writing comes before the first request here, as it must not make the mapping itself. The
    // later check also fixes the place: straight after the feedback group and, with no
    // visualisation, last in the root.
    EXPECT_EQ(root->WriteXml().find("EventMapping"), std::string::npos);
    EXPECT_EQ(root->GetEventMapping(), root->GetEventMapping());
    EXPECT_NE(root->WriteXml().find("</Feedback>\n<EventMapping>\n</EventMapping>\n</Initialisation>\n"),
              std::string::npos);
}

TEST(ZXmlInitialisation, DropsCarriageReturnsFromTheWholeDocument)
{
    auto root = MakeRoot();
    ZXmlPyloControlDevice control("PyloCtl");
    control.SetLabel("first\r\nsecond");
    root->GetControlDeviceGroup()->AddDevice(control);
    ZXmlVisualisation visualisation(std::make_unique<ZXmlScene>("VRML97", "#VRML V2.0 utf8\r\nGroup { }\r\n"),
                                    std::make_unique<ZXmlSceneSettings>());
    root->AddVisualisation(&visualisation);
    // A feedback message for a peer keeps its CR LF, as character references.
    ZXmlMessageEvent press("Probe Control", "S,0,SHORTPRESSED");
    const ZXmlFeedbackAction scanner("A1\r\n", "Scanner");
    press.AddAction(&scanner);
    root->GetEventMapping()->AddEvent(&press);
    const std::string text = root->WriteXml();
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_NE(text.find("<Message>A1&#13;&#10;</Message>\n<Channel ref=\"Scanner\"/>"), std::string::npos);
    EXPECT_NE(text.find("<Label>\nfirst\nsecond\n</Label>\n"), std::string::npos);
    // The scene text ends with a line feed of its own and the writer adds one before the end tag,
    // hence the empty line.
    EXPECT_NE(text.find("<Scene format=\"VRML97\">#VRML V2.0 utf8\nGroup { }\n\n</Scene>\n"), std::string::npos);
    std::string appended = "\r";
    root->AppendXml(appended);   // what was in the buffer before is not the root's to change
    EXPECT_EQ(appended, "\r" + text);
}

TEST(ZXmlInitialisation, DebugMaskOfZeroOrOutsideTheFlagsCopiesNothing)
{
    auto nullRoot = MakeRoot(0xFF);
    nullRoot->AddVariable(0, nullptr, 0xFF);   // a missing variable is ignored, debug copy included
    nullRoot->AddVisualisation(nullptr);
    EXPECT_EQ(nullRoot->GetEngine(0)->GetNumberOfVariables(), 0u);
    EXPECT_EQ(nullRoot->GetOutputDeviceGroup()->GetDeviceCount(), 0u);
    // The root keeps 0x110 & 0xFF = 0x10. Mask 0 has no bit at all, 0x20 has a different one, and
    // 0x100 matches only the bit that was cut off, so none of the three asks for a copy.
    for (uint32_t mask : {0u, 0x20u, 0x100u}) {
        SCOPED_TRACE(mask);
        auto root = MakeRoot(0x110);   // only 0x10 survives the eight bits
        const ZXmlVariable variable("Probe Pose", "", 3, XVT_STANDARD);
        root->AddVariable(0, &variable, mask);
        ZXmlEngine* engine = root->GetEngine(0);
        EXPECT_EQ(engine->GetNumberOfVariables(), 1u);
        EXPECT_EQ(engine->GetNumberOfOutputChannelGroups(), 0u);
        EXPECT_EQ(engine->GetNumberOfOperations(), 0u);
        EXPECT_EQ(root->GetOutputDeviceGroup()->GetDeviceCount(), 0u);
    }
}

TEST(ZXmlInitialisation, DebugVariablesShareOneGroupAndOneFileDevice)
{
    // 0x30 switches on two bits. The mask 0x10 shares one of them, and 0x60 shares 0x20 although
    // its 0x40 is off: one common bit is enough.
    auto root = MakeRoot(0x30);
    const ZXmlVariable plain("Plain", "", 1, XVT_STANDARD);
    const ZXmlVariable first("A", "", 1, XVT_STANDARD);
    const ZXmlVariable second("B", "", 3, XVT_STANDARD);
    // A plain variable goes in first so that the copy names begin at v_2: they count all variables
    // of the engine, while the channel numbers count only the debug channels and begin at 0.
    root->AddVariable(1, &plain, 0);
    root->AddVariable(1, &first, 0x10);
    root->AddVariable(1, &second, 0x60);

    ZXmlEngine* engine = root->GetEngine(1);
    ASSERT_EQ(engine->GetNumberOfOutputChannelGroups(), 1u);
    ZXmlOutputChannelGroup* group = root->GetOutputChannelGroup(1, 0);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetLabel(), "___DEBUG_OUTPUT___");
    EXPECT_EQ(group->WriteXml(),
              "<OutputChannelGroup>\n<Label>\n___DEBUG_OUTPUT___\n</Label>\n"
              "<OutputChannel device=\"___DEBUG_FILEOUT___\" nr=\"0\" id=\"A Debug Output\">\n"
              "<Source ref=\"Copy v_2\"/>\n</OutputChannel>\n"
              "<OutputChannel device=\"___DEBUG_FILEOUT___\" nr=\"1\" id=\"B Debug Output\">\n"
              "<Source ref=\"Copy v_3\"/>\n</OutputChannel>\n"
              "</OutputChannelGroup>\n");

    ASSERT_EQ(engine->GetNumberOfOperations(), 2u);
    const struct {
        const char* copyId;
        const char* from;
        const char* name;
    } copies[] = {{"Copy v_2", "A", "Copy1D"}, {"Copy v_3", "B", "Copy6D"}};
    for (uint32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(copies[i].copyId);
        ZXmlFunction* function = nullptr;
        ASSERT_EQ(engine->GetOperation(i, function), 0);
        auto* copy = dynamic_cast<ZXmlCopy*>(function);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetId(), copies[i].copyId);
        EXPECT_EQ(copy->GetFunctionName(), copies[i].name);
        ZXmlOperand* from = nullptr;
        ASSERT_EQ(copy->GetOperand(from), 0);
        EXPECT_EQ(from->GetRef(), copies[i].from);
    }

    // Both debug variables offered a device under the same id and the group kept the first, so
    // there is one device with two channels.
    ASSERT_EQ(root->GetOutputDeviceGroup()->GetDeviceCount(), 1u);
    ZXmlOutputDevice* device = nullptr;
    root->GetOutputDeviceGroup()->GetDevice("___DEBUG_FILEOUT___", device);
    ASSERT_NE(device, nullptr);
    const std::string settings = device->GetSettings();
    // rfind with position 0 can match only at the very start, so a result of 0 means the settings
    // begin with this text. It holds values that AddDebugCopy passes: the name DebugOut, buffer
    // size 0, block size 50, then 101 and 1000.
    EXPECT_EQ(settings.rfind("<FileName>DebugOut</FileName>\n<ExistingFile>increment</ExistingFile>\n"
                             "<BufferMode>linear</BufferMode>\n<BufferSize>0</BufferSize>\n<BlockSize>50</BlockSize>\n"
                             "<MergeOnClose/>\n<PctDiskFullError>101.000000</PctDiskFullError>\n"
                             "<CheckDiskSpacePeriodMs>1000</CheckDiskSpacePeriodMs>",
                             0),
              0u);
    EXPECT_NE(settings.find("<Channel>\n<Number>0</Number>\n<Name>v_2</Name>\n<DataType>1D</DataType>\n"
                            "<WriteData/><WriteQuality/><WriteStatus/><WriteTimestamp/>\n</Channel>\n"),
              std::string::npos);
    EXPECT_NE(settings.find("<Channel>\n<Number>1</Number>\n<Name>v_3</Name>\n<DataType>6D</DataType>\n"
                            "<RotationConvention>matrix-columnwise</RotationConvention>\n"),
              std::string::npos);
    EXPECT_NE(settings.find("<Identity>2600</Identity>\n<Name>Vorn</Name>\n<Version>3.1.0.0</Version>"),
              std::string::npos);
}

// Value type 0 falls to the default of MakeCopy, which gives null. The operation is left out, but
// the steps after it still run: one channel in the debug group and one in the file device, with an
// empty data type.
TEST(ZXmlInitialisation, VariableWithoutValueTypeGetsChannelsButNoCopy)
{
    auto root = MakeRoot(0x40);
    const ZXmlVariable variable("Raw", "", 0, 1);
    root->AddVariable(0, &variable, 0x40);
    EXPECT_EQ(root->GetEngine(0)->GetNumberOfOperations(), 0u);
    ASSERT_NE(root->GetOutputChannelGroup(0, 0), nullptr);
    EXPECT_EQ(root->GetOutputChannelGroup(0, 0)->GetChannelCount(), 1u);
    ZXmlOutputDevice* device = nullptr;
    root->GetOutputDeviceGroup()->GetDevice("___DEBUG_FILEOUT___", device);
    ASSERT_NE(device, nullptr);
    EXPECT_NE(device->GetSettings().find("<Name>v_1</Name>\n<DataType></DataType>"), std::string::npos);
}

TEST(ZXmlInitialisation, ForeignDeviceUnderTheDebugIdGetsNoChannel)
{
    auto root = MakeRoot(0x10);
    // A device of another kind takes the debug id first. The group keeps it, the cast to a file
    // device then fails and the file channel is skipped.
    root->GetOutputDeviceGroup()->AddDevice(ZXmlPyloOutputDevice("___DEBUG_FILEOUT___", 0, 1, 0));
    const ZXmlVariable variable("A", "", 1, XVT_STANDARD);
    root->AddVariable(0, &variable, 0x10);
    EXPECT_EQ(root->GetOutputDeviceGroup()->GetDeviceCount(), 1u);
    // The full Name element is counted because v_1 also occurs in the id of the copy.
    EXPECT_EQ(Count(root->WriteXml(), "<Name>v_1</Name>"), 0u);
}

TEST(ZXmlInitialisation, DesiredGroupNumberThatIsTakenIsReported)
{
    auto root = MakeRoot();
    const ZXmlOutputChannelGroup group("Results");
    // The first group gets number 0 as wished. The second gets 1, not the 0 asked for, so the call
    // reports an error; the group is kept all the same, as the count of 2 below shows.
    EXPECT_EQ(root->AddOutputChannelGroup(3, &group, 0), 0);
    EXPECT_EQ(root->AddOutputChannelGroup(3, &group, 0), ZXMLINITIALISATION_ADDOUTPUTCHANNELGROUP_GROUPNUMBERNOTAVAILABLE);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), 1222901);
    EXPECT_NE(GetThreadErrorHandler()->GetRootErrorText().find("The desired group number is not available."),
              std::string::npos);
    EXPECT_EQ(root->GetEngine(3)->GetNumberOfOutputChannelGroups(), 2u);
    EXPECT_EQ(root->AddOutputChannelGroup(3, nullptr), -1);
    EXPECT_NE(root->GetOutputChannelGroup(3, 1), nullptr);
    EXPECT_EQ(root->GetOutputChannelGroup(3, 2), nullptr);
    EXPECT_EQ(root->GetOutputChannelGroup(7, 0), nullptr);
    EXPECT_EQ(root->GetNumberOfEngines(), 2u);   // looking made engine 7
}

TEST(ZXmlInitialisation, RegistersTheVisualisationIndexText)
{
    // No operation raises it, but error-code exports list it.
    EXPECT_EQ(ZErrorMap::GetInstance().GetErrorText(ZXMLINITIALISATION_GETVISUALISATION_INDEXOUTOFRANGE),
              "ZXmlInitialisation::GetVisualisation() Error \n\t The index is out of range. \n\t Index: ${index}, "
              "max index: ${maxIndex}. \n\t (ZXMLINITIALISATION_GETVISUALISATION_INDEXOUTOFRANGE)");
}

TEST(ZXmlInitialisation, PassesOnTheEnginesRefusalOfAnEvaluation)
{
    auto root = MakeRoot();
    const ZXmlCopy1D evaluation(XFK_EVALUATION, "E");
    // An evaluation is refused with the engine's code, whereas null counts as success with nothing
    // added; the count of 0 covers both.
    EXPECT_EQ(root->AddOperation(0, &evaluation), 1122502);
    EXPECT_EQ(root->AddOperation(0, nullptr), 0);
    EXPECT_EQ(root->GetEngine(0)->GetNumberOfOperations(), 0u);
}

// The builder hands the elements of a large set-up over instead of having
// them copied: the root keeps those very elements, refuses the same kinds,
// makes the same debug copies and writes the same document.
TEST(ZXmlInitialisation, ElementsHandedOverAreKeptAndWrittenAsCopiesWould)
{
    // Builds the same elements on each call and adds them either by pointer, to be copied, or by
    // handing them over. The lambda returns nothing, which the ASSERT macros need; a failed one
    // leaves only the lambda, not the test.
    const auto fill = [](ZXmlInitialisation& root, bool handOver) {
        auto variable = std::make_unique<ZXmlVariable>("V", "T", 3, XVT_STANDARD);
        auto transform = std::make_unique<ZXmlTransform6D>(XFK_OPERATION, "T");
        const ZXmlOperand pose("P"), tool("Tool");
        transform->SetOperands(&pose, &tool);
        const ZXmlValue1D ninety(90, 0, 0);
        auto constant = std::make_unique<ZXmlConstant>("C", "", &ninety);
        auto counter = std::make_unique<ZXmlCircularIncrement>(XFK_EVALUATION, "Counter");
        auto group = std::make_unique<ZXmlEvaluationGroup>("G", "");
        auto wrongKind = std::make_unique<ZXmlCopy1D>(XFK_EVALUATION, "E");
        if (!handOver) {
            root.AddVariable(0, variable.get(), 0x10);
            EXPECT_EQ(root.AddOperation(0, transform.get()), 0);
            root.AddConstant(0, constant.get());
            EXPECT_EQ(group->AddEvaluation(counter.get()), 0);
            root.AddEvaluationGroup(0, group.get());
            EXPECT_EQ(root.AddOperation(0, wrongKind.get()), 1122502);
            return;
        }
        // The addresses must be noted before the moves, which empty the pointers. They serve only
        // to show that the engine holds the very same objects.
        const ZXmlVariable* const keptVariable = variable.get();
        const ZXmlFunction* const keptTransform = transform.get();
        root.AddVariable(0, std::move(variable), 0x10);
        EXPECT_EQ(root.AddOperation(0, std::move(transform)), 0);
        root.AddConstant(0, std::move(constant));
        EXPECT_EQ(group->AddEvaluation(std::move(counter)), 0);
        EXPECT_EQ(root.AddEvaluationGroup(0, std::move(group)), 0);
        EXPECT_EQ(root.AddOperation(0, std::move(wrongKind)), 1122502);
        // An empty unique_ptr is spelled out because a bare nullptr would pick the overload that
        // takes a plain pointer.
        EXPECT_EQ(root.AddOperation(0, std::unique_ptr<ZXmlFunction>()), 0);
        root.AddVariable(0, std::unique_ptr<ZXmlVariable>(), 0x10);

        ZXmlVariable* variableHeld = nullptr;
        ZXmlFunction* transformHeld = nullptr;
        ASSERT_EQ(root.GetEngine(0)->GetVariable(0, variableHeld), 0);
        ASSERT_EQ(root.GetEngine(0)->GetOperation(1, transformHeld), 0);   // 0: the debug copy
        EXPECT_EQ(variableHeld, keptVariable);
        EXPECT_EQ(transformHeld, keptTransform);
    };
    auto copied = MakeRoot(0x10);
    fill(*copied, false);
    auto handedOver = MakeRoot(0x10);
    fill(*handedOver, true);
    // The transform and the variable's debug copy; the refused one is not there.
    EXPECT_EQ(handedOver->GetEngine(0)->GetNumberOfOperations(), 2u);
    EXPECT_EQ(handedOver->GetEngine(0)->GetNumberOfVariables(), 1u);
    EXPECT_EQ(handedOver->WriteXml(), copied->WriteXml());
    EXPECT_NE(handedOver->WriteXml().find("<Source ref=\"Copy v_1\"/>"), std::string::npos);
}

// One small set-up of every kind of element this side of the model adds,
// against a document written by hand.
std::unique_ptr<ZXmlInitialisation> SmallSetup()
{
    // Checks in this function use EXPECT, because ASSERT needs a function returning void and this
    // one returns the root.
    auto root = MakeRoot();
    root->GetControlDeviceGroup()->AddDevice(ZXmlPyloControlDevice("PyloCtl"));
    root->GetControlDeviceGroup()->AddDevice(ZXmlProbeControlDevice("ProbeCtl"));
    root->GetFeedbackDeviceGroup()->AddDevice(ZXmlPyloFeedbackDevice("PyloFb"));
    ZXmlProbeFeedbackDevice probes("ProbeFb");
    FltMatrix limits(1, 2);
    // Values with a fraction, such as 15.5 here and 2.5 below, give the decimal-comma check
    // something to catch.
    limits(0, 0) = 15.5;
    limits(0, 1) = 40;
    EXPECT_EQ(probes.AddProbe("AT-0042", 12, 50, 800, 300, 1000, 2, limits, 5000, 1001), 0);
    root->GetFeedbackDeviceGroup()->AddDevice(probes);
    root->GetFeedbackDeviceGroup()->AddDevice(ZXmlStaticTCPFeedbackDevice("ScannerFb"));

    ZXmlPyloOutputDevice link("PyloOut", 1, 10, 0);
    uint32_t number = 0;
    EXPECT_TRUE(link.CreateOutputChannel(3, number, 0));
    root->GetOutputDeviceGroup()->AddDevice(link);
    ZXmlStaticTCPOutputDevice scanner("ScannerOut", 0, -1);
    scanner.AddChannel(2, "%.3f %.3f %.3f\r\n", "invalid\r\n", 0);
    root->GetOutputDeviceGroup()->AddDevice(scanner);

    const ZXmlValue1D offset(2.5, 0, 0);
    const ZXmlConstant constant("Offset", "", &offset);
    root->AddConstant(0, &constant);
    const ZXmlVariable counter("Counter", "", 1, XVT_STANDARD);
    root->AddVariable(1, &counter, 0x10);   // no debug flags: no copy

    // The request alone is enough: it makes an empty mapping, which is then written.
    root->GetEventMapping();
    ZXmlVisualisation visualisation(std::make_unique<ZXmlScene>("VRML97", "#VRML V2.0 utf8\r\nGroup { }"),
                                    std::make_unique<ZXmlSceneSettings>());
    visualisation.SetVersion("1.0");
    const ZXmlExternRoute route("Probe Pose", "PROBE.set_transform", "1.0");
    visualisation.AddExternRoute(&route);
    root->AddVisualisation(&visualisation);
    return root;
}

TEST(ZXmlInitialisation, WritesASmallSetupAsExpected)
{
    const std::string expected = ReadWholeFile(std::string(VORN_TESTDATA_DIR) + "/" + "small_setup.xml");
    // Stops before the comparisons if the file gave no text, so the failure points at the test
    // data and not at the writer.
    ASSERT_FALSE(expected.empty());
    auto root = SmallSetup();
    EXPECT_EQ(root->WriteXml(), expected);
    EXPECT_EQ(root->WriteXml(), expected);   // writing changes nothing

    // A decimal-comma locale must not reach the document.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no decimal-comma locale";
    // C and C++ each have a global locale, and number formatting can go through either, so both
    // are set. The set-up is built anew as well as written under them, which also covers numbers
    // turned into text while the elements are made.
    const std::locale previous = std::locale::global(std::locale("de_DE.UTF-8"));
    const std::string underComma = SmallSetup()->WriteXml();
    std::locale::global(previous);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(underComma, expected);
}

TEST(ZXmlInitialisation, CloneWritesTheSameDocumentAfterItsSourceIsGone)
{
    auto root = SmallSetup();
    const ZXmlVariable debug("D", "", 2, XVT_STANDARD);
    auto debugRoot = MakeRoot(0x10);
    debugRoot->AddVariable(0, &debug, 0x10);
    // The two sources cover different parts: the first has an event mapping and a visualisation,
    // the second a debug copy with its operation, channel group and file device. The loop goes
    // over pointers to the owners so that it can destroy the originals.
    for (std::unique_ptr<ZXmlInitialisation>* source : {&root, &debugRoot}) {
        const std::string text = (*source)->WriteXml();
        std::unique_ptr<ZXmlInitialisation> clone = CloneAs(**source);
        // The source is gone before the clone writes, so the clone must hold its own parts; one
        // still belonging to the source would be read after its end.
        source->reset();
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(clone->WriteXml(), text);
    }
}

}  // namespace
