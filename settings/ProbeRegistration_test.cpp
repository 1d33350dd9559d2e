// The registration of the probe selection, the probe models and the probe
// file: every class id makes its object below its parent, every code has
// its text.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ZAnyObject.h"
#include "core/ZErrorMap.h"

namespace {

// Checks the two global tables that the probe classes depend on: the class registry, which makes
// an object from a numeric id and knows its parent, and the error map, which gives the text for a
// code. Both are filled outside these tests, so an entry that is missing there shows up here as a
// null object or as the placeholder text.
TEST(ProbeRegistration, EveryClassIdCreatesItsObject)
{
    struct Class {
        short id;
        const char* name;
        short parent;
    };
    const std::vector<Class> classes = {
        {926, "ZProbeSelection", 924},           {924, "ZProbeSelectionRedux", 10},
        {12500, "ZCalibrationRecord", 10},       {12501, "ZUnifiedProbeModel", 10},
        {12502, "ZUnifiedAerotipModel", 12501},  {12503, "ZUnifiedVeliqProbeModel", 12501},
        {12504, "ZUnifiedPerivoProbeModel", 12501}, {12505, "ZUnifiedUserProbeModel", 12501},
        {12506, "ZUnifiedProbeModelArchive", 10}, {12507, "ZUnifiedEzqModel", 12501},
    };
    for (const Class& c : classes) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ZAnyObject> object = ZAnyObject::CreateObject(c.id);
        // The lines below dereference the object, so a missing class ends the test here and the
        // ids after it are not tried.
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetClassID(), c.id);
        EXPECT_STREQ(object->GetClassName(), c.name);
        EXPECT_EQ(ZAnyObject::IsKindOf(c.id, c.parent), 1);
    }
    // Both classes sit below 12501; sharing a parent does not make one a kind of the other.
    EXPECT_EQ(ZAnyObject::IsKindOf(12502, 12503), 0);
}

TEST(ProbeRegistration, EveryCodeHasItsText)
{
    const ZErrorMap& map = ZErrorMap::GetInstance();
    for (int code : {92400, 92401, 92600, 92601, 92602, 1250000, 1250001, 1250100, 1250101, 1250200, 1250201, 1250202,
                     1250203, 1250300, 1250301, 1250302, 1250303, 1250400, 1250401, 1250500, 1250501, 1250502,
                     1250503, 1250600, 1250601, 1250602, 1250603, 1250604, 1250605, 1250606, 1250700, 1250701,
                     1250702, 1250703, 1250704}) {
        SCOPED_TRACE(code);
        EXPECT_NE(map.GetErrorText(code), "Undocumented error code");
    }
    // This number lies just behind the last listed code, 1250606. It proves that an unknown code
    // gives exactly this placeholder, without which the comparisons in the loop would show
    // nothing.
    EXPECT_EQ(map.GetErrorText(1250607), "Undocumented error code");
    // The texts are compared character by character, so spaces, line breaks, tabs and the spelling
    // of each name are all part of the expectation.
    EXPECT_EQ(map.GetErrorText(92400), "ZProbeSelection::ReadObject() Error \n\t (ZPROBESELECTIONREDUX_READOBJECT)");
    EXPECT_EQ(map.GetErrorText(1250101), "ZUnifiedProbeModel::WriteObject() Error. \n\t Failed to write the "
                                         "ZUnifiedProbeMode object. \n\t (ZUNIFIEDPROBEMODEL_WRITEOBJECT_FAILED)");
    EXPECT_EQ(map.GetErrorText(1250303), "ZUnifiedVeliqProbeModel::WriteObject () Error. \n\t Failed to write the "
                                         "ZUnifiedVeliqProbeModel object. \n\t "
                                         "(ZUNIFIEDVELIQPROBEMODEL_WRITEOBJECT_FAILED)");
    EXPECT_EQ(map.GetErrorText(1250604),
              "ZUnifiedProbeModelArchive::ReadFromFile() Error. \n\t (ZUNIFIEDPROBEMODELARCHIVE_READFROMFILE)");
}

}  // namespace
