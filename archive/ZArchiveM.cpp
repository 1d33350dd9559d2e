/*
 * Gives the archive interface a text form by handing each supported call to one member, m_text,
 * together with a tag that names the number type behind the pointer or value. The overloads hold
 * no parsing or formatting themselves; they pick the tag and return the code from m_text
 * unchanged. Streams, precision and the reading position are therefore shared by all calls on one
 * archive, and a stream has to be selected before the reads or writes that use it. Calls for
 * objects do not reach m_text: most return Unsupported(), while the object array reads return 0.
 */
#include "archive/ZArchiveM.h"

#include "core/ZLogger.h"

namespace {

// Ties the class name registered in the constructor to the log entries of constructor and
// destructor, so all three have to use the same number. The unnamed namespace keeps it private to
// this source.
constexpr int kModule = 10001;

}  // namespace

// The base gets false and an empty string. No stream is selected here, so a new archive can
// neither read nor write until its owner selects one.
ZArchiveM::ZArchiveM() : ZArchive(false, std::string())
{
    ZLogger* logger = ZLogger::GetInstance();
    // Runs for each archive built, not once per program, and comes before the first log entry that
    // uses the number.
    logger->RegisterClassName(kModule, "ZArchiveM");
    logger->Log(kLogConstruction, 0, kModule, __LINE__, this, nullptr);
}

// The body runs before m_text is destroyed, and it touches no stream: closing or flushing stays
// with the owner. The logger is used here, so it must still be usable when the last archive goes,
// also for an archive with static lifetime.
ZArchiveM::~ZArchiveM() { ZLogger::GetInstance()->Log(kLogDestruction, 0, kModule, __LINE__, this, nullptr); }

const std::string& ZArchiveM::GetArchiveType() const
{
    // Static because the method returns a reference: a plain local would be gone on return. All
    // archives share this one string, and the reference stays good after the archive it came from
    // is destroyed.
    static const std::string kType = "M";
    return kType;
}

// Only the pointer is handed on, so the stream must live as long as the archive reads from it.
void ZArchiveM::SelectInputStream(std::istream* stream) { m_text.SelectInputStream(stream); }
void ZArchiveM::SelectOutputStream(std::ostream* stream) { m_text.SelectOutputStream(stream); }
// By the 16 bit rule in the header, 65540 (65536 + 4) is kept as 4, and GetPrecision then gives 4,
// not the number passed in.
void ZArchiveM::SetPrecision(int precision) { m_text.SetPrecision(precision); }
int ZArchiveM::GetPrecision() const { return m_text.GetPrecision(); }

// ---- writing

int ZArchiveM::WriteMatrix(std::string name, const unsigned long* v, int columns, int size)
{
    // The tag must agree with the element type of the pointer, here and in each overload below.
    // Columns and size are both int and go on in the same order, so swapping them would still
    // compile.
    return m_text.WriteMatrix(name, MTextNumber::ULong, v, columns, size);
}
int ZArchiveM::WriteMatrix(std::string name, const uint32_t* v, int columns, int size)
{
    return m_text.WriteMatrix(name, MTextNumber::UInt, v, columns, size);
}
int ZArchiveM::WriteMatrix(std::string name, const uint16_t* v, int columns, int size)
{
    return m_text.WriteMatrix(name, MTextNumber::UShort, v, columns, size);
}
int ZArchiveM::WriteMatrix(std::string name, const uint8_t* v, int columns, int size)
{
    return m_text.WriteMatrix(name, MTextNumber::UChar, v, columns, size);
}
// Texts can be written as an array but not as a matrix. The parameters are unnamed because nothing
// looks at them, so nothing reaches the output.
int ZArchiveM::WriteMatrix(std::string, const std::string*, int, int) { return Unsupported(); }
int ZArchiveM::WriteMatrix(std::string name, const double* v, int columns, int size)
{
    return m_text.WriteMatrix(name, MTextNumber::Double, v, columns, size);
}
int ZArchiveM::WriteMatrix(std::string name, const float* v, int columns, int size)
{
    return m_text.WriteMatrix(name, MTextNumber::Float, v, columns, size);
}
int ZArchiveM::WriteMatrix(std::string name, const long* v, int columns, int size)
{
    // Long has a tag of its own rather than sharing Int, because its width depends on the
    // platform: 4 bytes on Windows, 8 on 64 bit Linux.
    return m_text.WriteMatrix(name, MTextNumber::Long, v, columns, size);
}
int ZArchiveM::WriteMatrix(std::string name, const int32_t* v, int columns, int size)
{
    return m_text.WriteMatrix(name, MTextNumber::Int, v, columns, size);
}
int ZArchiveM::WriteMatrix(std::string name, const int16_t* v, int columns, int size)
{
    return m_text.WriteMatrix(name, MTextNumber::Short, v, columns, size);
}
int ZArchiveM::WriteMatrix(std::string name, const int8_t* v, int columns, int size)
{
    return m_text.WriteMatrix(name, MTextNumber::Char, v, columns, size);
}

