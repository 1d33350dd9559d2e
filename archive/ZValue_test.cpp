/*
 * Exercises the measured values through creation by type number, assignment, writing as text
 * statements and reading back. CreateValue hands out base class pointers, so one loop can drive
 * several classes through Assign, WriteOn and ReadFrom. These calls return 0 or an error code, and
 * the refusals check that the target kept what it held. RootCode takes no argument and is read
 * straight after the failing call.
 */
#include "archive/ZValue.h"

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "archive/testsupport/ArchiveTestObjects.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/ThreadErrors.h"

namespace {

TEST(ZValue, StartsUnfilled)
{
    const ZValue1D scalar;
    EXPECT_TRUE(std::isnan(scalar.GetScalar()));
    EXPECT_EQ(scalar.GetQuality(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(scalar.GetStatus(), 32767);
    EXPECT_EQ(scalar.GetTimestamp(), -1);
    // A time starts at 0 with quality 0, not at NaN with infinite quality as the scalar does.
    const ZValueTime time;
    EXPECT_EQ(time.GetValue(), 0);
    EXPECT_EQ(time.GetScalar(), 0.0);
    EXPECT_EQ(time.GetQuality(), 0.0);
    EXPECT_EQ(ZValue6D().GetValue(), Frame());
    EXPECT_EQ(ZValue3D().GetValue()[3], 1.0);

    // Type numbers run from 1 to 5; the neighbours on both sides give a null pointer.
    EXPECT_EQ(CreateValue(0, 7), nullptr);
    EXPECT_EQ(CreateValue(6, 7), nullptr);
    const std::unique_ptr<ZValue> centroid = CreateValue(kValueTypeCentroid, 7);
    ASSERT_NE(centroid, nullptr);
    EXPECT_EQ(centroid->GetValueType(), kValueTypeCentroid);
    EXPECT_EQ(centroid->GetTimestamp(), 7);
    EXPECT_EQ(centroid->GetStatus(), 32767);
}

TEST(ZValue, AssignsOnlyBetweenValuesOfOneClass)
{
    for (int target = 1; target <= 5; ++target) {
        for (int source = 1; source <= 5; ++source) {
            SCOPED_TRACE("target " + std::to_string(target) + " source " + std::to_string(source));
            std::unique_ptr<ZValue> to = CreateValue(target, 1);
            std::unique_ptr<ZValue> from = CreateValue(source, 2);
            from->SetStatus(3);
            // 107500 to 107504 name the target class, in the order 1D, 3D, 6D, centroid, time.
            const int refused[] = {0, 107500, 107501, 107502, 107504, 107503};
            // The type number is the index, so entry 0 is only a filler. The last two codes stand
            // out of order because type 4 is the time and type 5 the centroid.
            const int expected = target == source ? 0 : refused[target];
            EXPECT_EQ(to->Assign(*from), expected);
            // After a refusal the target still has its own timestamp 1 and its initial status, so
            // nothing was copied before the classes were compared.
            EXPECT_EQ(to->GetTimestamp(), expected == 0 ? 2 : 1);
            EXPECT_EQ(to->GetStatus(), expected == 0 ? 3 : 32767);
            if (expected != 0) {
                EXPECT_EQ(RootCode(), expected);
            }
        }
    }
    ZValue6D a;
    a.GetValue()(0, 3) = 4.0;
    a.SetQuality(0.5);
    ZValue6D b;
    ASSERT_EQ(b.Assign(a), 0);
    EXPECT_EQ(b.GetValue(), a.GetValue());
    EXPECT_EQ(b.GetQuality(), 0.5);
    EXPECT_EQ(b.GetScalar(), 4.0);
}

TEST(ZValue, WritesItsStatements)
{
    ZValue1D scalar;
    scalar.SetValue(1.5);
    scalar.SetQuality(0.25);
    scalar.SetStatus(0);
    scalar.SetTimestamp(7);
    std::ostringstream out;
    ASSERT_EQ(scalar.WriteOn(out), 0);
    EXPECT_EQ(out.str(), ReadWholeFile(VORN_TESTDATA_DIR "/value_1d.m"));

    ZValueTime time;
    time.SetValue(-2);
    time.SetStatus(5);
    std::ostringstream timeOut;
    ASSERT_EQ(time.WriteOn(timeOut), 0);
    EXPECT_EQ(timeOut.str(), ReadWholeFile(VORN_TESTDATA_DIR "/value_time.m"));

    std::ostringstream failed;
    failed.setstate(std::ios::badbit);
    // The returned code and the root code differ here, unlike in a refused Assign, where both are
    // the same.
    EXPECT_EQ(ZValue6D().WriteOn(failed), 107803);
    EXPECT_EQ(RootCode(), 1000135);
}

TEST(ZValue, RoundTripsThroughItsText)
{
    ZValueCentroid centroid;
    centroid.SetValue(3.25);
    centroid.quality = 0.5;
    centroid.minIntensity = 12;
    centroid.maxIntensity = 65535;
    centroid.SetStatus(-4);
    ZValueTime time;
    // Near this limit doubles lie 1024 apart, so a detour through double would lose the 3.
    time.SetValue(std::numeric_limits<int64_t>::min() + 3);
    ZValue6D pose;
    pose.GetValue()(0, 3) = 1.25;
    ZValue3D point;
    point.SetValue(Vector(1.0, -2.0, 3.5, 1.0));
    const ZValue* values[] = {&centroid, &time, &pose, &point};
    for (const ZValue* value : values) {
        SCOPED_TRACE(value->GetValueType());
        std::ostringstream out;
        ASSERT_EQ(value->WriteOn(out), 0);
        // ReadFrom may change the string it is given, so it gets a copy.
        std::string text = out.str();
        const std::unique_ptr<ZValue> copy = CreateValue(value->GetValueType(), 0);
        ASSERT_EQ(copy->ReadFrom(text, 99), 0);
        EXPECT_EQ(copy->GetTimestamp(), 99);   // never from the text
        EXPECT_EQ(copy->GetStatus(), value->GetStatus());
        std::ostringstream again;
        ASSERT_EQ(copy->WriteOn(again), 0);
        // The two timestamps differ, so the comparison stops before that statement.
        EXPECT_EQ(again.str().substr(0, again.str().find("timestamp")), out.str().substr(0, out.str().find("timestamp")));
    }
}

TEST(ZValue, ReadsPointsAndDirections)
{
    struct Case {
        const char* name;
        const char* text;
        int status;
        Vector point;
    };
    // A fourth row other than 0 divides the others: 2, 4, 6 over 2 give 1, 2, 3. A fourth row of 0
    // marks a direction and stays undivided. Three numbers in one row are not a column and are
    // refused.
    const Case cases[] = {
        {"ThreeRows", "value = [ 1 ; 2 ; 3 ];\nquality = 0.5;\n", 0, Vector(1, 2, 3, 1)},
        {"DividedByW", "value = [ 2 ; 4 ; 6 ; 2 ];\nquality = 0.5;\n", 0, Vector(1, 2, 3, 1)},
        {"Direction", "value = [ 1 ; 2 ; 3 ; 0 ];\nquality = 0.5;\n", 0, Vector(1, 2, 3, 0)},
        {"Row", "value = [ 1 2 3 ];\nquality = 0.5;\n", 107701, Vector(9, 9, 9, 1)},
        {"NoQuality", "value = [ 1 ; 2 ; 3 ];\n", 107700, Vector(9, 9, 9, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZValue3D value;
        // A refused text must leave this point, and the timestamp -1, as they were.
        value.SetValue(Vector(9, 9, 9, 1));
        std::string text = c.text;
        EXPECT_EQ(value.ReadFrom(text, 5), c.status);
        EXPECT_EQ(value.GetValue(), c.point);
        EXPECT_EQ(value.GetTimestamp(), c.status == 0 ? 5 : -1);
    }
}

TEST(ZValue, ReadsOnlyFramesIntoPoses)
{
    struct Case {
        const char* name;
        const char* value;
        int status;
    };
    // The corner 5 is accepted but does not divide: the translation stays 1, 2, 3, unlike a
    // point's fourth row. A mirrored rotation or any tilt in the bottom row gives 107802, a wrong
    // matrix size 107801.
    const Case cases[] = {
        {"BottomRowEndingInFive", "[ 1 0 0 1 ; 0 1 0 2 ; 0 0 1 3 ; 0 0 0 5 ]", 0},
        {"Mirrored", "[ -1 0 0 1 ; 0 1 0 2 ; 0 0 1 3 ; 0 0 0 1 ]", 107802},
        {"BottomRowTilted", "[ 1 0 0 1 ; 0 1 0 2 ; 0 0 1 3 ; 0 0 0.001 1 ]", 107802},
        {"ThreeByThree", "[ 1 0 0 ; 0 1 0 ; 0 0 1 ]", 107801},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZValue6D pose;
        std::string text = std::string("value = ") + c.value + ";\nquality = 0.5;\nstatus = 2;\n";
        EXPECT_EQ(pose.ReadFrom(text, 5), c.status);
        EXPECT_EQ(pose.GetStatus(), c.status == 0 ? 2 : 32767);
        EXPECT_EQ(pose.GetValue()(2, 3), c.status == 0 ? 3.0 : 0.0);
    }
    // A rotation a little off is replaced by the nearest proper one.
    ZValue6D pose;
    // The first axis is 2 percent too long, which is still near enough to be corrected rather than
    // refused.
    std::string text = "value = [ 1.02 0 0 0 ; 0 1 0 0 ; 0 0 1 0 ; 0 0 0 1 ];\nquality = 0;\n";
    ASSERT_EQ(pose.ReadFrom(text, 0), 0);
    EXPECT_NEAR(pose.GetValue()(0, 0), 1.0, 1e-12);
}

TEST(ZValue, ToleratesMissingStatusAndOneLineTexts)
{
    ZValue1D scalar;
    std::string text = "value = 2.5; quality = 0.5; status = 3;";
    ASSERT_EQ(scalar.ReadFrom(text, 1), 0);
    EXPECT_EQ(scalar.GetScalar(), 2.5);
    EXPECT_EQ(scalar.GetQuality(), 0.5);
    EXPECT_EQ(scalar.GetStatus(), 3);
    // Reading has put a line break before each statement in the caller's own string, which is how
    // a one-line text gets split.
    EXPECT_EQ(text, "\nvalue = 2.5; \nquality = 0.5; \nstatus = 3;");

    ZValueCentroid centroid;
    // The 9 must not survive: a statement missing from the text resets its field to 0, and a
    // missing status reads as 0, not as the initial 32767.
    centroid.minIntensity = 9;
    text = "value = 1;\nquality = 2;\n";
    ASSERT_EQ(centroid.ReadFrom(text, 1), 0);
    EXPECT_EQ(centroid.GetStatus(), 0);
    EXPECT_EQ(centroid.minIntensity, 0);

    text = "value = 1;\n";
    // Quality, unlike status, is required; without it the scalar keeps its earlier 2.5, and each
    // class reports a code of its own.
    EXPECT_EQ(scalar.ReadFrom(text, 1), 107600);
    EXPECT_EQ(scalar.GetScalar(), 2.5);
    EXPECT_EQ(centroid.ReadFrom(text, 1), 107400);
    EXPECT_EQ(ZValueTime().GetQuality(), 0.0);
}

}  // namespace
