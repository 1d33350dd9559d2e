// The probe selection: stored keys of both forms, model slots read from a
// settings text, loading models from a folder of probe files, bounds of the
// slot accessors, and finding the full form in a client's settings text.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "archive/ZArchiveXML.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/TempFolder.h"
#include "settings/ZProbeSelection.h"
#include "settings/ZUnifiedProbeModelArchive.h"
#include "settings/testsupport/SettingsDocuments.h"

namespace {

using settings_test::Body;
using settings_test::Read;
using settings_test::Write;
using settings_test::Replaced;

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa". The tests pass an opening tag with its trailing space or its attributes, so that
// closing tags and elements with longer names are not counted.
int Count(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Sets just the two properties the tests tell tips apart by; everything else stays as a new model
// has it.
ZUnifiedAerotipModel Tip(int number, double radius)
{
    ZUnifiedAerotipModel tip;
    tip.SetTipNumber(number);
    tip.SetTipRadius(radius);
    return tip;
}

// Stores the models in the order of the list, which matters to the tests that ask for a model that
// is not the first one. Each pointer is dereferenced, so null is not allowed. ASSERT_EQ needs a
// function that returns void, and on failure it leaves this helper alone: the calling test records
// the failure but runs on.
void WriteProbeFile(const std::string& path, const std::string& serial,
                    std::initializer_list<const ZUnifiedProbeModel*> models)
{
    ZUnifiedProbeModelArchive file;
    file.SetVersion("1.0");
    file.SetProbeSerialNumber(serial);
    for (const ZUnifiedProbeModel* model : models) file.AddProbeModel(*model);
    ASSERT_EQ(file.WriteToFile(path), 0);
}

TEST(ZProbeSelection, ReducedFormStoresLevelsInReverseOrder)
{
    ZProbeSelectionRedux reduced;
    // The values come as probe name, then type, and their levels as type, then probe name. The
    // comparison is with literal text, so renaming or reordering a key in WriteObject fails here.
    EXPECT_EQ(Body(Write(reduced, "ProbeSelection"), "ProbeSelection"),
              "<SelectedUserDefinedProbe/>\n"
              "<SelectedProbeType>0</SelectedProbeType>\n"
              "<SelectedProbeType_AL>32</SelectedProbeType_AL>\n"
              "<SelectedUserDefinedProbe_AL>32</SelectedUserDefinedProbe_AL>\n");
}

// The second write of ProbeModels_AL finds the element of that name that the
// first one made and stores the same level into it again.
TEST(ZProbeSelection, DefaultFullFormStoresNoModels)
{
    ZProbeSelection selection;
    const std::string document = Write(selection, "ProbeSelection");
    // ProbeModelType 3 is kNone, and location 1 means that no model is held, so no ProbeModel0 to
    // ProbeModel2 element appears. ProbeModelLocation_AL and ProbeModelsLocation_AL differ by one
    // letter but are two separate keys, and both belong to the stored text. The four lines of the
    // reduced form come first, unchanged.
    EXPECT_EQ(Body(document, "ProbeSelection"),
              "<SelectedUserDefinedProbe/>\n"
              "<SelectedProbeType>0</SelectedProbeType>\n"
              "<SelectedProbeType_AL>32</SelectedProbeType_AL>\n"
              "<SelectedUserDefinedProbe_AL>32</SelectedUserDefinedProbe_AL>\n"
              "<SelectedAerotipSerialNumber/>\n"
              "<SelectedVeliqProbeSerialNumber/>\n"
              "<SelectedActiveProbeSerialNumber/>\n"
              "<ProbeModelType>3</ProbeModelType>\n"
              "<ProbeModelsLocation0>1</ProbeModelsLocation0>\n"
              "<ProbeModelsLocation1>1</ProbeModelsLocation1>\n"
              "<ProbeModelsLocation2>1</ProbeModelsLocation2>\n"
              "<ProbeModelLocation_AL>32</ProbeModelLocation_AL>\n"
              "<ProbeModels_AL>32</ProbeModels_AL>\n"
              "<SelectedAerotipSerialNumber_AL>32</SelectedAerotipSerialNumber_AL>\n"
              "<SelectedVeliqProbeSerialNumber_AL>32</SelectedVeliqProbeSerialNumber_AL>\n"
              "<SelectedActiveProbeSerialNumber_AL>32</SelectedActiveProbeSerialNumber_AL>\n"
              "<ProbeModelsLocation_AL>32</ProbeModelsLocation_AL>\n");
    // Reading back shows that missing model elements are no error when their locations are 1, and
    // that empty slots stay null instead of receiving default models.
    ZProbeSelection read;
    ASSERT_EQ(Read(document, "ProbeSelection", read), 0);
    EXPECT_EQ(read.GetProbeModelType(), 3);
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_EQ(read.GetProbeModelsLocation(slot), 1);
        EXPECT_EQ(read.GetProbeModel(slot), nullptr);
    }
}

TEST(ZProbeSelection, HeldModelReadsIntoAFreshSelection)
{
    ZProbeSelection selection;
    ZUnifiedVeliqProbeModel veliq;
    veliq.SetAlgorithm(3);
    selection.SetProbeModel(1, &veliq);
    // SetProbeModel leaves the location at 1, so it has to be set to 0 separately for the model to
    // be written with the selection.
    selection.SetProbeModelsLocation(1, 0);
    const std::string document = Write(selection, "ProbeSelection");
    EXPECT_EQ(Count(document, "<ProbeModel1 type=\"ZUnifiedVeliqProbeModel\" classID=\"12503\">"), 1);
    ZProbeSelection read;
    ASSERT_EQ(Read(document, "ProbeSelection", read), 0);
    // GetProbeModel returns the base class. The cast gives null both for an empty slot and for a
    // model of another kind, so the one check below covers both. Algorithm 3 then shows that the
    // content of the model was read, not just its class.
    const auto* held = dynamic_cast<ZUnifiedVeliqProbeModel*>(read.GetProbeModel(1));
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->GetAlgorithm(), 3);
    EXPECT_EQ(read.GetProbeModel(0), nullptr);
}