int ZArchiveM::WriteArray(std::string name, const unsigned long* v, int size)
{
    return m_text.WriteArray(name, MTextNumber::ULong, v, size);
}
int ZArchiveM::WriteArray(std::string name, const uint32_t* v, int size)
{
    return m_text.WriteArray(name, MTextNumber::UInt, v, size);
}
int ZArchiveM::WriteArray(std::string name, const uint16_t* v, int size)
{
    return m_text.WriteArray(name, MTextNumber::UShort, v, size);
}
int ZArchiveM::WriteArray(std::string name, const uint8_t* v, int size)
{
    return m_text.WriteArray(name, MTextNumber::UChar, v, size);
}
// Texts carry no number tag and take a separate route. With the padding described in the header,
// "ab" next to "abcd" is written with two blanks added. ReadFixedArray for texts is unsupported,
// so it cannot fetch such an array again.
int ZArchiveM::WriteArray(std::string name, const std::string* v, int size) { return m_text.WriteTextArray(name, v, size); }
int ZArchiveM::WriteArray(std::string name, const double* v, int size)
{
    return m_text.WriteArray(name, MTextNumber::Double, v, size);
}
int ZArchiveM::WriteArray(std::string name, const float* v, int size)
{
    return m_text.WriteArray(name, MTextNumber::Float, v, size);
}
int ZArchiveM::WriteArray(std::string name, const long* v, int size)
{
    return m_text.WriteArray(name, MTextNumber::Long, v, size);
}
int ZArchiveM::WriteArray(std::string name, const int32_t* v, int size)
{
    return m_text.WriteArray(name, MTextNumber::Int, v, size);
}
int ZArchiveM::WriteArray(std::string name, const int16_t* v, int size)
{
    return m_text.WriteArray(name, MTextNumber::Short, v, size);
}
int ZArchiveM::WriteArray(std::string name, const int8_t* v, int size)
{
    return m_text.WriteArray(name, MTextNumber::Char, v, size);
}

