/*
 * Implements the measured value classes: copying between them, reading them from named text
 * statements and writing them back. Assign passes the target to the source's AssignTo, where the
 * overload for the target's class either copies or reports an incompatible type. The ReadFrom
 * methods parse into locals and store only after all required statements have been read and
 * checked, so a failed read leaves the value as it was. Status and intensities are optional and
 * fall back to 0, and the timestamp comes from the caller instead of the text. CreateValue builds
 * an empty value from a type code.
 */
#include "archive/ZValue.h"

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <ostream>
#include <sstream>

#include "archive/MatrixTextStatements.h"
#include "archive/internal/ValueErrorTexts.h"
#include "core/ZErrorReport.h"
#include "core/ZLogger.h"

namespace {

// Module numbers of the log records; the centroid and time values share 1074.
constexpr int kModule1D = 1076;
constexpr int kModule3D = 1077;
constexpr int kModule6D = 1078;
constexpr int kModuleOther = 1074;

constexpr int kAssignTo1D = 107500;
constexpr int kAssignTo3D = 107501;
constexpr int kAssignTo6D = 107502;
constexpr int kAssignToCentroid = 107503;
constexpr int kAssignToTime = 107504;
constexpr int kReadFrom1D = 107600;
constexpr int kWriteOn1D = 107601;
constexpr int kReadFrom3D = 107700;
constexpr int kReadFrom3DBadDimension = 107701;
constexpr int kWriteOn3D = 107702;
constexpr int kReadFrom6D = 107800;
constexpr int kReadFrom6DBadDimension = 107801;
constexpr int kReadFrom6DNotFrame = 107802;
constexpr int kWriteOn6D = 107803;
// Raised for the centroid and time values; no text is registered for them.
constexpr int kReadFromOther = 107400;
constexpr int kWriteOnOther = 107401;

// The flag is true for the codes raised through SetRootErrorFromMap and false for those that
// AddCascadedError puts on top of an error from the statement reader or writer. A new code needs
// the flag that fits the way it is raised.
constexpr ErrorText kValueTexts[] = {
    {kAssignTo1D, true, "ZValue::AssignTo() Error \n\t Could not convert to 1D value. "
     "(ZCOREVALUE_ASSIGNTO_ASSIGNMENTOFINCOMPATIBLETYPES_1D)"},
    {kAssignTo3D, true, "ZValue::AssignTo() Error \n\t Could not convert to 3D value. "
     "(ZCOREVALUE_ASSIGNTO_ASSIGNMENTOFINCOMPATIBLETYPES_3D)"},
    {kAssignTo6D, true, "ZValue::AssignTo() Error \n\t Could not convert to 6D value. "
     "(ZCOREVALUE_ASSIGNTO_ASSIGNMENTOFINCOMPATIBLETYPES_6D)"},
    {kAssignToCentroid, true, "ZValue::AssignTo() Error \n\t Could not convert to centroid value. "
     "(ZCOREVALUE_ASSIGNTO_ASSIGNMENTOFINCOMPATIBLETYPES_CENTROID)"},
    {kAssignToTime, true, "ZValue::AssignTo() Error \n\t Could not convert to time value. "
     "(ZCOREVALUE_ASSIGNTO_ASSIGNMENTOFINCOMPATIBLETYPES_TIME)"},
    {kReadFrom1D, false, "ZValue1D::ReadFrom() Error  \n\t (ZCOREVALUE1D_READFROM)"},
    {kWriteOn1D, false, "ZValue1D::WriteOn() Error  \n\t (ZCOREVALUE1D_WRITEON)"},
    {kReadFrom3D, false, "ZValue3D::ReadFrom() Error  \n\t (ZCOREVALUE3D_READFROM)"},
    {kReadFrom3DBadDimension, true, "ZValue3D::ReadFrom() Error  \n\t Matrix dimensions are invalid. (ZCOREVALUE3D_READFROM_BADDIMENSION)"},
    {kWriteOn3D, false, "ZValue3D::WriteOn() Error  \n\t (ZCOREVALUE3D_WRITEON)"},
    {kReadFrom6D, false, "ZValue6D::ReadFrom() Error  \n\t (ZCOREVALUE6D_READFROM)"},
    {kReadFrom6DBadDimension, true, "ZValue6D::ReadFrom() Error  \n\t Matrix dimensions are invalid. (ZCOREVALUE6D_READFROM_BADDIMENSION)"},
    {kReadFrom6DNotFrame, true, "ZValue6D::ReadFrom() Error  \n\t Matrix is not a frame. (ZCOREVALUE6D_READFROM_NOTFRAME)"},
    {kWriteOn6D, false, "ZValue6D::WriteOn() Error  \n\t (ZCOREVALUE6D_WRITEON)"},
};

// NaN as value and infinity as quality mark a value that has not been filled yet, so it cannot be
// mistaken for a measured 0.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Puts a line feed in front of the first occurrence of each name, so that
// statements written on one line can be found by name.
void SeparateStatements(std::string& text, std::initializer_list<const char*> names)
{
    // Each search starts again at the beginning of the text, so the line feeds already inserted do
    // no harm to later positions. For example, "value 1 quality 2" becomes two lines, each
    // starting with its name; a name that does not occur is skipped.
    for (const char* name : names) {
        const size_t at = text.find(name);
        if (at != std::string::npos) text.insert(at, 1, '\n');
    }
}

// The statements of a value's text, with line feeds put in front of its names.
class StatementReader : public MatrixTextStatements {
public:
    // The caller's string itself receives the line feeds and keeps them, even when the read fails
    // afterwards.
    StatementReader(std::string& text, std::initializer_list<const char*> names)
    {
        SeparateStatements(text, names);
        m_in.str(text);
        // The base class is given the address of the member stream, so a reader must stay where it
        // was built and not be copied or moved.
        SelectInputStream(&m_in);
    }

private:
    std::istringstream m_in;
};

// Statements written on a caller's stream.
class StatementWriter : public MatrixTextStatements {
public:
    // Statements go straight to the caller's stream, which must outlive the writer. When a later
    // write fails, the statements before it may already be in the stream.
    explicit StatementWriter(std::ostream& out) { SelectOutputStream(&out); }
};

// The eight bytes of a 64-bit pattern as the stored char array, low byte first.
std::array<int8_t, 8> ToBytes(uint64_t bits)
{
    std::array<int8_t, 8> bytes{};
    // Shifting makes the order independent of the machine's own byte order: 258, which is 0x0102,
    // gives 2, 1 and six zeros. FromBytes must use the same order.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<int8_t>(static_cast<uint8_t>(bits >> (8 * i)));
    return bytes;
}

uint64_t FromBytes(const std::array<int8_t, 8>& bytes)
{
    uint64_t bits = 0;
    // The cast to uint8_t has to come before the widening. A stored -1 then contributes 255 at its
    // own position; widened with its sign it would set all higher bits as well.
    for (size_t i = 0; i < bytes.size(); ++i) bits |= uint64_t{static_cast<uint8_t>(bytes[i])} << (8 * i);
    return bits;
}

// Reads "status"; a missing or unreadable one is dismissed and reads as 0.
int ReadStatus(MatrixTextStatements& text, int module, const void* object)
{
    int32_t status = 0;
    // A failure is only logged as dismissed and not passed on, so a caller cannot tell a missing
    // status from a status of 0.
    if (int code = text.ReadNumber("status", MTextNumber::Int, &status)) {
        ZLogger::GetInstance()->Log(kLogDismissedError, code, module, __LINE__, object, nullptr);
        return 0;
    }
    return status;
}

// Treats a missing or unreadable intensity like ReadStatus does a status: the error is logged and
// the result is 0, so older members of the value's text are not required.
uint16_t ReadIntensity(MatrixTextStatements& text, const char* name, const void* object)
{
    uint16_t intensity = 0;
    if (int code = text.ReadNumber(name, MTextNumber::UShort, &intensity)) {
        ZLogger::GetInstance()->Log(kLogDismissedError, code, kModuleOther, __LINE__, object,
                                    nullptr);
        return 0;
    }
    return intensity;
}

// The writes of "status" and "timestamp" that end every value's statements.
int WriteStatusAndTimestamp(MatrixTextStatements& text, const ZValue& value)
{
    // The first failing write ends the sequence and its code is returned; the timestamp is then
    // not written.
    if (int status = text.WriteInteger("status", MTextNumber::Int, value.GetStatus())) return status;
    return text.WriteInteger("timestamp", MTextNumber::Long, value.GetTimestamp());
}

// NaN compares unequal to 0, so without the first test it would count as a nonzero number.
bool IsNonZeroNumber(double x) { return !std::isnan(x) && x != 0.0; }

}  // namespace

