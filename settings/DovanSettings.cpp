/*
 * Reads and writes a tree of settings objects: DovanSettings holds the zone tolerances and two
 * numbered lists, of compensations and of positions, and each object turns its own values into
 * archive text and back. A failed key does not stop the keys after it, so a read that returns an
 * error may still have replaced some fields. The smaller classes gather their statuses in a
 * FailureFlag. DovanSettings::ReadObject uses FirstFailure instead, because reading the lists
 * disturbs the thread's error tree.
 */
#include "settings/DovanSettings.h"

#include <locale>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "archive/ZArchive.h"
#include "archive/ZArchiveXML.h"
#include "core/LeadingNumber.h"
#include "core/NumberText.h"
#include "core/Status.h"
#include "core/ZErrorHandler.h"
#include "core/ZErrorReport.h"
#include "settings/internal/FailureFlag.h"

VORN_DEFINE_CLASS(DovanZoneTolerances, ZAnyObject, 910)
VORN_DEFINE_CLASS(DovanCompensation, ZAnyObject, 911)
VORN_DEFINE_CLASS(DovanPositionID, ZAnyObject, 912)
VORN_DEFINE_CLASS(DovanSettings, ZAnyObject, 913)

namespace {

// The file holds angles in degrees and the members hold radians; reading uses one factor and
// writing the other.
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;

// One number as scanf's %f reads it (blanks before it, at most one sign),
// whatever the locale; false, value untouched, when none stands at pos or it
// lies beyond T's range.
template <class T>
[[nodiscard]] bool ScanNumber(const std::string& text, size_t& pos, T& value)
{
    // pos moves only on success. It must not lie beyond the end of text, where substr throws;
    // ScanPair keeps to this, since stepping over a matched separator gives at most text.size().
    T read{};
    bool outOfRange = false;
    const size_t taken = ReadLeadingNumber(std::string_view(text).substr(pos), read, &outOfRange);
    if (taken == 0 || outOfRange) return false;
    value = read;
    pos += taken;
    return true;
}

// "%f<separator>%f": the number of values scanned, each stored as it scans.
template <class T>
[[nodiscard]] int ScanPair(const std::string& text, char separator, T& first, T& second)
{
    // With '+' as separator, "0.5+2" sets both values and gives 2, "0.5;2" sets only the first and
    // gives 1, and an empty text gives 0. The separator must follow the first number directly.
    size_t pos = 0;
    if (!ScanNumber(text, pos, first)) return 0;
    if (pos >= text.size() || text[pos] != separator) return 1;
    ++pos;
    return ScanNumber(text, pos, second) ? 2 : 1;
}

// "%.1f<separator>%.1f", whatever the locale.
std::string FormatPair(double first, double second, char separator)
{
    // One decimal is all that reaches the file: 1.23 is stored as 1.2.
    return FixedText(first, 1) + separator + FixedText(second, 1);
}

std::string Join(const std::vector<std::string>& list)
{
    // An empty list gives an empty text, and no semicolon follows the last entry. SplitText takes
    // the text apart again on reading, so an entry must not hold a semicolon itself.
    std::string text;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0) text += ';';
        text += list[i];
    }
    return text;
}

std::string Numbered(const char* key, size_t n)
{
    return key + std::to_string(n);
}

}  // namespace

// Replaces list with the non-empty pieces of text. Unless the delimiter is itself a blank, blanks
// go everywhere, inside pieces too: "A 1; B2;;" split at ';' gives "A1" and "B2". The text comes
// by value because it is changed here.
void SplitText(std::string text, std::vector<std::string>& list, char delimiter)
{
    list.clear();
    if (delimiter != ' ') std::erase(text, ' ');
    size_t start = 0;
    while (true) {
        const size_t end = text.find(delimiter, start);
        const std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!piece.empty()) list.push_back(piece);
        if (end == std::string::npos) break;
        // After a trailing delimiter start equals text.size(), which substr accepts and answers
        // with an empty piece, so the loop ends normally.
        start = end + 1;
    }
}

// ---- DovanZoneTolerances ----

