/*
 * Feeds single values to the scene mappings and compares the text of the property writes that
 * follow with a complete expected list, so an extra, missing or reordered write fails a test. Each
 * test builds a log, creates logging properties that refer to it, gives them to a mapping and
 * calls OnValue. Properties of one mapping share the log, which makes the order between, say,
 * translation and colour writes visible. Value and status together decide the outcome, so the
 * cases vary both.
 */
#include "viewer_control/ZSceneMapping.h"

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/ZValue.h"

namespace {

constexpr double kMappingNaN = std::numeric_limits<double>::quiet_NaN();

// Every property a mapping writes through, each noting its calls as text in
// one shared log, so that a test reads the order of writes.
struct MappingLog {
    std::vector<std::string> calls;
    // Counts destroyed properties of every kind that shares this log; a test reads it after its
    // mapping has gone, to see that the mapping let go of them.
    int released = 0;
};

// Common base of the logging properties: it passes the interface through as the template argument,
// so each derived struct adds only the setters and their text.
template <class Interface>
class LoggingProperty : public Interface {
public:
    explicit LoggingProperty(MappingLog& log) : m_log(log) {}
    ~LoggingProperty() override { ++m_log.released; }

protected:
    void Note(const std::string& call) { m_log.calls.push_back(call); }

private:
    // A reference, written to even by the destructor, so the log must outlive the properties:
    // tests declare it before the mapping.
    MappingLog& m_log;
};

// Puts a space before each number, so a caller appends the result straight to a word: "color" with
// {0, 0.5, 1} gives "color 0 0.5 1". The %g format keeps six significant digits, which hides float
// rounding, and prints infinities as "inf".
std::string Numbers(std::initializer_list<double> values)
{
    std::string text;
    for (double v : values) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, " %g", v);
        text += buffer;
    }
    return text;
}

struct LoggingColor final : LoggingProperty<IColorProperty> {
    using LoggingProperty::LoggingProperty;
    void SetColor(float r, float g, float b) override { Note("color" + Numbers({r, g, b})); }
};
struct LoggingFloat final : LoggingProperty<IFloatProperty> {
    using LoggingProperty::LoggingProperty;
    void SetValue(float v) override { Note("float" + Numbers({v})); }
};
struct LoggingInt final : LoggingProperty<IInt32Property> {
    using LoggingProperty::LoggingProperty;
    void SetValue(int v) override { Note("int " + std::to_string(v)); }
};
struct LoggingTranslation final : LoggingProperty<ITranslationProperty> {
    using LoggingProperty::LoggingProperty;
    void SetTranslation(float x, float y, float z) override { Note("translation" + Numbers({x, y, z})); }
};
struct LoggingRotation final : LoggingProperty<IRotationProperty> {
    using LoggingProperty::LoggingProperty;
    void SetRotation(const float r[9]) override
    {
        Note("rotation" + Numbers({r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]}));
    }
};
struct LoggingMaterial final : LoggingProperty<IMaterialProperty> {
    using LoggingProperty::LoggingProperty;
    void SetDiffuseColor(float r, float g, float b) override { Note("diffuse" + Numbers({r, g, b})); }
    void SetEmissiveColor(float r, float g, float b) override { Note("emissive" + Numbers({r, g, b})); }
    void SetTransparency(float t) override { Note("transparency" + Numbers({t})); }
    // Has to exist because the interface demands it, but leaves no trace in the log: a call to it
    // would go unnoticed by these tests.
    void Highlight(bool, float, float, float) override {}
};
struct LoggingSwitch final : LoggingProperty<ISwitchProperty> {
    using LoggingProperty::LoggingProperty;
    void SetChoice(int choice) override { Note("choice " + std::to_string(choice)); }
};

ZValue1D Scalar(double value, int status)
{
    ZValue1D scalar;
    scalar.SetValue(value);
    scalar.SetStatus(status);
    return scalar;
}

ZValue3D Point(double x, double y, double z, int status)
{
    ZValue3D point;
    point.SetValue(Vector(x, y, z, 1.0));
    point.SetStatus(status);
    return point;
}

// Four rows: row i is (i, 0, 0).
FltMatrix FourRowMap()
{
    FltMatrix map(4, 3);
    for (int r = 0; r < 4; ++r) {
        map(r, 0) = r;
        map(r, 1) = 0;
        map(r, 2) = 0;
    }
    return map;
}