std::span<const ErrorText> ValueErrorTexts() { return kValueTexts; }

ZValue::~ZValue() = default;

// These base versions answer for the pairs of classes that have no conversion: they report the
// error for the target's class and leave the target untouched. A value class overrides the
// overload for its own type.
int ZValue::AssignTo(ZValue1D&) const { return SetRootErrorFromMap(kAssignTo1D, this); }
int ZValue::AssignTo(ZValue3D&) const { return SetRootErrorFromMap(kAssignTo3D, this); }
int ZValue::AssignTo(ZValue6D&) const { return SetRootErrorFromMap(kAssignTo6D, this); }
int ZValue::AssignTo(ZValueCentroid&) const
{
    return SetRootErrorFromMap(kAssignToCentroid, this);
}
int ZValue::AssignTo(ZValueTime&) const { return SetRootErrorFromMap(kAssignToTime, this); }

// ---- ZValue1D

ZValue1D::ZValue1D() : ZValue(kValueType1D), m_value(kNaN), m_quality(kInfinity) {}

std::unique_ptr<ZValue> ZValue1D::Clone() const { return std::make_unique<ZValue1D>(*this); }
// The target's class is known here and the source's is not, so the source does the copying. A 3D
// source ends in the base version for 1D targets and returns kAssignTo1D.
int ZValue1D::Assign(const ZValue& source) { return source.AssignTo(*this); }
int ZValue1D::AssignTo(ZValue1D& target) const
{
    target = *this;
    return 0;
}

