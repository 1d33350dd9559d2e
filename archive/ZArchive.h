#pragma once
// The archive through which every persistent object is written and read. A storable class
// implements ZAnyObject's ReadObject and WriteObject: it receives an archive and reads or
// writes its fields one by one, each under a setting name, through the typed operations
// below. ZArchiveXML keeps an XML document (settings, probe files, exports); the matrix text
// archive writes "name = value" statements.
//
//   int ZProbeSettings::WriteObject(ZArchive& archive)
//   {
//       if (int status = archive.WriteObject("Diameter", m_diameter)) return status;
//       return archive.WriteArray("Offsets", m_offsets.data(), int(m_offsets.size()));
//   }
//
// Every operation returns 0 or the error code it recorded in the calling thread's error
// handler. An empty setting name asks for the archive's unnamed form of the value (read back
// in the order written). An operation an archive does not support records root error 1 and
// returns 1, reading and writing nothing.
//
// Value types: CHAR int8_t, UCHAR uint8_t, SHORT int16_t, USHORT uint16_t, INT int32_t,
// UINT uint32_t, LONG long and ULONG unsigned long (stored as 32 bits whatever the platform's
// long is), FLOAT, DOUBLE, BOOL and TEXT std::string.
//
// An archive never owns the objects it writes or reads; an object that a read creates from
// its stored class id goes to the caller's std::unique_ptr. One thread at a time.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <type_traits>

class FltMatrix;
class ZAnyObject;

// Enumerations and other int-sized enumerated codes, which the archives store as INT.
template <class E>
concept IntSizedEnum = std::is_enum_v<E> && sizeof(E) == sizeof(int32_t);

class ZArchive {
public:
    // An empty key gives the default key (DefaultKey). The key enciphers stored documents
    // when `encipher` is set; the cipher uses its first 56 bytes.
    ZArchive(bool encipher, std::string key);
    virtual ~ZArchive();
    ZArchive(const ZArchive&) = delete;
    ZArchive& operator=(const ZArchive&) = delete;

    // "M" or "XML": one text per archive kind, the same object on every call.
    virtual const std::string& GetArchiveType() const = 0;
    [[nodiscard]] virtual int Open();
    virtual int Close();
    virtual void SelectInputStream(std::istream* stream);
    virtual void SelectOutputStream(std::ostream* stream);
    virtual void Reserved(void* unused);
    // The archive's whole contents; empty for an archive without a document.
    virtual std::string GetContents();

    // A matrix of `size` values given row after row, `columns` values per row.
    [[nodiscard]] virtual int WriteMatrix(std::string settingName, const unsigned long* values, int columns, int size) = 0;
    virtual int WriteMatrix(std::string settingName, const uint32_t* values, int columns, int size) = 0;
    [[nodiscard]] virtual int WriteMatrix(std::string settingName, const uint16_t* values, int columns, int size) = 0;
    virtual int WriteMatrix(std::string settingName, const uint8_t* values, int columns, int size) = 0;
    [[nodiscard]] virtual int WriteMatrix(std::string settingName, const std::string* values, int columns, int size) = 0;
    virtual int WriteMatrix(std::string settingName, const double* values, int columns, int size) = 0;
    [[nodiscard]] virtual int WriteMatrix(std::string settingName, const float* values, int columns, int size) = 0;
    virtual int WriteMatrix(std::string settingName, const long* values, int columns, int size) = 0;
    [[nodiscard]] virtual int WriteMatrix(std::string settingName, const int32_t* values, int columns, int size) = 0;
    virtual int WriteMatrix(std::string settingName, const int16_t* values, int columns, int size) = 0;
    [[nodiscard]] virtual int WriteMatrix(std::string settingName, const int8_t* values, int columns, int size) = 0;