DovanZoneTolerances::DovanZoneTolerances() = default;
DovanZoneTolerances::~DovanZoneTolerances() = default;

// Each half of a zone is stored as it scans: "1.5+x" replaces the first value and keeps the
// second.
int DovanZoneTolerances::ReadObject(ZArchive& archive)
{
    FailureFlag failure;
    // The pairs hold pointers, so the loop's copies still write into the members.
    for (auto [key, zone] :
         {std::pair{"zone1", &m_zone1}, std::pair{"zone2", &m_zone2}, std::pair{"zone3", &m_zone3}}) {
        std::string text;
        const int status = archive.ReadObject(key, &text);
        failure.Note(status);
        // A text that does not scan is no failure: what scans is taken.
        if (status == 0) BestEffort(ScanPair(text, '+', (*zone)[0], (*zone)[1]));
    }
    return failure.Failed() ? AddCascadedError(DOVANZONETOLERANCES_READOBJECT, this) : 0;
}

int DovanZoneTolerances::WriteObject(ZArchive& archive)
{
    FailureFlag failure;
    for (auto [key, zone] :
         {std::pair{"zone1", &m_zone1}, std::pair{"zone2", &m_zone2}, std::pair{"zone3", &m_zone3}}) {
        failure.Note(archive.WriteObject(key, FormatPair((*zone)[0], (*zone)[1], '+')));
    }
    return failure.Failed() ? AddCascadedError(DOVANZONETOLERANCES_WRITEOBJECT, this) : 0;
}

// ---- DovanCompensation ----

DovanCompensation::DovanCompensation() = default;

// Both position texts go through the same SplitText as the archive's, so an object built here and
// one read from a file hold equal lists for equal texts. Name and parameters are kept as given,
// blanks included.
DovanCompensation::DovanCompensation(const std::string& name, const std::string& positions,
                                     const std::string& verificationPositions, const std::string& parameters)
    : m_name(name), m_parameters(parameters)
{
    SplitText(positions, m_positions, ';');
    SplitText(verificationPositions, m_verificationPositions, ';');
}

DovanCompensation::~DovanCompensation() = default;

int DovanCompensation::ReadObject(ZArchive& archive)
{
    FailureFlag failure;
    failure.Note(archive.ReadObject("Name", &m_name));
    for (auto [key, list] : {std::pair{"Positions", &m_positions},
                             std::pair{"VerificationPositions", &m_verificationPositions}}) {
        std::string text;
        const int status = archive.ReadObject(key, &text);
        failure.Note(status);
        // A key that fails keeps the old list, while an empty text that reads well empties it.
        if (status == 0) SplitText(text, *list, ';');
    }
    failure.Note(archive.ReadObject("Parameters", &m_parameters));
    return failure.Failed() ? AddCascadedError(DOVANCOMPENSATION_READOBJECT, this) : 0;
}

int DovanCompensation::WriteObject(ZArchive& archive)
{
    FailureFlag failure;
    failure.Note(archive.WriteObject("Name", m_name));
    failure.Note(archive.WriteObject("Positions", Join(m_positions)));
    failure.Note(archive.WriteObject("VerificationPositions", Join(m_verificationPositions)));
    failure.Note(archive.WriteObject("Parameters", m_parameters));
    return failure.Failed() ? AddCascadedError(DOVANCOMPENSATION_WRITEOBJECT, this) : 0;
}

// ---- DovanPositionID ----

DovanPositionID::DovanPositionID() = default;

// Takes the values in the units kept in memory, with nothing converted: the range in millimetres
// and the tolerance in radians.
DovanPositionID::DovanPositionID(const std::string& id, const Vector& vector, double rangeLow, double rangeHigh,
                                 double tolerance)
    : m_id(id), m_vector(vector), m_rangeLow(rangeLow), m_rangeHigh(rangeHigh), m_tolerance(tolerance)
{
}

DovanPositionID::~DovanPositionID() = default;