int ZValue1D::ReadFrom(std::string& text, int32_t timestamp)
{
    StatementReader archive(text, {"value", "quality", "status"});
    double value = 0.0;
    double quality = 0.0;
    // Value and quality are both required. The locals keep a readable value from being stored when
    // the quality after it fails.
    if (archive.ReadNumber("value", MTextNumber::Double, &value) != 0 ||
        archive.ReadNumber("quality", MTextNumber::Double, &quality) != 0) {
        return AddCascadedError(kReadFrom1D, this);
    }
    m_value = value;
    m_quality = quality;
    // From here on nothing can fail the read, because ReadStatus turns its errors into 0.
    SetStatus(ReadStatus(archive, kModule1D, this));
    // WriteOn does write a timestamp statement, but reading ignores it and takes the caller's
    // time.
    SetTimestamp(timestamp);
    return 0;
}

int ZValue1D::WriteOn(std::ostream& out) const
{
    StatementWriter archive(out);
    if (archive.WriteReal("value", MTextNumber::Double, m_value) != 0 ||
        archive.WriteReal("quality", MTextNumber::Double, m_quality) != 0 ||
        WriteStatusAndTimestamp(archive, *this) != 0) {
        return AddCascadedError(kWriteOn1D, this);
    }
    return 0;
}

// ---- ZValue3D

ZValue3D::ZValue3D() : ZValue(kValueType3D), m_value(kNaN, kNaN, kNaN, 1.0), m_quality(kInfinity) {}

std::unique_ptr<ZValue> ZValue3D::Clone() const { return std::make_unique<ZValue3D>(*this); }
int ZValue3D::Assign(const ZValue& source) { return source.AssignTo(*this); }
int ZValue3D::AssignTo(ZValue3D& target) const
{
    target = *this;
    return 0;
}
// The distance from the origin; the fourth component of a point does not count, so (2, 0, 0, 1)
// gives 2.
double ZValue3D::GetScalar() const { return Norm(m_value); }

int ZValue3D::ReadFrom(std::string& text, int32_t timestamp)
{
    StatementReader archive(text, {"value", "quality", "status"});
    FltMatrix m;
    if (archive.ReadFltMatrix("value", &m) != 0) return AddCascadedError(kReadFrom3D, this);
    // Accepts a single column of three coordinates or of four homogeneous ones. The element
    // accesses below depend on this test.
    if ((m.GetRows() != 3 && m.GetRows() != 4) || m.GetColumns() != 1) {
        return SetRootErrorFromMap(kReadFrom3DBadDimension, this);
    }
    Vector point(m(0, 0), m(1, 0), m(2, 0), 1.0);
    // Three rows are taken as a point with fourth component 1. Four rows are divided by the last
    // one, so (2, 4, 6, 2) becomes (1, 2, 3, 1).
    if (m.GetRows() == 4) {
        const double w = m(3, 0);
        // A fourth row that is not a number takes the direction branch as well.
        if (w == 0.0 || std::isnan(w)) {
            // A direction has no finite point to scale to, so its first three components stay as
            // read: (2, 4, 6, 0) is kept unchanged.
            point[3] = 0.0;
        } else {
            point = Vector(m(0, 0) / w, m(1, 0) / w, m(2, 0) / w, 1.0);
        }
    }
    double quality = 0.0;
    if (archive.ReadNumber("quality", MTextNumber::Double, &quality) != 0) {
        return AddCascadedError(kReadFrom3D, this);
    }
    m_value = point;
    m_quality = quality;
    SetStatus(ReadStatus(archive, kModule3D, this));
    SetTimestamp(timestamp);
    return 0;
}