TEST(ZProbeSelection, OutOfRangeKindsAndTypes)
{
    ZProbeSelection selection;
    // Kind 1 and probe type 1 differ from the defaults 3 and 0, and they are the texts that the
    // replacements below look for.
    selection.SetSelectedActiveProbe("A1", 1);
    selection.SetSelectedProbeType(1);
    const std::string document = Write(selection, "ProbeSelection");

    ZProbeSelection read;
    // Kind 2 is neither the default 3, the stored 1 nor the altered 7, so finding 2 after the
    // failed read proves that the old value was kept.
    read.SetSelectedActiveProbe("", 2);
    // The call returns 1100, while the selection's own code 92600 is found in the thread's error
    // handler. A caller that looks at the return value alone does not see 92600.
    EXPECT_EQ(Read(Replaced(document, "<ProbeModelType>1<", "<ProbeModelType>7<"), "ProbeSelection", read), 1100);
    EXPECT_TRUE(GetThreadErrorHandler()->ContainsErrorCode(ZPROBESELECTION_READOBJECT));
    EXPECT_EQ(read.GetProbeModelType(), 2);

    // A wrong probe type is treated more mildly than a wrong kind: the read succeeds and the 5 is
    // dropped, leaving the 0 of the new object.
    ZProbeSelection ignored;
    EXPECT_EQ(Read(Replaced(document, "<SelectedProbeType>1<", "<SelectedProbeType>5<"), "ProbeSelection", ignored), 0);
    EXPECT_EQ(ignored.GetSelectedProbeType(), 0);

    ZProbeSelection badLocation;
    // A location other than 0 or 1 makes the read fail, and slot 2 keeps its 1 instead of taking
    // the 4.
    EXPECT_EQ(Read(Replaced(document, "<ProbeModelsLocation2>1<", "<ProbeModelsLocation2>4<"), "ProbeSelection",
                   badLocation),
              1100);
    EXPECT_EQ(badLocation.GetProbeModelsLocation(2), 1);
}

