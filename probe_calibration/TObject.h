#pragma once
// The root of the 6D probe library's classes (probes, input devices,
// triggers): a class record per class, a registry of every class for type
// tests and creation by keyword, and the library's keyword text format. An
// object is written as its class's keyword followed by its member list and
// read back by reading the keyword, cloning the registered prototype of that
// class and letting the clone read its members; nested objects carry their
// own keywords, so a member read "of any kind of its family" takes any class
// of that family.
//
//   std::unique_ptr<TTrigger> trigger;
//   std::istringstream text("CONSTANTTRIGGER(ActiveHigh=1)\n");
//   if (!ReadObject(text, TTrigger::Prototype(), trigger, 1)) ...   // trigger: a default TTrigger
//
// This registry is the library's own, apart from the class registry of core/.
// It is built on first use (RegisterProbeCalibrationLibrary builds it at
// start-up) and never changes afterwards; any thread may read it then.
//
// Reading never ends the process and never leaves a stranger in a member: a
// read that fails keeps the object the reference held, or gives it a fresh
// copy of the expected prototype when it held none, and the reference only
// takes a new object whose members all read. Failures are reported on the
// report stream in their established words and raised in the thread's
// error tree (PROBELIB_READOBJECT, once per failed read). Objects nest at most
// kMaxObjectNesting deep, files named inside files included.
//
// Objects are plain values: one thread at a time per object.

#include <iosfwd>
#include <memory>
#include <span>
#include <sstream>
#include <string>

class TObject;

// One per class, static.
struct TClassInfo {
    const char* className;               // "TProbe"
    const char* keyword;                 // "PROBE"; empty for TObject
    const TObject& (*prototype)();       // the class's prototype, built on first use
    const TClassInfo* parent;            // null for TObject
    const TClassInfo* familyRoot;        // the class that starts the family; null for TObject
};

// Every class of the library, in registry order: the classes in reverse order
// of their registration (TObject last).
std::span<const TClassInfo* const> GetRegisteredClasses();

// How deep objects may nest in a text (members and files named in it).
constexpr int kMaxObjectNesting = 32;

// The members each class of the library declares alike.
#define TOBJECT_CLASS(Class)                                                         \
public:                                                                              \
    static const TClassInfo& ClassInfo();                                            \
    static const Class& Prototype();                                                 \
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }          \
    std::unique_ptr<TObject> Clone() const override { return std::make_unique<Class>(*this); }

// Defines Class::ClassInfo and Class::Prototype in the class's .cpp: the class
// record under the keyword with its parent class and family root, and the
// prototype built from the arguments that follow. A class that starts a
// family uses TOBJECT_FAMILY_RECORD, which names the class as its own root.
#define TOBJECT_CLASS_RECORD_WITH_ROOT(Class, Keyword, Parent, RootInfo, ...)                          \
    const TClassInfo& Class::ClassInfo()                                                               \
    {                                                                                                  \
        static const TClassInfo info{#Class, Keyword, []() -> const TObject& { return Class::Prototype(); }, \
                                     &Parent::ClassInfo(), RootInfo};                                  \
        return info;                                                                                   \
    }                                                                                                  \
    const Class& Class::Prototype()                                                                    \
    {                                                                                                  \
        static Class prototype{__VA_ARGS__};                                                           \
        return prototype;                                                                              \
    }
#define TOBJECT_CLASS_RECORD(Class, Keyword, Parent, FamilyRoot, ...) \
    TOBJECT_CLASS_RECORD_WITH_ROOT(Class, Keyword, Parent, &FamilyRoot::ClassInfo(), __VA_ARGS__)
#define TOBJECT_FAMILY_RECORD(Class, Keyword, Parent, ...) \
    TOBJECT_CLASS_RECORD_WITH_ROOT(Class, Keyword, Parent, &info, __VA_ARGS__)

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = default;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    static const TClassInfo& ClassInfo();
    static const TObject& Prototype();

    virtual const TClassInfo& GetClassInfo() const { return ClassInfo(); }
    virtual std::unique_ptr<TObject> Clone() const { return std::make_unique<TObject>(*this); }
    // Classes strictly derived from this object's class.
    virtual int GetDescendantCount() const;
    // The prototype of the (index + 1)-th such class in registry order; null
    // when there are not that many.
    virtual const TObject* GetDescendant(int index) const;
    // Writes object's keyword.
    virtual std::ostream& WriteKeyword(std::ostream& stream, const TObject& object) const;
    virtual void WriteMembers(std::ostream& stream) const;
    // Reads a keyword and returns a clone of the class it names: of expected
    // when given (the keyword must be this object's), else of the class of
    // this object's family with that keyword. Null, with the report and the
    // stream failed, otherwise.
    virtual std::unique_ptr<TObject> ReadNew(std::istream& stream, const TObject* expected) const;
    virtual void ReadMembers(std::istream& stream);
    virtual std::string GetDefaultDirectory() const { return "."; }
    // Keyword, then members.
    virtual std::ostream& Write(std::ostream& stream) const;

    std::string GetKeyword() const { return GetClassInfo().keyword; }
    // The prototype of the class's family root; null for TObject.
    const TObject* GetFamilyPrototype() const;
    // The prototype of the class whose family root is this object's class and
    // whose keyword is keyword; null when there is none.
    const TObject* FindPrototype(const std::string& keyword) const;
    [[nodiscard]] int IsSameClass(const TObject& other) const;
    [[nodiscard]] int IsDerivedFrom(const TObject& other) const;   // strictly
    [[nodiscard]] int IsKindOf(const TObject& other) const;        // the same class or derived

    // Stores the object's text in fileName, replacing the old file only when
    // the whole text was written. With askOverwrite set an existing file is
    // replaced only when the user agrees. 1 on success; 0 with the old file
    // intact, "Error opening <fileName>" reported when no question was asked.
    [[nodiscard]] int WriteToFile(const std::string& fileName, int askOverwrite) const;
};