// Fails without looking at the objects, whereas the matching ReadObject overloads for object
// arrays return 0.
int ZArchiveM::WriteObject(std::string, ZAnyObject*, int, int) { return Unsupported(); }
int ZArchiveM::WriteObject(std::string, ZAnyObject**, int) { return Unsupported(); }
int ZArchiveM::WriteObject(std::string name, const FltMatrix& matrix) { return m_text.WriteFltMatrix(name, matrix); }
int ZArchiveM::WriteObject(std::string name, unsigned long v)
{
    // Hands on 32 bits. Where unsigned long is 32 bits wide nothing changes; where it has 64,
    // 4294967297 arrives as 1. The array and matrix overloads pass the elements themselves under
    // the same tag, without this cast.
    return m_text.WriteInteger(name, MTextNumber::ULong, static_cast<uint32_t>(v));
}
int ZArchiveM::WriteObject(std::string name, uint32_t v) { return m_text.WriteInteger(name, MTextNumber::UInt, v); }
// A single value is passed by value and widens without loss, so the 16 and 8 bit overloads can
// share the UInt tag. Arrays cannot do this, because there the tag has to match the element size
// in memory.
int ZArchiveM::WriteObject(std::string name, uint16_t v) { return m_text.WriteInteger(name, MTextNumber::UInt, v); }
int ZArchiveM::WriteObject(std::string name, uint8_t v) { return m_text.WriteInteger(name, MTextNumber::UInt, v); }
// The code from WriteText matters to the caller: a text with a single quote, such as it's, is
// refused with 1000134.
int ZArchiveM::WriteObject(std::string name, std::string v) { return m_text.WriteText(name, v); }
int ZArchiveM::WriteObject(std::string name, double v) { return m_text.WriteReal(name, MTextNumber::Double, v); }
int ZArchiveM::WriteObject(std::string name, float v) { return m_text.WriteReal(name, MTextNumber::Float, v); }
int ZArchiveM::WriteObject(std::string name, long v)
{
    // The signed counterpart of the unsigned long overload: -5 stays -5, and a value outside the
    // int32_t range does not keep its amount.
    return m_text.WriteInteger(name, MTextNumber::Long, static_cast<int32_t>(v));
}
int ZArchiveM::WriteObject(std::string name, int32_t v) { return m_text.WriteInteger(name, MTextNumber::Int, v); }
// Widening keeps the sign, so an int16_t of -3 is still -3 under the Int tag.
int ZArchiveM::WriteObject(std::string name, int16_t v) { return m_text.WriteInteger(name, MTextNumber::Int, v); }
int ZArchiveM::WriteObject(std::string name, int8_t v) { return m_text.WriteInteger(name, MTextNumber::Int, v); }
int ZArchiveM::WriteObject(std::string, ZAnyObject**) { return Unsupported(); }
int ZArchiveM::WriteObject(std::string, ZAnyObject&) { return Unsupported(); }
int ZArchiveM::WriteObject(std::string, ZAnyObject*) { return Unsupported(); }

// ---- reading

int ZArchiveM::ReadMatrix(std::string name, unsigned long* v, int columns, int size)
{
    // Here the tag decides how results are stored through the caller's pointer, so a wrong one
    // could write past the elements. The caller provides the room for the values.
    return m_text.ReadMatrix(name, MTextNumber::ULong, v, columns, size);
}
int ZArchiveM::ReadMatrix(std::string name, uint32_t* v, int columns, int size)
{
    return m_text.ReadMatrix(name, MTextNumber::UInt, v, columns, size);
}
int ZArchiveM::ReadMatrix(std::string name, uint16_t* v, int columns, int size)
{
    return m_text.ReadMatrix(name, MTextNumber::UShort, v, columns, size);
}
int ZArchiveM::ReadMatrix(std::string, std::string*, int, int) { return Unsupported(); }
int ZArchiveM::ReadMatrix(std::string name, double* v, int columns, int size)
{
    return m_text.ReadMatrix(name, MTextNumber::Double, v, columns, size);
}
int ZArchiveM::ReadMatrix(std::string name, float* v, int columns, int size)
{
    return m_text.ReadMatrix(name, MTextNumber::Float, v, columns, size);
}
int ZArchiveM::ReadMatrix(std::string name, long* v, int columns, int size)
{
    return m_text.ReadMatrix(name, MTextNumber::Long, v, columns, size);
}
int ZArchiveM::ReadMatrix(std::string name, int32_t* v, int columns, int size)
{
    return m_text.ReadMatrix(name, MTextNumber::Int, v, columns, size);
}
int ZArchiveM::ReadMatrix(std::string name, int16_t* v, int columns, int size)
{
    return m_text.ReadMatrix(name, MTextNumber::Short, v, columns, size);
}
int ZArchiveM::ReadMatrix(std::string name, int8_t* v, int columns, int size)
{
    return m_text.ReadMatrix(name, MTextNumber::Char, v, columns, size);
}
// The class declares this overload virtual without override, unlike the other ReadMatrix
// overloads, so the compiler will not report it if its signature stops matching a base method.
int ZArchiveM::ReadMatrix(std::string name, uint8_t* v, int columns, int size)
{
    return m_text.ReadMatrix(name, MTextNumber::UChar, v, columns, size);
}