int ZValue3D::WriteOn(std::ostream& out) const
{
    StatementWriter archive(out);
    // The statements are written in the order value, quality, status, timestamp, and the first
    // failure skips the rest.
    if (archive.WriteFltMatrix("value", m_value) != 0 ||
        archive.WriteReal("quality", MTextNumber::Double, m_quality) != 0 ||
        WriteStatusAndTimestamp(archive, *this) != 0) {
        return AddCascadedError(kWriteOn3D, this);
    }
    return 0;
}

// ---- ZValue6D

ZValue6D::ZValue6D() : ZValue(kValueType6D), m_quality(kInfinity) {}

std::unique_ptr<ZValue> ZValue6D::Clone() const { return std::make_unique<ZValue6D>(*this); }
int ZValue6D::Assign(const ZValue& source) { return source.AssignTo(*this); }
int ZValue6D::AssignTo(ZValue6D& target) const
{
    target = *this;
    return 0;
}
// Only the position counts; the rotation has no influence on the scalar.
double ZValue6D::GetScalar() const { return Norm(m_value.GetOrigin()); }

int ZValue6D::ReadFrom(std::string& text, int32_t timestamp)
{
    StatementReader archive(text, {"value", "quality", "status"});
    FltMatrix m;
    if (archive.ReadFltMatrix("value", &m) != 0) return AddCascadedError(kReadFrom6D, this);
    // The size must be settled before the determinant and the bottom row are computed from fixed
    // indices.
    if (m.GetRows() != 4 || m.GetColumns() != 4) {
        return SetRootErrorFromMap(kReadFrom6DBadDimension, this);
    }
    // Entries and determinants that are not numbers pass both tests, as they always did.
    const double determinant = Determinant3x3(m);
    // The first three entries of the bottom row must be 0 and the determinant must lie between 0.9
    // and 1.1. A mirrored block with determinant -1 gives a difference of 2 and is refused, as is
    // a determinant of 1.2.
    if (IsNonZeroNumber(m(3, 0)) || IsNonZeroNumber(m(3, 1)) || IsNonZeroNumber(m(3, 2)) ||
        std::abs(1.0 - determinant) >= 0.1) {
        return SetRootErrorFromMap(kReadFrom6DNotFrame, this);
    }
    // Small deviations that passed the determinant test are evened out on a local frame, so
    // m_value stays unchanged if the quality cannot be read.
    Frame frame(m);
    // A block that cannot be made orthonormal is kept as read.
    static_cast<void>(frame.OrthonormalizeRotation());
    double quality = 0.0;
    if (archive.ReadNumber("quality", MTextNumber::Double, &quality) != 0) {
        return AddCascadedError(kReadFrom6D, this);
    }
    m_value = frame;
    m_quality = quality;
    SetStatus(ReadStatus(archive, kModule6D, this));
    SetTimestamp(timestamp);
    return 0;
}

int ZValue6D::WriteOn(std::ostream& out) const
{
    StatementWriter archive(out);
    if (archive.WriteFltMatrix("value", m_value) != 0 ||
        archive.WriteReal("quality", MTextNumber::Double, m_quality) != 0 ||
        WriteStatusAndTimestamp(archive, *this) != 0) {
        return AddCascadedError(kWriteOn6D, this);
    }
    return 0;
}

// ---- ZValueCentroid

ZValueCentroid::ZValueCentroid() : ZValue(kValueTypeCentroid), quality(kInfinity), m_value(kNaN) {}

std::unique_ptr<ZValue> ZValueCentroid::Clone() const { return std::make_unique<ZValueCentroid>(*this); }
int ZValueCentroid::Assign(const ZValue& source) { return source.AssignTo(*this); }
int ZValueCentroid::AssignTo(ZValueCentroid& target) const
{
    target = *this;
    return 0;
}