// Token readers: each skips white space and comments first and returns
// whether the stream is still good. size counts a terminating byte as the
// older fixed buffers did: at most size - 1 characters are taken, a longer
// token is reported ("Identifier exceeds <n> characters") and fails the
// stream. Nothing grows beyond that limit.
[[nodiscard]] int ReadIdentifier(std::istream& stream, std::string& buffer, int size);
// An identifier that starts with a letter or "_" and may hold "."; 0 with the
// buffer empty when none starts here (the stream stays good).
[[nodiscard]] int ReadName(std::istream& stream, std::string& buffer, int size);
// '"', the text, '"' (or the end of the input).
[[nodiscard]] int ReadQuotedString(std::istream& stream, std::string& buffer, int size);
std::ostream& WriteQuotedString(std::ostream& stream, const std::string& text);

// Numbers of the text form, independent of any locale: doubles as %g with the
// stream's precision, integers in decimal. The readers skip white space and
// comments first and fail the stream when no number stands there.
std::ostream& WriteTextNumber(std::ostream& stream, double value);
std::ostream& WriteTextNumber(std::ostream& stream, int value);
std::istream& ReadTextNumber(std::istream& stream, double& value);
std::istream& ReadTextNumber(std::istream& stream, int& value);

namespace tobject_detail {
// Reads one object of the prototype's class (or, with anyOfFamily, of any
// class of its family that is also of the prototype's kind) with its members.
// Null on failure, reported and raised.
std::unique_ptr<TObject> ReadCompleteObject(std::istream& stream, const TObject& prototype, int anyOfFamily);
// Finds and reads the file of ReadObjectFromFile; 1 with its text.
[[nodiscard]] int LoadObjectFile(std::string& fileName, const TObject& prototype, const std::string& directory, std::string& text);
// The end of a failed file read: the position report, "While reading" and the
// outer stream failed.
// stream is null when the file was not read at all.
void ReportFailedFileRead(const std::string& fileName, const std::string& text, std::istream* stream,
                          std::istream* outer);
}  // namespace tobject_detail

// Reads one object into ref. 1 when it and all its members were read; ref
// then holds the new object and its old one is gone. 0 otherwise: ref keeps its
// object, or receives a copy of prototype when it held none.
template <class T>
[[nodiscard]] int ReadObject(std::istream& stream, const T& prototype, std::unique_ptr<T>& ref, int anyOfFamily)
{
    std::unique_ptr<TObject> read = tobject_detail::ReadCompleteObject(stream, prototype, anyOfFamily);
    if (read != nullptr) {
        ref.reset(static_cast<T*>(read.release()));   // ReadCompleteObject checked the kind
        return 1;
    }
    if (ref == nullptr) ref.reset(static_cast<T*>(prototype.Clone().release()));
    return 0;
}

// Reads one object from a file: looked up in directory (empty: the
// prototype's default ".", the working directory) or, for another directory,
// through FindInSearchPath, which puts the path found into fileName. 1 on
// success. Otherwise 0 as for ReadObject; when outer is given, good and not
// the standard input, "While reading" is reported and outer fails.
template <class T>
[[nodiscard]] int ReadObjectFromFile(std::string& fileName, const T& prototype, std::unique_ptr<T>& ref,
                                     int anyOfFamily, const std::string& directory, std::istream* outer)
{
    std::string text;
    if (tobject_detail::LoadObjectFile(fileName, prototype, directory, text)) {
        std::istringstream stream(text);
        stream.imbue(std::locale::classic());
        if (ReadObject(stream, prototype, ref, anyOfFamily)) return 1;
        tobject_detail::ReportFailedFileRead(fileName, text, &stream, outer);
        return 0;
    }
    if (ref == nullptr) ref.reset(static_cast<T*>(prototype.Clone().release()));
    tobject_detail::ReportFailedFileRead(fileName, std::string(), nullptr, outer);
    return 0;
}
