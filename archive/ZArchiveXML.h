#pragma once
// The XML settings archive: one XML document in memory, stored whole in one file. Settings
// files, probe files, the error-code export and logger dumps are all documents of this
// layout, and every program of the system reads what another wrote, so the layout is fixed:
//
//   <ZArchiveXML version="2.0">
//   <SETTINGS type="VornSettings" classID="900" ref="1">
//   <TriggerAveraging>6</TriggerAveraging>
//   ...
//   </SETTINGS>
//   </ZArchiveXML>
//
// one element per line, no indentation, CR LF line ends; unnamed values carry a running
// "ref" number and are read back in the order written. With the encipher flag the file is one
// line of upper-case hexadecimal digits (Blowfish with the archive's key).
//
//   ZArchiveXML archive(path);                   // update a settings file in place
//   if (int status = archive.Open(false)) return status;
//   if (int status = archive.WriteObject("", settings)) return status;
//   return archive.Close();                      // temporary file renamed over the old one
//
// Writes into a loaded document replace each value in place and keep everything else.
// OpenNew starts from an empty document instead (for writers that store a whole file).
// Nothing reaches the file before Close; the destructor never stores.
//
// One thread at a time; errors go to the calling thread's error handler.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "archive/ZArchive.h"
#include "core/ZAnyObject.h"

namespace archive_internal {
class XmlCursor;
}