TEST(ZProbeSelection, SlotAccessorsStayInsideTheThreeSlots)
{
    ZProbeSelection selection;
    ZUnifiedAerotipModel tip = Tip(1, 1.0);
    selection.SetProbeModel(0, &tip);
    // The values lie just below the range, just above it and far outside it.
    for (int slot : {-1, 3, 1000}) {
        SCOPED_TRACE(slot);
        // The 7 is a marker: it survives if the getters leave the caller's variable alone for a
        // bad slot, whereas a real level would show up as 32.
        int level = 7;
        EXPECT_EQ(selection.GetProbeModel(slot, &level), nullptr);
        EXPECT_EQ(selection.GetProbeModelsLocation(slot, &level), 1);
        EXPECT_EQ(level, 7);
        selection.SetProbeModelsLocation(slot, 0);
        selection.SetProbeModel(slot, &tip);
    }
    // Slot 0 is expected to have location 1 as well, although it holds a tip: storing a model does
    // not touch the location. The checks after this one show that the calls with bad slots neither
    // emptied slot 0 nor filled a neighbour.
    for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(selection.GetProbeModelsLocation(slot), 1);
    EXPECT_NE(selection.GetProbeModel(0), nullptr);
    EXPECT_EQ(selection.GetProbeModel(1), nullptr);
    EXPECT_EQ(selection.GetProbeModel(2), nullptr);
}

TEST(ZProbeSelection, ModelClassDecidesWhatASlotHolds)
{
    ZProbeSelection selection;
    ZUnifiedVeliqProbeModel veliq;
    const int level = 16;
    // A Veliq model goes into the Aerotip slot on purpose and is kept there, so code that reads
    // slot 0 must not assume an Aerotip model without checking its class.
    selection.SetProbeModel(0, &veliq, &level);
    ASSERT_NE(selection.GetProbeModel(0), nullptr);
    EXPECT_EQ(selection.GetProbeModel(0)->GetClassID(), 12503);
    EXPECT_NE(selection.GetProbeModel(0), &veliq);
    int stored = 0;
    selection.GetProbeModel(0, &stored);
    EXPECT_EQ(stored, 16);

    // This kind is not one of the three accepted ones. The slot is emptied before the model is
    // judged, so the Veliq model from above is gone too.
    ZUnifiedEzqModel bar;
    selection.SetProbeModel(0, &bar);
    EXPECT_EQ(selection.GetProbeModel(0), nullptr);

    // Giving a slot its own model keeps a copy of it.
    ZUnifiedAerotipModel tip = Tip(4, 2.0);
    selection.SetProbeModel(0, &tip);
    // The argument points at the model the slot itself owns. SetProbeModel must therefore copy it
    // before emptying the slot, otherwise it would read a destroyed object.
    selection.SetProbeModel(0, selection.GetProbeModel(0));
    ASSERT_NE(selection.GetProbeModel(0), nullptr);
    EXPECT_EQ(dynamic_cast<ZUnifiedAerotipModel*>(selection.GetProbeModel(0))->GetTipNumber(), 4);

    // Different pointers with the same tip number show a deep copy. With shared models, both
    // selections would delete the same object.
    ZProbeSelection copy(selection);
    EXPECT_NE(copy.GetProbeModel(0), selection.GetProbeModel(0));
    EXPECT_EQ(dynamic_cast<ZUnifiedAerotipModel*>(copy.GetProbeModel(0))->GetTipNumber(), 4);
}

