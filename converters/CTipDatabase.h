#pragma once
// The tip database of earlier releases ("tipdb.tdb"): one text record per
// calibrated tip of an Aerotip hand-held probe. Only Mirral reads it, to turn
// each record into a model of the probe's current probe file.
//
// A record is ten sections in a fixed order, each a header line holding the
// section's name between "[" and "]" (in any case, with anything before "["
// and after "]"), followed by its value lines:
//
//   [TIP NR]          one integer            [CONDITIONS]   three numbers, one a line
//   [CALIBRATED]      "14:05 21/03/2004"     [SERIAL NR]    one integer
//   [NAME]            one line of text       [TEMPERATURE]  one number
//   [CONFIGURATION]   one line of text       [DIAMETER]     one number
//   [POSITIONS]       a point-list matrix    [LAMBDAS]      nine numbers, one a line
//                     text, over any lines
//
// Each section is searched from where the one before ended, so lines between
// sections are skipped. The files' lines hold at most 1999 characters.
//
//   CTipDatabase database;
//   if (int status = database.Load(folder + "/tipdb.tdb")) report(database.GetProblem());
//   for (int i = 0; i < database.GetCount(); ++i) use(*database.GetAt(i));
//
// Values; one thread at a time.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "math/VectorArray.h"

// One record, with the values a record starts from.
struct CTipStruct {
    int32_t m_tipNumber = 0;
    std::string m_calibrated = "01/01/1999";   // the time, a blank, the date with "/"
    std::string m_name;
    std::string m_configuration;
    VectorArray m_positions;                   // the tip's LEDs, one point per column
    std::array<float, 3> m_conditions{};
    int32_t m_serialNumber = 10000;
    float m_temperature = 23.0f;
    float m_diameter = 10.0f;
    std::array<float, 9> m_lambdas{};
};

class CTipDatabase {
public:
    // The longest line the files hold, without its line end.
    static constexpr size_t kMaxLineLength = 1999;

    // Reads the records of the file up to the first damaged or cut-off one.
    // The complete records before it stay in the database, and the stop is
    // reported: 0 when every record is complete, or CONVERTER_OPEN_INPUT above
    // the file handler's error, CONVERTER_LINE_TOO_LONG, CONVERTER_INPUT_REFUSED
    // (positions that are no point list), CONVERTER_BAD_VALUE or
    // CONVERTER_RECORD_INCOMPLETE. Then
    // record GetCount() + 1 is where reading stopped, neither it nor any
    // record after it is held, and GetProblem says where and what.
    [[nodiscard]] int Load(const std::string& path);
    // The same on the file's bytes.
    [[nodiscard]] int LoadText(std::string_view text);

    void RemoveAll() { m_records.clear(); }
    int GetCount() const { return static_cast<int>(m_records.size()); }
    // The record at the index, or null outside 0 .. count - 1.
    const CTipStruct* GetAt(int index) const;
    // What the last failed load met, with its line number; empty after success.
    const std::string& GetProblem() const { return m_problem; }

private:
    std::vector<CTipStruct> m_records;
    std::string m_problem;
};