// Error codes of the archive; their texts are registered by RegisterArchiveLibrary.
constexpr int32_t ZARCHIVEXML_READOBJECT_ANYOBJECT = 1100;
constexpr int32_t ZARCHIVEXML_READOBJECT_ANYOBJECT_WRONGCLASSID = 1101;
constexpr int32_t ZARCHIVEXML_READOBJECT_ANYOBJECT_RUNTIMEINSTANTIATIONFAILED = 1102;
constexpr int32_t ZARCHIVEXML_READOBJECT_ANYOBJECT_NOMEMORYALLOCATED = 1103;
constexpr int32_t ZARCHIVEXML_READOBJECT_ANYOBJECT_OBJECTNOTFOUND = 1104;
constexpr int32_t ZARCHIVEXML_READOBJECT_ANYOBJECTARRAY = 1105;
constexpr int32_t ZARCHIVEXML_READOBJECT_ANYOBJECTARRAY_NOMEMORY = 1106;
constexpr int32_t ZARCHIVEXML_READOBJECT_ANYOBJECTARRAY_ARRAYELEMENTNOTFOUND = 1107;
constexpr int32_t ZARCHIVEXML_READOBJECT_ANYOBJECTARRAY_OBJECTNOTFOUND = 1108;
constexpr int32_t ZARCHIVEXML_READFIXEDARRAY = 1109;
constexpr int32_t ZARCHIVEXML_READFIXEDARRAY_NOMEMORY = 1110;
constexpr int32_t ZARCHIVEXML_READFIXEDARRAY_SIZEMISMATCH = 1111;
constexpr int32_t ZARCHIVEXML_READOBJECT_T_NOMEMORYALLOCATED = 1112;
constexpr int32_t ZARCHIVEXML_READOBJECT_T_OBJECTNOTFOUND = 1113;
constexpr int32_t ZARCHIVEXML_WRITEOBJECT_ANYOBJECT = 1114;
constexpr int32_t ZARCHIVEXML_WRITEOBJECT_READONLY_ARCHIVE = 1115;
constexpr int32_t ZARCHIVEXML_WRITEARRAY = 1116;
constexpr int32_t ZARCHIVEXML_WRITEOBJECT_ZANYOBJECTARRAY = 1117;
constexpr int32_t ZARCHIVEXML_WRITEMATRIX = 1118;
constexpr int32_t ZARCHIVEXML_WRITEMATRIX_INVALID_SIZE = 1119;
constexpr int32_t ZARCHIVEXML_CLOSE = 1120;
constexpr int32_t ZARCHIVEXML_OPEN = 1121;
constexpr int32_t ZARCHIVEXML_OPEN_FILECREATIONFAILED = 1122;
constexpr int32_t ZARCHIVEXML_OPEN_FILECLOSEFAILED = 1123;
constexpr int32_t ZARCHIVEXML_OPEN_NOFILENAME = 1124;
constexpr int32_t ZARCHIVEXML_OPEN_NOFILEFORREADING = 1125;
constexpr int32_t ZARCHIVEXML_XMLPARSER = 1126;
constexpr int32_t ZARCHIVEXML_WRITESIMPLECONTAINER = 1127;
constexpr int32_t ZARCHIVEXML_READARRAY = 1128;
constexpr int32_t ZARCHIVEXML_READMAP = 1129;
constexpr int32_t ZARCHIVEXML_READOBJECTCONTAINER = 1130;
constexpr int32_t ZARCHIVEXML_READOBJECTCONTAINER_ELEMENTNOTFOUND = 1131;
constexpr int32_t ZARCHIVEXML_READOBJECTMAP = 1132;
constexpr int32_t ZARCHIVEXML_READOBJECTMAP_VALUENOTFOUND = 1133;
constexpr int32_t ZARCHIVEXML_CLOSE_SAVE_FAILED = 1134;
constexpr int32_t ZARCHIVEXML_READMATRIX = 1135;
constexpr int32_t ZARCHIVEXML_READMATRIX_INVALID_SIZE = 1136;
constexpr int32_t ZARCHIVEXML_READMATRIX_NOMEMORY = 1137;
constexpr int32_t ZARCHIVEXML_READMATRIX_OBJECTNOTFOUND = 1138;
constexpr int32_t ZARCHIVEXML_READOBJECTPOLYMORF_ANYOBJECT = 1139;
constexpr int32_t ZARCHIVEXML_READOBJECTPOLYMORF_ANYOBJECT_INSTANCE = 1140;
constexpr int32_t ZARCHIVEXML_READFIXEDARRAY_OBJECTNOTFOUND = 1141;
constexpr int32_t ZARCHIVEXML_READARRAY_OBJECTNOTFOUND = 1142;
constexpr int32_t ZARCHIVEXML_READARRAY_NOMEMORY = 1143;
constexpr int32_t ZARCHIVEXML_INVALID_TAGNAME = 1144;
constexpr int32_t ZARCHIVEXML_CLOSE_OPENFILE_FAILED = 1145;
constexpr int32_t ZARCHIVEXML_READOBJECT_NOFLTMATRIX = 1146;
constexpr int32_t ZARCHIVEXML_SETCONTENTS_MALFORMEDXML = 1147;
constexpr int32_t ZARCHIVEXML_OPEN_NOWRITEPERMISSION = 1148;
constexpr int32_t ZARCHIVEXML_READCONTAINER_OBJECTNOTFOUND = 1149;
// A text value holding a zero byte, which the document cannot carry; refused, never cut.
constexpr int32_t ZARCHIVEXML_WRITEOBJECT_ZEROCHARACTER = 1150;
// A document larger than the loaders' cap for settings files: storing it would leave a file that
// the next start refuses, so the file on disk stays as it was.
constexpr int32_t ZARCHIVEXML_CLOSE_TOOLARGE = 1151;

class ZArchiveXML : public ZArchive {
public:
    // An empty key gives the default key. Every archive of the system uses placement option 0:
    // a value that replaces nothing goes last among its siblings.
    explicit ZArchiveXML(std::string filePath, int placementOption = 0, bool encipher = false, std::string key = {});
    ~ZArchiveXML() override;

    // Loads the file; with readOnly false the archive may be written and stored. A missing
    // file is created holding the root element alone when it may be written (1125 when
    // read-only). A file that cannot be read, deciphered or parsed gives 1121 below 1126 and
    // leaves an empty document, which Close then refuses to store. 1121 also stands above
    // the file handler's root error for a name holding a zero byte (1903), for anything
    // under the name but a regular file or a link to one (1904: it is neither read nor
    // replaced), and for a file larger than the settings files' cap (1905,
    // GetMaxLoadedFileBytes(LoadedFileKind::kSettings)).
    using ZArchive::Open;
    [[nodiscard]] int Open(bool readOnly);
    // Opens for writing with a new document holding the root element alone, without reading
    // the old file; Close replaces the file. 1124 for an empty path.
    [[nodiscard]] int OpenNew();
    // Stores the document: to a temporary file in the same folder, renamed over the old one,
    // enciphered when the flag is set. Nothing happens (0) for a read-only archive or one
    // without a path; 1120 below 1134 when storing fails (the old file stays intact) or when
    // the last Open failed, 1120 below 1151 when the document would be larger than the
    // loaders' cap for settings files (the old file stays too).
    [[nodiscard]] int Close() override;
    // Replaces the document by the text, or by a new document when the text is empty.
    // 1147 for text that is not well-formed (flag and running number then unchanged).
    [[nodiscard]] int SetContents(const std::string& text, bool readOnly);
    std::string GetContents() override;
    const std::string& GetArchiveType() const override;