// Grey, which no row of FourRowMap holds, so a logged colour tells whether the invalid map or a
// bin was used.
FltMatrix InvalidMap()
{
    FltMatrix map(1, 3);
    map(0, 0) = 0.5;
    map(0, 1) = 0.5;
    map(0, 2) = 0.5;
    return map;
}

TEST(ZSceneMapping1DSFColor, PicksTheBinOfTheClampedValue)
{
    struct ColourCase {
        const char* name;
        double value;
        int status;
        const char* shown;
    };
    const ColourCase cases[] = {
        {"Zero", 0.0, 0, "color 0 0 0"},           {"QuarterIsRowOne", 0.25, 0, "color 1 0 0"},
        {"JustBelowQuarter", 0.2499, 0, "color 0 0 0"}, {"OneIsLastRow", 1.0, 0, "color 3 0 0"},
        {"AboveOne", 7.0, 0, "color 3 0 0"},       {"BelowZero", -3.0, 0, "color 0 0 0"},
        {"Huge", 1e300, 0, "color 3 0 0"},         {"Infinite", INFINITY, 0, "color 3 0 0"},
        {"AtThreshold", 0.5, 100, "color 2 0 0"},  {"Unset", 0.5, 32767, "color 0.5 0.5 0.5"},
        {"NotANumber", kMappingNaN, 0, "color 0.5 0.5 0.5"},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        MappingLog log;
        ZSceneMapping1DSFColor mapping(MakeRCProperty<LoggingColor>(log), FourRowMap(), InvalidMap(), 1.0f);
        ZValue1D value = Scalar(c.value, c.status);
        mapping.OnValue(&value);
        EXPECT_EQ(log.calls, std::vector<std::string>{c.shown});
    }
}

TEST(ZSceneMapping1DSFColor, ShowsNothingFromAnEmptyMap)
{
    MappingLog log;
    ZSceneMapping1DSFColor mapping(MakeRCProperty<LoggingColor>(log), FltMatrix(), FltMatrix(), 1.0f);
    // Status 0 takes the path of the colour map and 32767 that of the invalid map; both are empty,
    // so neither path may read a row.
    for (int status : {0, 32767}) {
        ZValue1D value = Scalar(0.5, status);
        mapping.OnValue(&value);
    }
    EXPECT_TRUE(log.calls.empty());
}

TEST(ZSceneMapping1DSFInt32, RoundsHalfAwayFromZeroWithinTheRangeOfInt)
{
    struct RoundCase {
        double value;
        float scale;
        std::vector<std::string> shown;
    };
    // An empty list means that nothing is written, as for NaN. The limits apply after scaling: 3.0
    // is harmless by itself, but times 1e38 it must end at INT_MAX.
    const RoundCase cases[] = {
        {2.5, 1, {"int 3"}},   {-2.5, 1, {"int -3"}}, {2.49, 1, {"int 2"}},
        {-0.5, 1, {"int -1"}}, {0.49, 1, {"int 0"}},  {0.3, 10, {"int 3"}},
        {1e12, 1, {"int " + std::to_string(INT_MAX)}}, {-1e12, 1, {"int " + std::to_string(INT_MIN)}},
        {3.0, 1e38f, {"int " + std::to_string(INT_MAX)}}, {kMappingNaN, 1, {}},
    };
    for (const RoundCase& c : cases) {
        SCOPED_TRACE(c.value);
        MappingLog log;
        ZSceneMapping1DSFInt32 mapping(MakeRCProperty<LoggingInt>(log), c.scale);
        ZValue1D value = Scalar(c.value, 0);
        mapping.OnValue(&value);
        EXPECT_EQ(log.calls, c.shown);
    }
}

TEST(ZSceneMapping1DSFFloat, IgnoresInvalidValues)
{
    MappingLog log;
    {
        ZSceneMapping1DSFFloat mapping(MakeRCProperty<LoggingFloat>(log), 2.0f);
        mapping.SetMeaningfulThreshold(10.0f);
        // The threshold itself is still valid: status 10 writes 0.25 * 2 = 0.5, status 11 writes
        // nothing, and NaN is refused in spite of status 0.
        for (const ZValue1D& v : {Scalar(0.25, 10), Scalar(0.5, 11), Scalar(kMappingNaN, 0)}) {
            // OnValue takes a pointer to a non-const value, while the elements of the list are
            // const; hence the copy.
            ZValue1D value = v;
            mapping.OnValue(&value);
        }
    }
    EXPECT_EQ(log.calls, std::vector<std::string>{"float 0.5"});
    EXPECT_EQ(log.released, 1);
}