TEST(ZProbeSelection, LoadsModelsFromAFolderOfProbeFiles)
{
    TempFolder folder;
    const ZUnifiedAerotipModel tip1 = Tip(1, 1.0);
    const ZUnifiedAerotipModel tip2 = Tip(2, 2.5);
    // Tip 2 comes second and has its own radius, so reading 2.5 below proves that the tip number
    // chose the model, not its position in the file.
    WriteProbeFile(folder / "AT100.probe", "AT100", {&tip1, &tip2});
    ZUnifiedVeliqProbeModel scanner;
    scanner.SetAlgorithm(6);
    // The Aerotip model in front of the scanner must be skipped: the loader looks for a model of
    // the slot's kind, not for the first model.
    WriteProbeFile(folder / "VQ7.probe", "VQ7", {&tip1, &scanner});
    ZUnifiedUserProbeModel user;
    user.SetTipRadius(0.75);
    WriteProbeFile(folder / "my probe.probe", "my probe", {&user});

    ZProbeSelection selection;
    selection.LoadAerotipProbeModel("AT100", folder.Path(), 2);
    const auto* held = dynamic_cast<ZUnifiedAerotipModel*>(selection.GetProbeModel(0));
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->GetTipRadius(), 2.5);
    EXPECT_EQ(selection.GetProbeModelsLocation(0), 0);
    EXPECT_EQ(selection.GetSelectedAerotipSerialNumber(), "AT100");

    // The same probe and tip again reads no file: only the level changes.
    std::filesystem::remove(folder / "AT100.probe");
    const int level = 16;
    selection.LoadAerotipProbeModel("AT100", folder.Path() + "/", 2, &level);
    ASSERT_NE(selection.GetProbeModel(0), nullptr);
    int stored = 0;
    selection.GetSelectedAerotipSerialNumber(&stored);
    EXPECT_EQ(stored, 16);

    // Another tip needs the file, which is gone now.
    selection.LoadAerotipProbeModel("AT100", folder.Path(), 1);
    // A failed load empties the slot and sets location 1 but keeps the requested serial number. A
    // serial number alone therefore does not mean that its model is held.
    EXPECT_EQ(selection.GetProbeModel(0), nullptr);
    EXPECT_EQ(selection.GetProbeModelsLocation(0), 1);
    EXPECT_EQ(selection.GetSelectedAerotipSerialNumber(), "AT100");

    selection.LoadVeliqProbeModel("VQ7", folder.Path());
    const auto* veliq = dynamic_cast<ZUnifiedVeliqProbeModel*>(selection.GetProbeModel(1));
    ASSERT_NE(veliq, nullptr);
    EXPECT_EQ(veliq->GetAlgorithm(), 6);

    selection.LoadUserProbeModel("my probe", folder.Path());
    const auto* own = dynamic_cast<ZUnifiedUserProbeModel*>(selection.GetProbeModel(2));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetTipRadius(), 0.75);
    EXPECT_EQ(selection.GetSelectedUserDefinedProbe(), "my probe");
    EXPECT_EQ(selection.GetProbeModelsLocation(2), 0);
}

TEST(ZProbeSelection, FileWithoutSerialNumberGivesNoScannerModel)
{
    TempFolder folder;
    ZUnifiedVeliqProbeModel scanner;
    // The file does hold a Veliq model, but its serial number is a single space, and the load must
    // end as if nothing matched.
    WriteProbeFile(folder / "VQ8.probe", " ", {&scanner});
    ZProbeSelection selection;
    // The slot starts filled and with location 0, so that the checks below can tell an emptied
    // slot from one that was never filled.
    selection.SetProbeModel(1, &scanner);
    selection.SetProbeModelsLocation(1, 0);
    selection.LoadVeliqProbeModel("VQ8", folder.Path());
    EXPECT_EQ(selection.GetProbeModel(1), nullptr);
    EXPECT_EQ(selection.GetProbeModelsLocation(1), 1);
}