    using ZArchive::ReadObject;
    using ZArchive::WriteObject;

    [[nodiscard]] int WriteMatrix(std::string settingName, const unsigned long* values, int columns, int size) override;
    int WriteMatrix(std::string settingName, const uint32_t* values, int columns, int size) override;
    [[nodiscard]] int WriteMatrix(std::string settingName, const uint16_t* values, int columns, int size) override;
    int WriteMatrix(std::string settingName, const uint8_t* values, int columns, int size) override;
    [[nodiscard]] int WriteMatrix(std::string settingName, const std::string* values, int columns, int size) override;
    int WriteMatrix(std::string settingName, const double* values, int columns, int size) override;
    [[nodiscard]] int WriteMatrix(std::string settingName, const float* values, int columns, int size) override;
    int WriteMatrix(std::string settingName, const long* values, int columns, int size) override;
    [[nodiscard]] int WriteMatrix(std::string settingName, const int32_t* values, int columns, int size) override;
    int WriteMatrix(std::string settingName, const int16_t* values, int columns, int size) override;
    [[nodiscard]] int WriteMatrix(std::string settingName, const int8_t* values, int columns, int size) override;

    [[nodiscard]] int WriteArray(std::string settingName, const unsigned long* values, int size) override;
    int WriteArray(std::string settingName, const uint32_t* values, int size) override;
    [[nodiscard]] int WriteArray(std::string settingName, const uint16_t* values, int size) override;
    int WriteArray(std::string settingName, const uint8_t* values, int size) override;
    [[nodiscard]] int WriteArray(std::string settingName, const std::string* values, int size) override;
    int WriteArray(std::string settingName, const double* values, int size) override;
    [[nodiscard]] int WriteArray(std::string settingName, const float* values, int size) override;
    int WriteArray(std::string settingName, const long* values, int size) override;
    [[nodiscard]] int WriteArray(std::string settingName, const int32_t* values, int size) override;
    int WriteArray(std::string settingName, const int16_t* values, int size) override;
    [[nodiscard]] int WriteArray(std::string settingName, const int8_t* values, int size) override;

    [[nodiscard]] int WriteObject(std::string settingName, ZAnyObject* first, int count, int objectSize) override;
    int WriteObject(std::string settingName, ZAnyObject** objects, int count) override;
    [[nodiscard]] int WriteObject(std::string settingName, const FltMatrix& matrix) override;
    int WriteObject(std::string settingName, unsigned long value) override;
    [[nodiscard]] int WriteObject(std::string settingName, uint32_t value) override;
    int WriteObject(std::string settingName, uint16_t value) override;
    [[nodiscard]] int WriteObject(std::string settingName, uint8_t value) override;
    int WriteObject(std::string settingName, std::string value) override;
    [[nodiscard]] int WriteObject(std::string settingName, bool value) override;
    int WriteObject(std::string settingName, double value) override;
    [[nodiscard]] int WriteObject(std::string settingName, float value) override;
    int WriteObject(std::string settingName, long value) override;
    [[nodiscard]] int WriteObject(std::string settingName, int32_t value) override;
    int WriteObject(std::string settingName, int16_t value) override;
    [[nodiscard]] int WriteObject(std::string settingName, int8_t value) override;
    int WriteObject(std::string settingName, ZAnyObject** object) override;
    [[nodiscard]] int WriteObject(std::string settingName, ZAnyObject& object) override;
    int WriteObject(std::string settingName, ZAnyObject* object) override;

    // A sequence (entries "value0", "value1", ...) or a map (per entry "key<i>" then
    // "data<i>") of scalars, texts, objects or object pointers. 1127 below the failing entry.
    template <class Container>
    [[nodiscard]] int WriteContainer(std::string settingName, Container& container);