    [[nodiscard]] virtual int WriteArray(std::string settingName, const unsigned long* values, int size) = 0;
    virtual int WriteArray(std::string settingName, const uint32_t* values, int size) = 0;
    [[nodiscard]] virtual int WriteArray(std::string settingName, const uint16_t* values, int size) = 0;
    virtual int WriteArray(std::string settingName, const uint8_t* values, int size) = 0;
    [[nodiscard]] virtual int WriteArray(std::string settingName, const std::string* values, int size) = 0;
    virtual int WriteArray(std::string settingName, const double* values, int size) = 0;
    [[nodiscard]] virtual int WriteArray(std::string settingName, const float* values, int size) = 0;
    virtual int WriteArray(std::string settingName, const long* values, int size) = 0;
    [[nodiscard]] virtual int WriteArray(std::string settingName, const int32_t* values, int size) = 0;
    virtual int WriteArray(std::string settingName, const int16_t* values, int size) = 0;
    [[nodiscard]] virtual int WriteArray(std::string settingName, const int8_t* values, int size) = 0;

    // `count` objects, object i at `objectSize` × i bytes after the first (pass the first
    // element of an array of one class and sizeof that class).
    [[nodiscard]] virtual int WriteObject(std::string settingName, ZAnyObject* first, int count, int objectSize) = 0;
    // The objects that `objects[0 .. count-1]` point to.
    [[nodiscard]] virtual int WriteObject(std::string settingName, ZAnyObject** objects, int count) = 0;
    virtual int WriteObject(std::string settingName, const FltMatrix& matrix) = 0;
    [[nodiscard]] virtual int WriteObject(std::string settingName, unsigned long value) = 0;
    virtual int WriteObject(std::string settingName, uint32_t value) = 0;
    [[nodiscard]] virtual int WriteObject(std::string settingName, uint16_t value) = 0;
    virtual int WriteObject(std::string settingName, uint8_t value) = 0;
    [[nodiscard]] virtual int WriteObject(std::string settingName, std::string value) = 0;
    virtual int WriteObject(std::string settingName, bool value);
    [[nodiscard]] virtual int WriteObject(std::string settingName, double value) = 0;
    virtual int WriteObject(std::string settingName, float value) = 0;
    [[nodiscard]] virtual int WriteObject(std::string settingName, long value) = 0;
    virtual int WriteObject(std::string settingName, int32_t value) = 0;
    [[nodiscard]] virtual int WriteObject(std::string settingName, int16_t value) = 0;
    virtual int WriteObject(std::string settingName, int8_t value) = 0;
    [[nodiscard]] virtual int WriteObject(std::string settingName, ZAnyObject** object) = 0;
    virtual int WriteObject(std::string settingName, ZAnyObject& object) = 0;
    [[nodiscard]] virtual int WriteObject(std::string settingName, ZAnyObject* object) = 0;
    // A quoted text is a TEXT value (without this it would convert to BOOL).
    [[nodiscard]] int WriteObject(std::string settingName, const char* value)
    {
        return WriteObject(std::move(settingName), std::string(value == nullptr ? "" : value));
    }
    // An enumeration of int size (scoped or not) is stored as an INT value.
    template <IntSizedEnum E>
    [[nodiscard]] int WriteObject(std::string settingName, E value)
    {
        return WriteObject(std::move(settingName), static_cast<int32_t>(value));
    }

