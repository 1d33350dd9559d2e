#pragma once
// The matrix text archive: values as assignment statements, one per line, in a text
// stream that the owner selects ("n = 12;", "d = 2.5000;", "t = 'abc';", arrays and
// matrices in square brackets). Named reads find their statement wherever it stands;
// ReadFirstFltMatrix and ReadNextFltMatrix walk the statements in order.
//
//   std::ofstream file(path);                 // the archive never opens or owns a file
//   ZArchiveM archive;
//   archive.SelectOutputStream(&file);
//   archive.WriteObject("temperature", 20.5);     // "temperature = 20.5000;"
//   archive.WriteArray("offsets", offsets, 3);    // "offsets = [ ... ]';"
//
// A name is written once per selected output stream. A named read scans from the
// start of the input and takes the first statement whose text begins with the name
// (so "a" finds an earlier "ab"), and only the first statement of a line. Numbers are
// written with GetPrecision() digits after the point (4 by default), never with an
// exponent. Objects, BOOL values and ReadArray are not supported (error 1); a TEXT
// holding a single quote is refused (1000134) because it could not be read back.
// One thread at a time per archive and per stream.

#include <iosfwd>
#include <string>

#include "archive/ZArchive.h"
#include "archive/MatrixTextStatements.h"

class ZArchiveM : public ZArchive {
public:
    ZArchiveM();
    ~ZArchiveM() override;

    const std::string& GetArchiveType() const override;   // "M"
    void SelectInputStream(std::istream* stream) override;
    // Also starts a new set of written names.
    void SelectOutputStream(std::ostream* stream) override;
    void SetPrecision(int precision);                      // keeps the low 16 bits
    int GetPrecision() const;

    using ZArchive::ReadFixedArray;
    using ZArchive::ReadMatrix;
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
    // Texts padded with blanks to the longest, a column closed by "]".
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
    [[nodiscard]] int WriteObject(std::string settingName, double value) override;
    int WriteObject(std::string settingName, float value) override;
    [[nodiscard]] int WriteObject(std::string settingName, long value) override;
    int WriteObject(std::string settingName, int32_t value) override;
    [[nodiscard]] int WriteObject(std::string settingName, int16_t value) override;
    int WriteObject(std::string settingName, int8_t value) override;
    [[nodiscard]] int WriteObject(std::string settingName, ZAnyObject** object) override;
    int WriteObject(std::string settingName, ZAnyObject& object) override;
    [[nodiscard]] int WriteObject(std::string settingName, ZAnyObject* object) override;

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
    [[nodiscard]] virtual int ReadMatrix(std::string settingName, uint8_t* values, int columns, int size);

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
    [[nodiscard]] virtual int ReadFixedArray(std::string settingName, uint8_t* values, int size);

    // Object arrays read nothing and succeed; the objects stay as they are.
    [[nodiscard]] int ReadObject(std::string settingName, ZAnyObject* first, int count, int objectSize) override;
    int ReadObject(std::string settingName, ZAnyObject** objects, int count) override;
    [[nodiscard]] int ReadObject(std::string settingName, FltMatrix* matrix) override;
    int ReadObject(std::string settingName, unsigned long* value) override;
    [[nodiscard]] int ReadObject(std::string settingName, uint32_t* value) override;
    int ReadObject(std::string settingName, uint16_t* value) override;
    [[nodiscard]] int ReadObject(std::string settingName, uint8_t* value) override;
    int ReadObject(std::string settingName, std::string* value) override;
    [[nodiscard]] int ReadObject(std::string settingName, double* value) override;
    int ReadObject(std::string settingName, float* value) override;
    [[nodiscard]] int ReadObject(std::string settingName, long* value) override;
    int ReadObject(std::string settingName, int32_t* value) override;
    [[nodiscard]] int ReadObject(std::string settingName, int16_t* value) override;
    int ReadObject(std::string settingName, int8_t* value) override;
    [[nodiscard]] int ReadObject(std::string settingName, std::unique_ptr<ZAnyObject>* object) override;
    int ReadObject(std::string settingName, ZAnyObject& object) override;
    [[nodiscard]] int ReadObject(std::string settingName, std::unique_ptr<ZAnyObject>& object) override;

    // The statement called name: its value text and kind. Errors 1000126 (no input
    // stream), 1000107 (not found), 1000106 (no "=" after it), 1000104 (value unreadable).
    [[nodiscard]] int GetValueString(std::string name, std::string* valueText, ZArchiveMValueKind* kind);
    // One value text from the current position of the input.
    [[nodiscard]] int ReadValueString(std::string* valueText, ZArchiveMValueKind* kind);
    // Converts a value text: integers as "%d" or "%u" cut to their width (failing
    // without a number), LONG, ULONG and DOUBLE giving 0 without a number, FLOAT failing.
    [[nodiscard]] int GetValue(const std::string& valueText, int8_t* value);
    int GetValue(const std::string& valueText, uint8_t* value);
    [[nodiscard]] int GetValue(const std::string& valueText, int16_t* value);
    int GetValue(const std::string& valueText, uint16_t* value);
    [[nodiscard]] int GetValue(const std::string& valueText, int32_t* value);
    int GetValue(const std::string& valueText, uint32_t* value);
    [[nodiscard]] int GetValue(const std::string& valueText, long* value);
    int GetValue(const std::string& valueText, unsigned long* value);
    [[nodiscard]] int GetValue(const std::string& valueText, float* value);
    int GetValue(const std::string& valueText, double* value);
    [[nodiscard]] int GetValue(const std::string& valueText, FltMatrix* matrix);

    // The first statement of the input (from its start) and the ones after it, each as a
    // matrix (a scalar as 1 x 1); 1000132 after the last.
    [[nodiscard]] int ReadFirstFltMatrix(FltMatrix& matrix, std::string& name);
    int ReadNextFltMatrix(FltMatrix& matrix, std::string& name);

protected:
    [[nodiscard]] int ReadObjectOfKind(std::string settingName, std::unique_ptr<ZAnyObject>& object,
                         ObjectKindTest acceptsCreated) override;

private:
    MatrixTextStatements m_text;
};