    [[nodiscard]] int ReadArray(std::string settingName, std::unique_ptr<std::string[]>& values, int& size) override;
    int ReadArray(std::string settingName, std::unique_ptr<double[]>& values, int& size) override;
    [[nodiscard]] int ReadArray(std::string settingName, std::unique_ptr<float[]>& values, int& size) override;
    int ReadArray(std::string settingName, std::unique_ptr<unsigned long[]>& values, int& size) override;
    [[nodiscard]] int ReadArray(std::string settingName, std::unique_ptr<long[]>& values, int& size) override;
    int ReadArray(std::string settingName, std::unique_ptr<uint32_t[]>& values, int& size) override;
    [[nodiscard]] int ReadArray(std::string settingName, std::unique_ptr<int32_t[]>& values, int& size) override;
    int ReadArray(std::string settingName, std::unique_ptr<uint16_t[]>& values, int& size) override;
    [[nodiscard]] int ReadArray(std::string settingName, std::unique_ptr<int16_t[]>& values, int& size) override;
    int ReadArray(std::string settingName, std::unique_ptr<uint8_t[]>& values, int& size) override;
    [[nodiscard]] int ReadArray(std::string settingName, std::unique_ptr<int8_t[]>& values, int& size) override;

    // A failed matrix or fixed-array read leaves the caller's buffer as it was.
    [[nodiscard]] int ReadMatrix(std::string settingName, unsigned long* values, int columns, int size) override;
    int ReadMatrix(std::string settingName, uint32_t* values, int columns, int size) override;
    [[nodiscard]] int ReadMatrix(std::string settingName, uint16_t* values, int columns, int size) override;
    int ReadMatrix(std::string settingName, std::string* values, int columns, int size) override;
    [[nodiscard]] int ReadMatrix(std::string settingName, double* values, int columns, int size) override;
    int ReadMatrix(std::string settingName, float* values, int columns, int size) override;
    [[nodiscard]] int ReadMatrix(std::string settingName, long* values, int columns, int size) override;
    int ReadMatrix(std::string settingName, int32_t* values, int columns, int size) override;
    [[nodiscard]] int ReadMatrix(std::string settingName, int16_t* values, int columns, int size) override;
    int ReadMatrix(std::string settingName, int8_t* values, int columns, int size) override;
    [[nodiscard]] int ReadMatrix(std::string settingName, uint8_t* values, int columns, int size);

    [[nodiscard]] int ReadFixedArray(std::string settingName, unsigned long* values, int size) override;
    int ReadFixedArray(std::string settingName, uint32_t* values, int size) override;
    [[nodiscard]] int ReadFixedArray(std::string settingName, uint16_t* values, int size) override;
    int ReadFixedArray(std::string settingName, std::string* values, int size) override;
    [[nodiscard]] int ReadFixedArray(std::string settingName, double* values, int size) override;
    int ReadFixedArray(std::string settingName, float* values, int size) override;
    [[nodiscard]] int ReadFixedArray(std::string settingName, long* values, int size) override;
    int ReadFixedArray(std::string settingName, int32_t* values, int size) override;
    [[nodiscard]] int ReadFixedArray(std::string settingName, int16_t* values, int size) override;
    int ReadFixedArray(std::string settingName, int8_t* values, int size) override;
    [[nodiscard]] int ReadFixedArray(std::string settingName, uint8_t* values, int size);

    [[nodiscard]] int ReadObject(std::string settingName, ZAnyObject* first, int count, int objectSize) override;
    int ReadObject(std::string settingName, ZAnyObject** objects, int count) override;
    [[nodiscard]] int ReadObject(std::string settingName, FltMatrix* matrix) override;
    int ReadObject(std::string settingName, unsigned long* value) override;
    [[nodiscard]] int ReadObject(std::string settingName, uint32_t* value) override;
    int ReadObject(std::string settingName, uint16_t* value) override;
    [[nodiscard]] int ReadObject(std::string settingName, uint8_t* value) override;
    int ReadObject(std::string settingName, std::string* value) override;
    [[nodiscard]] int ReadObject(std::string settingName, bool* value) override;
    int ReadObject(std::string settingName, double* value) override;
    [[nodiscard]] int ReadObject(std::string settingName, float* value) override;
    int ReadObject(std::string settingName, long* value) override;
    [[nodiscard]] int ReadObject(std::string settingName, int32_t* value) override;
    int ReadObject(std::string settingName, int16_t* value) override;
    [[nodiscard]] int ReadObject(std::string settingName, int8_t* value) override;
    int ReadObject(std::string settingName, std::unique_ptr<ZAnyObject>* object) override;
    [[nodiscard]] int ReadObject(std::string settingName, ZAnyObject& object) override;
    int ReadObject(std::string settingName, std::unique_ptr<ZAnyObject>& object) override;