    // Reads an array whose length the archive finds. On success `values` holds a new array
    // of `size` elements; a failed read leaves both as they were.
    [[nodiscard]] virtual int ReadArray(std::string settingName, std::unique_ptr<std::string[]>& values, int& size);
    virtual int ReadArray(std::string settingName, std::unique_ptr<double[]>& values, int& size);
    [[nodiscard]] virtual int ReadArray(std::string settingName, std::unique_ptr<float[]>& values, int& size);
    virtual int ReadArray(std::string settingName, std::unique_ptr<unsigned long[]>& values, int& size);
    [[nodiscard]] virtual int ReadArray(std::string settingName, std::unique_ptr<long[]>& values, int& size);
    virtual int ReadArray(std::string settingName, std::unique_ptr<uint32_t[]>& values, int& size);
    [[nodiscard]] virtual int ReadArray(std::string settingName, std::unique_ptr<int32_t[]>& values, int& size);
    virtual int ReadArray(std::string settingName, std::unique_ptr<uint16_t[]>& values, int& size);
    [[nodiscard]] virtual int ReadArray(std::string settingName, std::unique_ptr<int16_t[]>& values, int& size);
    virtual int ReadArray(std::string settingName, std::unique_ptr<uint8_t[]>& values, int& size);
    [[nodiscard]] virtual int ReadArray(std::string settingName, std::unique_ptr<int8_t[]>& values, int& size);

    // Exactly `size` values, `columns` per row, into caller memory.
    [[nodiscard]] virtual int ReadMatrix(std::string settingName, unsigned long* values, int columns, int size) = 0;
    virtual int ReadMatrix(std::string settingName, uint32_t* values, int columns, int size) = 0;
    [[nodiscard]] virtual int ReadMatrix(std::string settingName, uint16_t* values, int columns, int size) = 0;
    virtual int ReadMatrix(std::string settingName, std::string* values, int columns, int size) = 0;
    [[nodiscard]] virtual int ReadMatrix(std::string settingName, double* values, int columns, int size) = 0;
    virtual int ReadMatrix(std::string settingName, float* values, int columns, int size) = 0;
    [[nodiscard]] virtual int ReadMatrix(std::string settingName, long* values, int columns, int size) = 0;
    virtual int ReadMatrix(std::string settingName, int32_t* values, int columns, int size) = 0;
    [[nodiscard]] virtual int ReadMatrix(std::string settingName, int16_t* values, int columns, int size) = 0;
    virtual int ReadMatrix(std::string settingName, int8_t* values, int columns, int size) = 0;

    // Exactly `size` values into caller memory.
    [[nodiscard]] virtual int ReadFixedArray(std::string settingName, unsigned long* values, int size) = 0;
    virtual int ReadFixedArray(std::string settingName, uint32_t* values, int size) = 0;
    [[nodiscard]] virtual int ReadFixedArray(std::string settingName, uint16_t* values, int size) = 0;
    virtual int ReadFixedArray(std::string settingName, std::string* values, int size) = 0;
    [[nodiscard]] virtual int ReadFixedArray(std::string settingName, double* values, int size) = 0;
    virtual int ReadFixedArray(std::string settingName, float* values, int size) = 0;
    [[nodiscard]] virtual int ReadFixedArray(std::string settingName, long* values, int size) = 0;
    virtual int ReadFixedArray(std::string settingName, int32_t* values, int size) = 0;
    [[nodiscard]] virtual int ReadFixedArray(std::string settingName, int16_t* values, int size) = 0;
    virtual int ReadFixedArray(std::string settingName, int8_t* values, int size) = 0;