// The three material writes of one colour change, in the order the tests demand: diffuse,
// emissive, transparency.
std::vector<std::string> Colour(const char* diffuse, const char* emissive, const char* transparency)
{
    return {std::string("diffuse ") + diffuse, std::string("emissive ") + emissive,
            std::string("transparency ") + transparency};
}

// Flattens the parts in order, so that single writes and whole Colour groups can stand side by
// side in an expected list.
std::vector<std::string> Join(std::vector<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(ZSceneMapping3DFreeze, FreezesRedWhereItWasLastValid)
{
    MappingLog log;
    ZSceneMapping3DFreeze mapping(MakeRCProperty<LoggingTranslation>(log), 2.0f, MakeRCProperty<LoggingMaterial>(log));
    mapping.SetNominalThreshold(0.0f);
    mapping.SetMeaningfulThreshold(100.0f);
    // Status 0 is nominal and green, 101 is invalid and red without a translation, and 100 is
    // valid but above nominal, so orange at 7 * 2 = 14. The last point has status 0 but a NaN
    // coordinate, and turns red without moving.
    for (const ZValue3D& v : {Point(1, 2, 3, 0), Point(4, 5, 6, 101), Point(7, 8, 9, 100),
                              Point(kMappingNaN, 0, 0, 0)}) {
        ZValue3D value = v;
        mapping.OnValue(&value);
    }
    EXPECT_EQ(log.calls, Join({{"translation 2 4 6"}, Colour("0 1 0", "0 0.25 0", "0"),
                               Colour("1 0 0", "0.25 0 0", "0.5"), {"translation 14 16 18"},
                               Colour("1 0.5 0", "0.5 0.25 0", "0"), Colour("1 0 0", "0.25 0 0", "0.5")}));
}

// A point missing any one coordinate is invalid: it hides the node and is
// not written; infinities are numbers.
TEST(ZSceneMapping3DHide, HidesAPointWithoutANumberInAnyCoordinate)
{
    const double inf = std::numeric_limits<double>::infinity();
    const ZValue3D cases[] = {Point(kMappingNaN, 0, 0, 0), Point(0, kMappingNaN, 0, 0), Point(0, 0, kMappingNaN, 0),
                              Point(kMappingNaN, kMappingNaN, kMappingNaN, 0)};
    for (const ZValue3D& missing : cases) {
        SCOPED_TRACE(testing::PrintToString(missing.GetValue()[0]) + " " +
                     testing::PrintToString(missing.GetValue()[1]) + " " +
                     testing::PrintToString(missing.GetValue()[2]));
        MappingLog log;
        ZSceneMapping3DHide mapping(MakeRCProperty<LoggingTranslation>(log), 1.0f, MakeRCProperty<LoggingMaterial>(log),
                                    MakeRCProperty<LoggingSwitch>(log));
        // The valid point comes first, so the node is showing when the missing one arrives; after
        // that only "choice -1" may follow.
        for (const ZValue3D& v : {Point(inf, -inf, 1, 0), missing}) {
            ZValue3D value = v;
            mapping.OnValue(&value);
        }
        EXPECT_EQ(log.calls, Join({{"translation inf -inf 1"}, Colour("0 1 0", "0 0.25 0", "0"), {"choice 0"},
                                   {"choice -1"}}));
    }
}

TEST(ZSceneMapping3DHide, HidesOnceAndShowsAgainWithTheNextValidValue)
{
    MappingLog log;
    {
        ZSceneMapping3DHide mapping(MakeRCProperty<LoggingTranslation>(log), 1.0f, MakeRCProperty<LoggingMaterial>(log),
                                    MakeRCProperty<LoggingSwitch>(log));
        // Statuses 200 and 300 are both invalid, yet "choice -1" is expected once. On the return,
        // "choice 0" comes last, after position and colours, so the node does not reappear with
        // old ones.
        for (const ZValue3D& v : {Point(1, 2, 3, 5), Point(0, 0, 0, 200), Point(0, 0, 0, 300), Point(4, 5, 6, 0)}) {
            ZValue3D value = v;
            mapping.OnValue(&value);
        }
    }
    EXPECT_EQ(log.calls, Join({{"translation 1 2 3"}, Colour("1 0.5 0", "0.5 0.25 0", "0"), {"choice 0"},
                               {"choice -1"}, {"translation 4 5 6"}, Colour("0 1 0", "0 0.25 0", "0"),
                               {"choice 0"}}));
    // Translation, material and switch: one each.
    EXPECT_EQ(log.released, 3);
}

TEST(ZSceneMapping3D, WritesTheColoursOnlyWhenTheClassChanges)
{
    struct RepeatCase {
        const char* name;
        bool hide;
        std::vector<ZValue3D> values;
        std::vector<std::string> calls;
    };
    // Translations are written for each valid value, even when the class stays the same. In the
    // hide case status 50 comes back after hiding with no colour writes, because the material
    // still has that class's colours; the later status 0 changes the colours but needs no new
    // "choice 0".
    const RepeatCase cases[] = {
        {"FreezeNominalTwiceThenInvalidTwice",
         false,
         {Point(1, 0, 0, 0), Point(2, 0, 0, 0), Point(3, 0, 0, 200), Point(4, 0, 0, 300), Point(5, 0, 0, 0)},
         Join({{"translation 1 0 0"}, Colour("0 1 0", "0 0.25 0", "0"), {"translation 2 0 0"},
               Colour("1 0 0", "0.25 0 0", "0.5"), {"translation 5 0 0"}, Colour("0 1 0", "0 0.25 0", "0")})},
        {"HideKeepsTheColoursWhileHidden",
         true,
         {Point(1, 0, 0, 50), Point(0, 0, 0, 200), Point(2, 0, 0, 50), Point(3, 0, 0, 0)},
         Join({{"translation 1 0 0"}, Colour("1 0.5 0", "0.5 0.25 0", "0"), {"choice 0"}, {"choice -1"},
               {"translation 2 0 0", "choice 0", "translation 3 0 0"}, Colour("0 1 0", "0 0.25 0", "0")})},
    };
    for (const RepeatCase& c : cases) {
        SCOPED_TRACE(c.name);
        MappingLog log;
        std::unique_ptr<ZSceneMapping3D> mapping;
        if (c.hide) {
            mapping = std::make_unique<ZSceneMapping3DHide>(MakeRCProperty<LoggingTranslation>(log), 1.0f,
                                                            MakeRCProperty<LoggingMaterial>(log),
                                                            MakeRCProperty<LoggingSwitch>(log));
        } else {
            mapping = std::make_unique<ZSceneMapping3DFreeze>(MakeRCProperty<LoggingTranslation>(log), 1.0f,
                                                              MakeRCProperty<LoggingMaterial>(log));
        }
        // One mapping takes the whole sequence, since the case is about what it remembers between
        // calls.
        for (ZValue3D value : c.values) mapping->OnValue(&value);
        EXPECT_EQ(log.calls, c.calls);
    }
}

TEST(ZSceneMapping6DFreeze, ScalesTheTranslationOnlyAndPassesTheRotationByColumns)
{
    MappingLog log;
    ZSceneMapping6DFreeze mapping(MakeRCProperty<LoggingTranslation>(log), MakeRCProperty<LoggingRotation>(log), 10.0f,
                                  MakeRCProperty<LoggingMaterial>(log));
    ZValue6D value;
    value.SetStatus(0);
    // A reference into value, so the NaN stored through it further down reaches the second
    // OnValue.
    Frame& frame = value.GetValue();
    const double rotation[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};   // a quarter turn about z
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) frame(r, c) = rotation[r][c];
        frame(r, 3) = r + 1;
    }
    mapping.OnValue(&value);
    // The matrix has rows 0 -1 0, 1 0 0 and 0 0 1; read by columns it gives 0 1 0, -1 0 0, 0 0 1.
    // A quarter turn is not symmetric, so passing rows instead would show. The scale 10 turns 1 2
    // 3 into 10 20 30 and leaves the rotation alone.
    EXPECT_EQ(log.calls, Join({{"translation 10 20 30", "rotation 0 1 0 -1 0 0 0 0 1"},
                               Colour("0 1 0", "0 0.25 0", "0")}));
    log.calls.clear();
    // One NaN in the rotation makes the whole value invalid: even the intact translation is not
    // written.
    frame(1, 1) = kMappingNaN;
    mapping.OnValue(&value);
    EXPECT_EQ(log.calls, Colour("1 0 0", "0.25 0 0", "0.5"));
}

}  // namespace