int ZArchiveM::ReadFixedArray(std::string name, unsigned long* v, int size)
{
    return m_text.ReadFixedArray(name, MTextNumber::ULong, v, size);
}
int ZArchiveM::ReadFixedArray(std::string name, uint32_t* v, int size)
{
    return m_text.ReadFixedArray(name, MTextNumber::UInt, v, size);
}
int ZArchiveM::ReadFixedArray(std::string name, uint16_t* v, int size)
{
    return m_text.ReadFixedArray(name, MTextNumber::UShort, v, size);
}
// Leaves the caller's strings untouched and reports the failure, even if the name exists in the
// input.
int ZArchiveM::ReadFixedArray(std::string, std::string*, int) { return Unsupported(); }
int ZArchiveM::ReadFixedArray(std::string name, double* v, int size)
{
    return m_text.ReadFixedArray(name, MTextNumber::Double, v, size);
}
int ZArchiveM::ReadFixedArray(std::string name, float* v, int size)
{
    return m_text.ReadFixedArray(name, MTextNumber::Float, v, size);
}
int ZArchiveM::ReadFixedArray(std::string name, long* v, int size)
{
    return m_text.ReadFixedArray(name, MTextNumber::Long, v, size);
}
int ZArchiveM::ReadFixedArray(std::string name, int32_t* v, int size)
{
    return m_text.ReadFixedArray(name, MTextNumber::Int, v, size);
}
int ZArchiveM::ReadFixedArray(std::string name, int16_t* v, int size)
{
    return m_text.ReadFixedArray(name, MTextNumber::Short, v, size);
}
int ZArchiveM::ReadFixedArray(std::string name, int8_t* v, int size)
{
    return m_text.ReadFixedArray(name, MTextNumber::Char, v, size);
}
int ZArchiveM::ReadFixedArray(std::string name, uint8_t* v, int size)
{
    return m_text.ReadFixedArray(name, MTextNumber::UChar, v, size);
}

// Returns success without searching for the name, so the return code cannot tell a caller whether
// the objects were filled.
int ZArchiveM::ReadObject(std::string, ZAnyObject*, int, int) { return 0; }
int ZArchiveM::ReadObject(std::string, ZAnyObject**, int) { return 0; }
int ZArchiveM::ReadObject(std::string name, FltMatrix* matrix) { return m_text.ReadFltMatrix(name, matrix); }
int ZArchiveM::ReadObject(std::string name, unsigned long* v) { return m_text.ReadNumber(name, MTextNumber::ULong, v); }
int ZArchiveM::ReadObject(std::string name, uint32_t* v) { return m_text.ReadNumber(name, MTextNumber::UInt, v); }
// Reading keeps the exact UShort tag although writing used UInt, because the result is stored into
// a 16 bit variable. The text form is a plain number either way.
int ZArchiveM::ReadObject(std::string name, uint16_t* v) { return m_text.ReadNumber(name, MTextNumber::UShort, v); }
int ZArchiveM::ReadObject(std::string name, uint8_t* v) { return m_text.ReadNumber(name, MTextNumber::UChar, v); }
int ZArchiveM::ReadObject(std::string name, std::string* v) { return m_text.ReadText(name, v); }
int ZArchiveM::ReadObject(std::string name, double* v) { return m_text.ReadNumber(name, MTextNumber::Double, v); }
int ZArchiveM::ReadObject(std::string name, float* v) { return m_text.ReadNumber(name, MTextNumber::Float, v); }
int ZArchiveM::ReadObject(std::string name, long* v) { return m_text.ReadNumber(name, MTextNumber::Long, v); }
int ZArchiveM::ReadObject(std::string name, int32_t* v) { return m_text.ReadNumber(name, MTextNumber::Int, v); }
int ZArchiveM::ReadObject(std::string name, int16_t* v) { return m_text.ReadNumber(name, MTextNumber::Short, v); }
int ZArchiveM::ReadObject(std::string name, int8_t* v) { return m_text.ReadNumber(name, MTextNumber::Char, v); }
// The caller's pointer is not touched, so an object it already owns stays there and is not
// released.
int ZArchiveM::ReadObject(std::string, std::unique_ptr<ZAnyObject>*) { return Unsupported(); }
int ZArchiveM::ReadObject(std::string, ZAnyObject&) { return Unsupported(); }
int ZArchiveM::ReadObject(std::string, std::unique_ptr<ZAnyObject>&) { return Unsupported(); }
// The kind test is never called, and object keeps what it held before.
int ZArchiveM::ReadObjectOfKind(std::string, std::unique_ptr<ZAnyObject>&, ObjectKindTest) { return Unsupported(); }