    // Into `count` existing objects laid out as for the write.
    [[nodiscard]] virtual int ReadObject(std::string settingName, ZAnyObject* first, int count, int objectSize) = 0;
    virtual int ReadObject(std::string settingName, ZAnyObject** objects, int count) = 0;
    // The matrix takes the dimensions read.
    [[nodiscard]] virtual int ReadObject(std::string settingName, FltMatrix* matrix) = 0;
    virtual int ReadObject(std::string settingName, unsigned long* value) = 0;
    [[nodiscard]] virtual int ReadObject(std::string settingName, uint32_t* value) = 0;
    virtual int ReadObject(std::string settingName, uint16_t* value) = 0;
    [[nodiscard]] virtual int ReadObject(std::string settingName, uint8_t* value) = 0;
    virtual int ReadObject(std::string settingName, std::string* value) = 0;
    [[nodiscard]] virtual int ReadObject(std::string settingName, bool* value);
    virtual int ReadObject(std::string settingName, double* value) = 0;
    [[nodiscard]] virtual int ReadObject(std::string settingName, float* value) = 0;
    virtual int ReadObject(std::string settingName, long* value) = 0;
    [[nodiscard]] virtual int ReadObject(std::string settingName, int32_t* value) = 0;
    virtual int ReadObject(std::string settingName, int16_t* value) = 0;
    [[nodiscard]] virtual int ReadObject(std::string settingName, int8_t* value) = 0;
    // Reads into the object the pointer holds.
    [[nodiscard]] virtual int ReadObject(std::string settingName, std::unique_ptr<ZAnyObject>* object) = 0;
    // The stored class id must equal the object's.
    [[nodiscard]] virtual int ReadObject(std::string settingName, ZAnyObject& object) = 0;
    // Reads into the object held, or into a new object of the stored class when empty.
    [[nodiscard]] virtual int ReadObject(std::string settingName, std::unique_ptr<ZAnyObject>& object) = 0;
    // The same for a pointer of a derived class: an object created from the stored class id
    // must be a T (else 1101 and nothing is read); the caller's pointer changes only then.
    template <class T>
    [[nodiscard]] int ReadObject(std::string settingName, std::unique_ptr<T>& object);
    // An enumeration of int size read as an INT value; unchanged when the read fails. The
    // stored number is taken as it is, whether or not the enumeration names it.
    template <IntSizedEnum E>
    [[nodiscard]] int ReadObject(std::string settingName, E* value)
    {
        int32_t read = 0;
        const int status = ReadObject(std::move(settingName), value == nullptr ? nullptr : &read);
        if (status == 0) *value = static_cast<E>(read);
        return status;
    }

    [[nodiscard]] virtual int ReservedRead(void* first, void* second);
    // Reads the first stored object whose class is `baseClassId` or registered below it.
    [[nodiscard]] virtual int ReadPolymorfObject(std::unique_ptr<ZAnyObject>& object, int baseClassId);

    // Encipher or decipher a text in place with this archive's key (Blowfish, ECB, upper-case
    // hexadecimal text). False, text unchanged, for an empty text or one too short to decipher.
    [[nodiscard]] bool EncipherContents(std::string& text) const;
    bool DecipherContents(std::string& text) const;

    // The key that archives built with an empty key use: a setting whose built-in default is
    // the same in every program, so that each reads what another wrote. An empty text
    // restores the built-in value. Never logged or shown.
    static void SetDefaultKey(std::string key);
    static std::string DefaultKey();

protected:
    // Whether `object` is acceptable to the caller of a typed read; null accepts any class.
    using ObjectKindTest = bool (*)(const ZAnyObject& object);
    // ReadObject for an owned pointer with a test of the created object's class.
    [[nodiscard]] virtual int ReadObjectOfKind(std::string settingName, std::unique_ptr<ZAnyObject>& object,
                                 ObjectKindTest acceptsCreated) = 0;
    // Records root error 1 and returns 1: the answer to an operation this archive lacks.
    [[nodiscard]] static int Unsupported();

    bool Encipher() const { return m_encipher; }

private:
    bool m_encipher;
    std::string m_key;
};

// Reads unnamed values in sequence (archive >> a >> b); the status is dropped.
ZArchive& operator>>(ZArchive& archive, int8_t& value);
ZArchive& operator>>(ZArchive& archive, int32_t& value);
ZArchive& operator>>(ZArchive& archive, double& value);
ZArchive& operator>>(ZArchive& archive, std::string& value);

template <class T>
int ZArchive::ReadObject(std::string settingName, std::unique_ptr<T>& object)
{
    std::unique_ptr<ZAnyObject> any(object.release());
    const int status = ReadObjectOfKind(std::move(settingName), any, [](const ZAnyObject& created) {
        return dynamic_cast<const T*>(&created) != nullptr;
    });
    object.reset(static_cast<T*>(any.release()));
    return status;
}
