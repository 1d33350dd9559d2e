#pragma once
// Every typed read of the archive interface under one setting name, written
// down as text (result code and value) so that two archives' answers can be
// compared. Used by the XML and the .m archive targets.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "archive/ZArchive.h"
#include "archive/ZArchiveXML.h"
#include "core/ZAnyObject.h"
#include "fuzz/FuzzSupport.h"
#include "math/FltMatrix.h"

namespace archivereads {

inline void Put(std::string& out, const std::string& text)
{
    out += std::to_string(text.size());
    out += ':';
    out += text;
    out += ' ';
}
inline void Put(std::string& out, double value)
{
    if (value != value) {
        out += "nan ";
        return;
    }
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    out += std::to_string(bits) + ' ';
}
inline void Put(std::string& out, float value) { Put(out, static_cast<double>(value)); }
template <class T>
void Put(std::string& out, T value)
{
    out += std::to_string(value) + ' ';
}

// A stored object as the XML archive writes it, or its class id alone when
// it cannot be written.
inline void PutObject(std::string& out, ZAnyObject* object)
{
    if (object == nullptr) {
        out += "null ";
        return;
    }
    Put(out, object->GetClassID());
    ZArchiveXML written("");
    if (written.SetContents("", false) != 0) return;
    Put(out, written.WriteObject("o", object));
    Put(out, written.GetContents());
}

template <class T>
void ScalarRead(ZArchive& archive, const std::string& name, std::string& out)
{
    T value{};
    const int status = archive.ReadObject(name, &value);
    Put(out, status);
    if (status == 0) Put(out, value);
}

// A failed read must leave the caller's buffer as it was: it starts filled.
template <class T>
void BufferReads(ZArchive& archive, const std::string& name, std::string& out)
{
    constexpr int kSize = 4;
    T fixed[kSize];
    T matrix[kSize];
    for (int i = 0; i < kSize; ++i) fixed[i] = matrix[i] = T{};
    int status = archive.ReadFixedArray(name, fixed, kSize);
    Put(out, status);
    for (const T& value : fixed) Put(out, value);
    status = archive.ReadMatrix(name, matrix, 2, kSize);
    Put(out, status);
    for (const T& value : matrix) Put(out, value);
}

template <class T>
void ArrayRead(ZArchive& archive, const std::string& name, std::string& out)
{
    std::unique_ptr<T[]> values;
    int size = -1;
    const int status = archive.ReadArray(name, values, size);
    Put(out, status);
    if (status != 0) return;
    FUZZ_CHECK(size >= 0);
    FUZZ_CHECK(size == 0 || values != nullptr);
    Put(out, size);
    for (int i = 0; i < size; ++i) Put(out, values[i]);
}

template <class T>
void AllOfType(ZArchive& archive, const std::string& name, std::string& out)
{
    ScalarRead<T>(archive, name, out);
    BufferReads<T>(archive, name, out);
    ArrayRead<T>(archive, name, out);
}

inline std::string ReadEverything(ZArchive& archive, const std::string& name)
{
    std::string out;
    AllOfType<int8_t>(archive, name, out);
    AllOfType<int16_t>(archive, name, out);
    AllOfType<uint16_t>(archive, name, out);
    AllOfType<int32_t>(archive, name, out);
    AllOfType<uint32_t>(archive, name, out);
    AllOfType<long>(archive, name, out);
    AllOfType<unsigned long>(archive, name, out);
    AllOfType<float>(archive, name, out);
    AllOfType<double>(archive, name, out);
    AllOfType<std::string>(archive, name, out);
    ScalarRead<uint8_t>(archive, name, out);
    ArrayRead<uint8_t>(archive, name, out);
    ScalarRead<bool>(archive, name, out);

    FltMatrix matrix;
    int status = archive.ReadObject(name, &matrix);
    Put(out, status);
    if (status == 0) {
        Put(out, matrix.GetRows());
        Put(out, matrix.GetColumns());
        for (int r = 0; r < matrix.GetRows(); ++r)
            for (int c = 0; c < matrix.GetColumns(); ++c) Put(out, matrix(r, c));
    }
    std::unique_ptr<ZAnyObject> object;
    status = archive.ReadObject(name, object);
    Put(out, status);
    if (status == 0) PutObject(out, object.get());
    return out;
}

// Setting names worth asking for: those that follow a '<' (XML) or start a
// line (.m), a few at most, and one that is never there.
inline std::vector<std::string> CandidateNames(const std::string& text, bool xml)
{
    std::vector<std::string> names{"value0"};
    size_t at = 0;
    while (names.size() < 7 && at < text.size()) {
        const size_t start = xml ? text.find('<', at) : at;
        if (start == std::string::npos) break;
        size_t p = xml ? start + 1 : start;
        size_t q = p;
        while (q < text.size() && (std::isalnum(static_cast<unsigned char>(text[q])) || text[q] == '_')) ++q;
        if (q > p) {
            std::string name = text.substr(p, q - p);
            if (name != "ZArchiveXML" && std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        }
        at = xml ? start + 1 : text.find('\n', start);
        if (at == std::string::npos) break;
        if (!xml) ++at;
    }
    return names;
}

}  // namespace archivereads