    // Fills the container with the entries "value0", "value1", ... up to the first missing
    // index: objects of the container's element type, objects of each entry's classID for
    // a container of owned pointers (of the element type or below), or texts.
    // ReadObjectContainer: a missing container element leaves the container as it was;
    // otherwise it is emptied, and an entry that fails to read ends the list with
    // ZARCHIVEXML_READOBJECTCONTAINER while the entries read before it stay, so one damaged
    // record in a settings file does not lose its neighbours.
    template <class Container>
    [[nodiscard]] int ReadObjectContainer(std::string settingName, Container& container);
    template <class Container>
    [[nodiscard]] int ReadContainer(std::string settingName, Container& container);

    [[nodiscard]] int ReadPolymorfObject(std::unique_ptr<ZAnyObject>& object, int baseClassId) override;

protected:
    [[nodiscard]] int ReadObjectOfKind(std::string settingName, std::unique_ptr<ZAnyObject>& object,
                         ObjectKindTest acceptsCreated) override;

private:
    // Navigation and bookkeeping shared by the operations.
    void NextElementNumber() { ++m_elementNumber; }
    void AssignReferenceNumber(ZAnyObject& object);
    static bool CreateXmlTag(std::string_view tag);
    bool FindReplacePos(std::string_view tag, std::string_view value);
    bool FindObjectElement(std::string_view tag, const ZAnyObject& object);
    void AddObjectElement(std::string_view tag, const ZAnyObject& object);
    void PositionForAppend();
    void WriteRootElement();
    bool CheckElementReference(std::string_view settingName, std::string_view tag);
    int CountChildElements();
    void StartSearch();
    bool FindAccepted(std::string_view settingName, std::string_view tag);
    void MarkUnnamed(const std::string& settingName);
    int WriteMatrixRows(std::string settingName, int rowCount, const std::string* rowTexts);
    int LoadFile(std::string bytes);
    int StoreFile();

    int CheckWritable(std::string_view tag);
    // Number texts hold no zero byte; a text value is checked for one (`mayHoldZero`).
    int WriteScalar(const std::string& settingName, std::string_view keyword, std::string_view text,
                    bool mayHoldZero = false);
    int WriteAnyObject(const std::string& settingName, ZAnyObject* object);
    int WriteObjectCells(const std::string& settingName, ZAnyObject* first, ZAnyObject** objects, int count,
                         int objectSize);
    int ReadIntoObject(const std::string& settingName, ZAnyObject* object);
    int ReadObjectCells(const std::string& settingName, ZAnyObject* first, ZAnyObject** objects, int count,
                        int objectSize);
    // Steps into the current child and back out, whatever the body does to the position.
    template <class Body>
    int InsideChild(Body&& body);
    // The cells of an array or matrix, inside the element just added or replaced.
    template <class Body>
    int InsideCells(int count, Body&& cells);

    template <class T>
    int WriteArrayOf(const std::string& settingName, const T* values, int size);
    template <class T>
    int WriteMatrixOf(const std::string& settingName, const T* values, int columns, int size);
    // The current child's text read as the value.
    template <class T>
    void ParseChildData(T& value);
    template <class T>
    int ReadScalar(const std::string& settingName, T* value);
    template <class T>
    int ReadCells(int count, T* values, int cellError);
    template <class T>
    int ReadArrayOf(const std::string& settingName, std::unique_ptr<T[]>& values, int& size);
    template <class T>
    int ReadFixedArrayOf(const std::string& settingName, T* values, int size);
    template <class T>
    int ReadMatrixOf(const std::string& settingName, T* values, int columns, int size);