int DovanPositionID::ReadObject(ZArchive& archive)
{
    FailureFlag failure;
    failure.Note(archive.ReadObject("ID", &m_id));

    std::string text;
    int status = archive.ReadObject("Vector", &text);
    failure.Note(status);
    if (status == 0) {
        // A direction that does not parse raises nothing; the direction stays.
        std::istringstream stream(text);
        // The classic locale keeps the decimal point a point, whatever locale the program runs in;
        // WriteObject does the same.
        stream.imbue(std::locale::classic());
        Vector read;
        // Parsing goes into a separate Vector, and the member changes only when that succeeds with
        // a count of exactly 1.
        if (read.Read(stream) && read.GetCount() == 1) m_vector = read;
    }

    // Unlike the vector, a range that does not scan counts as a failure, so the status is noted
    // only after the text has been looked at.
    status = archive.ReadObject("Range_m", &text);
    if (status == 0) {
        double low = 0.0;
        double high = 0.0;
        if (ScanPair(text, ';', low, high) == 2) {
            // Metres become millimetres: "0.5;2.0" gives 500 and 2000. Both ends change together
            // or not at all.
            m_rangeLow = low * 1000.0;
            m_rangeHigh = high * 1000.0;
            // Keeps the metres as scanned beside the converted value; WriteObject asks these
            // records for the metres it prints.
            m_readLow = {low, m_rangeLow, true};
            m_readHigh = {high, m_rangeHigh, true};
        } else {
            status = 1;
        }
    }
    failure.Note(status);

    double degrees = 0.0;
    status = archive.ReadObject("Tolerance", &degrees);
    failure.Note(status);
    // 90 degrees become about 1.5708; a failed read keeps the old tolerance.
    if (status == 0) m_tolerance = degrees * kRadiansPerDegree;
    return failure.Failed() ? AddCascadedError(DOVANPOSITIONID_READOBJECT, this) : 0;
}

int DovanPositionID::WriteObject(ZArchive& archive)
{
    FailureFlag failure;
    failure.Note(archive.WriteObject("ID", m_id));
    std::ostringstream vector;
    vector.imbue(std::locale::classic());
    m_vector.Print(vector);
    std::string text = vector.str();
    // Line feeds from Print are taken out so that the stored vector stays on one line.
    std::erase(text, '\n');
    failure.Note(archive.WriteObject("Vector", text));
    failure.Note(archive.WriteObject("Range_m", FormatPair(m_readLow.MetresFor(m_rangeLow), m_readHigh.MetresFor(m_rangeHigh), ';')));
    failure.Note(archive.WriteObject("Tolerance", m_tolerance * kDegreesPerRadian));
    return failure.Failed() ? AddCascadedError(DOVANPOSITIONID_WRITEOBJECT, this) : 0;
}

// ---- DovanSettings ----

DovanSettings::DovanSettings() = default;
DovanSettings::~DovanSettings() = default;