int ZValueCentroid::ReadFrom(std::string& text, int32_t timestamp)
{
    // The intensity names must be listed here too, or their statements would not be split off when
    // the text is on one line.
    StatementReader archive(text, {"value", "quality", "minIntensity", "maxIntensity", "status"});
    double value = 0.0;
    double newQuality = 0.0;
    if (archive.ReadNumber("value", MTextNumber::Double, &value) != 0 ||
        archive.ReadNumber("quality", MTextNumber::Double, &newQuality) != 0) {
        return AddCascadedError(kReadFromOther, this);
    }
    m_value = value;
    quality = newQuality;
    // Value and quality are stored by now, and a missing intensity does not undo that; it simply
    // becomes 0.
    minIntensity = ReadIntensity(archive, "minIntensity", this);
    maxIntensity = ReadIntensity(archive, "maxIntensity", this);
    SetStatus(ReadStatus(archive, kModuleOther, this));
    SetTimestamp(timestamp);
    return 0;
}

int ZValueCentroid::WriteOn(std::ostream& out) const
{
    StatementWriter archive(out);
    if (archive.WriteReal("value", MTextNumber::Double, m_value) != 0 ||
        archive.WriteReal("quality", MTextNumber::Double, quality) != 0 ||
        archive.WriteInteger("minIntensity", MTextNumber::UShort, minIntensity) != 0 ||
        archive.WriteInteger("maxIntensity", MTextNumber::UShort, maxIntensity) != 0 ||
        WriteStatusAndTimestamp(archive, *this) != 0) {
        return AddCascadedError(kWriteOnOther, this);
    }
    return 0;
}

// ---- ZValueTime

std::unique_ptr<ZValue> ZValueTime::Clone() const { return std::make_unique<ZValueTime>(*this); }
// Only another time value can be assigned; other sources end in the base version and return
// kAssignToTime.
int ZValueTime::Assign(const ZValue& source) { return source.AssignTo(*this); }
int ZValueTime::AssignTo(ZValueTime& target) const
{
    target = *this;
    return 0;
}

int ZValueTime::ReadFrom(std::string& text, int32_t timestamp)
{
    StatementReader archive(text, {"value", "quality", "status"});
    std::array<int8_t, 8> valueBytes{};
    std::array<int8_t, 8> qualityBytes{};
    // Both numbers are stored as arrays of eight signed bytes, not as decimal text. An array that
    // cannot be read fails the whole read before any member changes.
    if (archive.ReadFixedArray("value", MTextNumber::Char, valueBytes.data(), 8) != 0 ||
        archive.ReadFixedArray("quality", MTextNumber::Char, qualityBytes.data(), 8) != 0) {
        return AddCascadedError(kReadFromOther, this);
    }
    m_value = static_cast<int64_t>(FromBytes(valueBytes));
    // The bytes hold the bit pattern of the double, so it must be reinterpreted; a numeric
    // conversion would turn the pattern into a huge number.
    m_quality = std::bit_cast<double>(FromBytes(qualityBytes));
    SetStatus(ReadStatus(archive, kModuleOther, this));
    SetTimestamp(timestamp);
    return 0;
}

int ZValueTime::WriteOn(std::ostream& out) const
{
    StatementWriter archive(out);
    // Going through the bytes keeps all 64 bits, with no rounding through decimal text. A value of
    // -1 is written as eight bytes of -1.
    const std::array<int8_t, 8> valueBytes = ToBytes(static_cast<uint64_t>(m_value));
    const std::array<int8_t, 8> qualityBytes = ToBytes(std::bit_cast<uint64_t>(m_quality));
    if (archive.WriteArray("value", MTextNumber::Char, valueBytes.data(), 8) != 0 ||
        archive.WriteArray("quality", MTextNumber::Char, qualityBytes.data(), 8) != 0 ||
        WriteStatusAndTimestamp(archive, *this) != 0) {
        return AddCascadedError(kWriteOnOther, this);
    }
    return 0;
}

// The caller owns the result. Apart from the timestamp it has the defaults of its class, and an
// unknown type code gives null, which callers have to expect.
std::unique_ptr<ZValue> CreateValue(int valueType, int32_t timestamp)
{
    std::unique_ptr<ZValue> value;
    switch (valueType) {
    case kValueType1D: value = std::make_unique<ZValue1D>(); break;
    case kValueType3D: value = std::make_unique<ZValue3D>(); break;
    case kValueType6D: value = std::make_unique<ZValue6D>(); break;
    case kValueTypeTime: value = std::make_unique<ZValueTime>(); break;
    case kValueTypeCentroid: value = std::make_unique<ZValueCentroid>(); break;
    default: return nullptr;
    }
    value->SetTimestamp(timestamp);
    return value;
}