// First half of a lookup in two steps: it yields the value as text with its kind, and GetValue
// then converts that text. This lets a caller inspect the kind before choosing a target type.
int ZArchiveM::GetValueString(std::string name, std::string* valueText, ZArchiveMValueKind* kind)
{
    return m_text.GetValueString(name, valueText, kind);
}
// Takes no name and starts where the input stands, so the result depends on what was read before
// it.
int ZArchiveM::ReadValueString(std::string* valueText, ZArchiveMValueKind* kind)
{
    return m_text.ReadValueString(valueText, kind);
}
// Works on the given text alone; no name is looked up. With the cut to width described in the
// header, "200" gives -56 here and 200 in the uint8_t overload, while "300" gives 44 in both.
int ZArchiveM::GetValue(const std::string& t, int8_t* v) { return m_text.GetValue(t, MTextNumber::Char, v); }
int ZArchiveM::GetValue(const std::string& t, uint8_t* v) { return m_text.GetValue(t, MTextNumber::UChar, v); }
int ZArchiveM::GetValue(const std::string& t, int16_t* v) { return m_text.GetValue(t, MTextNumber::Short, v); }
int ZArchiveM::GetValue(const std::string& t, uint16_t* v) { return m_text.GetValue(t, MTextNumber::UShort, v); }
int ZArchiveM::GetValue(const std::string& t, int32_t* v) { return m_text.GetValue(t, MTextNumber::Int, v); }
int ZArchiveM::GetValue(const std::string& t, uint32_t* v) { return m_text.GetValue(t, MTextNumber::UInt, v); }
int ZArchiveM::GetValue(const std::string& t, long* v) { return m_text.GetValue(t, MTextNumber::Long, v); }
int ZArchiveM::GetValue(const std::string& t, unsigned long* v) { return m_text.GetValue(t, MTextNumber::ULong, v); }
// By the header's rules a text without a number is an error here, but gives 0 in the double
// overload, so the two are not interchangeable for detecting bad input.
int ZArchiveM::GetValue(const std::string& t, float* v) { return m_text.GetValue(t, MTextNumber::Float, v); }
int ZArchiveM::GetValue(const std::string& t, double* v) { return m_text.GetValue(t, MTextNumber::Double, v); }
int ZArchiveM::GetValue(const std::string& t, FltMatrix* matrix) { return m_text.GetValue(t, matrix); }

// Starts a walk at the beginning of the input and hands back the statement's name along with its
// matrix, so the caller need not know the names beforehand.
int ZArchiveM::ReadFirstFltMatrix(FltMatrix& matrix, std::string& name)
{
    return m_text.ReadFirstFltMatrix(matrix, name);
}
// Continues the walk begun by ReadFirstFltMatrix; loop until 1000132, which marks the end. Named
// reads scan the same input from its start, so check how m_text keeps its place before mixing them
// into a walk.
int ZArchiveM::ReadNextFltMatrix(FltMatrix& matrix, std::string& name)
{
    return m_text.ReadNextFltMatrix(matrix, name);
}