    // The container templates' steps that touch the document.
    int BeginContainerWrite(const std::string& settingName);
    int BeginContainerRead(const std::string& settingName, int notFoundError);
    void EndContainer();
    bool FindContainerEntry(const std::string& tag);
    int ReadContainerEntry(ZAnyObject& object);
    // A new object of the entry's classID read from the entry; 1130 above the cause when the
    // class is unknown, refused by the test or fails its read.
    int ReadCreatedContainerEntry(std::unique_ptr<ZAnyObject>& object, ObjectKindTest accepts);
    static int CascadeError(int code);
    template <class Value>
    int WriteContainerEntry(const std::string& name, Value& value);

    std::string m_filePath;
    int32_t m_depth = 0;
    int32_t m_elementNumber = 0;
    // Per keyword of unnamed values (the tags that unnamed reads search), the "ref" last
    // accepted under it; entries are made by the first test and never dropped.
    struct ReferenceSlot {
        int32_t ref = 0;
        bool present = false;
    };
    std::array<ReferenceSlot, 16> m_lastReference{};
    int32_t m_placementOption;
    std::unique_ptr<archive_internal::XmlCursor> m_document;
    bool m_readOnly = true;
    bool m_loadFailed = false;  // the last Open failed: Close must not replace the file
};

template <class Value>
int ZArchiveXML::WriteContainerEntry(const std::string& name, Value& value)
{
    if constexpr (std::is_base_of_v<ZAnyObject, Value>) {
        return WriteObject(name, static_cast<ZAnyObject&>(value));
    } else if constexpr (std::is_pointer_v<Value>) {
        return WriteObject(name, static_cast<ZAnyObject*>(value));
    } else if constexpr (requires { value.get(); }) {
        return WriteObject(name, static_cast<ZAnyObject*>(value.get()));
    } else {
        return WriteObject(name, value);
    }
}

template <class Container>
int ZArchiveXML::WriteContainer(std::string settingName, Container& container)
{
    if (int status = BeginContainerWrite(settingName)) return status;
    int status = 0;
    int index = 0;
    for (auto& entry : container) {
        const std::string number = std::to_string(index++);
        if constexpr (requires { typename Container::mapped_type; }) {
            auto key = entry.first;
            status = WriteContainerEntry("key" + number, key);
            if (status == 0) status = WriteContainerEntry("data" + number, entry.second);
        } else {
            status = WriteContainerEntry("value" + number, entry);
        }
        if (status != 0) break;
    }
    EndContainer();
    return status == 0 ? 0 : CascadeError(ZARCHIVEXML_WRITESIMPLECONTAINER);
}

template <class Container>
int ZArchiveXML::ReadObjectContainer(std::string settingName, Container& container)
{
    if (int status = BeginContainerRead(settingName, ZARCHIVEXML_READOBJECT_ANYOBJECTARRAY_OBJECTNOTFOUND)) {
        return status;
    }
    container.clear();
    int status = 0;
    for (int index = 0; FindContainerEntry("value" + std::to_string(index)); ++index) {
        typename Container::value_type object;
        if constexpr (requires { typename Container::value_type::element_type; }) {
            // Owned pointers: each entry's classID names the class, which must be a T.
            using T = typename Container::value_type::element_type;
            std::unique_ptr<ZAnyObject> created;
            status = ReadCreatedContainerEntry(
                created, [](const ZAnyObject& candidate) { return dynamic_cast<const T*>(&candidate) != nullptr; });
            if (status == 0) object.reset(static_cast<T*>(created.release()));
        } else {
            status = ReadContainerEntry(object);
        }
        if (status != 0) break;
        container.push_back(std::move(object));
    }
    EndContainer();
    return status;
}

template <class Container>
int ZArchiveXML::ReadContainer(std::string settingName, Container& container)
{
    if (int status = BeginContainerRead(settingName, ZARCHIVEXML_READCONTAINER_OBJECTNOTFOUND)) return status;
    Container entries;
    int status = 0;
    // The list ends where the next index is missing, found by looking, not
    // by a read that fails: a container read whole leaves no error (no 1113)
    // in the thread's tree.
    for (int index = 0; status == 0 && FindContainerEntry("value" + std::to_string(index)); ++index) {
        std::string text;
        status = ReadObject("value" + std::to_string(index), &text);
        if (status == 0) entries.push_back(std::move(text));
    }
    EndContainer();
    if (status != 0) return status;
    container.swap(entries);
    return 0;
}