namespace {

// Reads "<key>1", "<key>2", ... through one working object, appending a copy
// of each. The first number that does not read ends the list and is no
// failure of the whole read: files of every version rely on that. An element
// that is there but fails (another class, a key missing inside) is logged as
// dismissed and its key added to unread, so that a save can keep it.
template <class Entry>
void ReadNumberedList(ZArchive& archive, const char* key, std::vector<Entry>& list, const void* owner,
                      std::vector<std::string>& unread)
{
    // Nothing resets this object between elements, so a field that one element's read leaves alone
    // carries over from the element before.
    Entry working;
    for (size_t n = 1;; ++n) {
        const int status = archive.ReadObject(Numbered(key, n), static_cast<ZAnyObject&>(working));
        if (status == 0) {
            list.push_back(working);
            continue;
        }
        // Not found is the ordinary end of a list and is not logged. With Position1, Position2 and
        // Position4 stored, two entries are read. If Position2 is there but fails, one entry is
        // read, "Position2" goes to unread and Position3 is not tried.
        if (status != ZARCHIVEXML_READOBJECT_ANYOBJECT_OBJECTNOTFOUND) {
            LogDismissedError(status, owner);
            unread.push_back(Numbered(key, n));
        }
        return;
    }
}

// Numbers the entries from 1 without gaps, which ReadNumberedList needs because it stops at the
// first missing number. An entry that fails does not stop the rest; the result only says whether
// one did.
template <class Entry>
[[nodiscard]] int WriteNumberedList(ZArchive& archive, const char* key, std::vector<Entry>& list)
{
    FailureFlag failure;
    for (size_t i = 0; i < list.size(); ++i) {
        failure.Note(archive.WriteObject(Numbered(key, i + 1), static_cast<ZAnyObject&>(list[i])));
    }
    return failure.Failed() ? 1 : 0;
}

// The thread's error tree at the first failure of a read. Each list ends by
// probing an element that is not there, which starts a new tree; without
// this the read's error would stand above that probe instead of its cause.
class FirstFailure {
public:
    void Note(int status)
    {
        // Copies the tree as it stands now, so this has to run right after the read that failed,
        // before another archive call can start a new tree. Later failures are ignored.
        if (status == 0 || m_failed) return;
        m_failed = true;
        const ZErrorHandler& errors = *GetThreadErrorHandler();
        for (int i = 0; i < errors.GetErrorCount(); ++i) {
            m_entries.emplace_back(errors.GetErrorCodeAt(i), errors.GetErrorTextAt(i));
        }
    }
    bool Failed() const { return m_failed; }
    // Puts the saved tree back (its records were logged when raised).
    void Restore() const
    {
        ZErrorHandler& errors = *GetThreadErrorHandler();
        for (size_t i = 0; i < m_entries.size(); ++i) {
            // The first saved entry goes in as the root and the others follow in their saved
            // order.
            if (i == 0) {
                errors.SetRootError(m_entries[i].first, m_entries[i].second);
            } else {
                errors.SetError(m_entries[i].first, m_entries[i].second);
            }
        }
    }

private:
    // Kept apart from m_entries, so a failure counts even when the error tree held nothing to
    // copy.
    bool m_failed = false;
    std::vector<std::pair<int, std::string>> m_entries;
};

}  // namespace

int DovanSettings::ReadObject(ZArchive& archive)
{
    FirstFailure failure;
    failure.Note(archive.ReadObject("NominalLength", &m_nominalLength));
    failure.Note(archive.ReadObject("CreateLogFile", &m_createLogFile));
    failure.Note(archive.ReadObject("CameraOrientation", &m_cameraOrientation));
    failure.Note(archive.ReadObject("Tolerances", static_cast<ZAnyObject&>(m_tolerances)));
    // Cleared once, ahead of both lists, because each of them appends its unread key here.
    m_unreadEntries.clear();
    ReadNumberedList(archive, "Compensation", m_compensations, this, m_unreadEntries);
    ReadNumberedList(archive, "Position", m_positions, this, m_unreadEntries);
    failure.Note(archive.ReadObject("OxdSettings", static_cast<ZAnyObject&>(m_oxdSettings)));
    // The lists have no say in this result: an entry that could not be read shows only in the log
    // and in m_unreadEntries.
    if (!failure.Failed()) return 0;
    // The saved tree must be back before the cascaded error is added, so that this error stands
    // above its real cause.
    failure.Restore();
    return AddCascadedError(DOVANSETTINGS_READOBJECT, this);
}

int DovanSettings::WriteObject(ZArchive& archive)
{
    // Writes the keys in the order ReadObject asks for them and goes on after a failure, so the
    // archive may hold part of the object when an error is returned.
    FailureFlag failure;
    failure.Note(archive.WriteObject("NominalLength", m_nominalLength));
    failure.Note(archive.WriteObject("CreateLogFile", m_createLogFile));
    failure.Note(archive.WriteObject("CameraOrientation", m_cameraOrientation));
    failure.Note(archive.WriteObject("Tolerances", static_cast<ZAnyObject&>(m_tolerances)));
    failure.Note(WriteNumberedList(archive, "Compensation", m_compensations));
    failure.Note(WriteNumberedList(archive, "Position", m_positions));
    failure.Note(archive.WriteObject("OxdSettings", static_cast<ZAnyObject&>(m_oxdSettings)));
    return failure.Failed() ? AddCascadedError(DOVANSETTINGS_WRITEOBJECT, this) : 0;
}