// A serial number or name becomes part of a path: one that is not a plain
// file name would open a file outside the probe folder.
TEST(ZProbeSelection, RefusesNamesThatAreNoFileNames)
{
    TempFolder folder;
    // The tip number equals the one requested below, and the files outside.probe and
    // sub/inner.probe really exist. Joining those names to the folder would thus find a matching
    // model, and an empty slot means the name was refused, not that a file was missing.
    const ZUnifiedAerotipModel tip = Tip(12, 1.0);
    WriteProbeFile(folder / "outside.probe", "outside", {&tip});
    std::filesystem::create_directory(folder / "probes");
    std::filesystem::create_directory(folder / "probes/sub");
    WriteProbeFile(folder / "probes/sub/inner.probe", "inner", {&tip});
    const std::string probes = folder / "probes";
    for (const char* name : {"../outside", "sub/inner", "sub\\inner", "..", "*", "in\tner"}) {
        SCOPED_TRACE(name);
        ZProbeSelection selection;
        selection.LoadAerotipProbeModel(name, probes, 12);
        EXPECT_EQ(selection.GetProbeModel(0), nullptr);
        EXPECT_EQ(selection.GetProbeModelsLocation(0), 1);
        EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), ZPROBESELECTION_LOADPROBEMODEL_INVALIDFILENAME);
        selection.LoadUserProbeModel(name, probes);
        EXPECT_EQ(selection.GetProbeModel(2), nullptr);
        EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), ZPROBESELECTION_LOADPROBEMODEL_INVALIDFILENAME);
    }
}

// The full form is the first element of its name: a text that carries the
// reduced form first (and the full one behind it) fails with the class-id
// mismatch, as every client has seen it; a text with the full form reads it.
TEST(ZProbeSelection, FullFormIsTheFirstElementOfItsName)
{
    ZProbeSelectionRedux reduced;
    ZProbeSelection full;
    ZUnifiedAerotipModel tip = Tip(5, 1.25);
    full.SetProbeModel(0, &tip);
    full.SetProbeModelsLocation(0, 0);
    full.SetSelectedActiveProbe("AT5", 0);

    const std::string fullText = Write(full, "ProbeSelection");
    const size_t begin = fullText.find("<ProbeSelection ");
    const std::string end = "</ProbeSelection>\r\n";
    // The length runs from the opening tag to the end of the closing tag with its line break, 19
    // characters. With the opening tag at 60 and the closing tag at 500, it is 500 + 19 - 60 =
    // 459.
    const std::string fullElement = fullText.substr(begin, fullText.find(end) + end.size() - begin);
    std::string reducedFirst = Write(reduced, "ProbeSelection");
    // Inserting before the root's closing tag makes the full element a sibling behind the reduced
    // one.
    reducedFirst.insert(reducedFirst.find("</ZArchiveXML>"), fullElement);
    ASSERT_EQ(Count(reducedFirst, "<ProbeSelection "), 2);

    ZArchiveXML fullOnly("");
    ASSERT_EQ(fullOnly.SetContents(fullText, true), 0);
    ZProbeSelection read;
    ASSERT_EQ(read.ReadFullForm(fullOnly, "ProbeSelection"), 0);
    EXPECT_EQ(read.GetSelectedActiveProbeSerialNumber(), "AT5");
    EXPECT_EQ(read.GetProbeModelType(), 0);
    ASSERT_NE(read.GetProbeModel(0), nullptr);
    EXPECT_EQ(dynamic_cast<ZUnifiedAerotipModel*>(read.GetProbeModel(0))->GetTipNumber(), 5);

    // Reduced first, or the reduced form alone: fails, the selection as it was.
    for (const std::string& text : {reducedFirst, Write(reduced, "ProbeSelection")}) {
        ZArchiveXML reader("");
        ASSERT_EQ(reader.SetContents(text, true), 0);
        EXPECT_EQ(read.ReadFullForm(reader, "ProbeSelection"), ZARCHIVEXML_READOBJECT_ANYOBJECT_WRONGCLASSID);
        EXPECT_EQ(read.GetSelectedActiveProbeSerialNumber(), "AT5");
    }
}

}  // namespace
