#pragma once
// Where the shared library of a component (a viewer control) lies, by its
// class identifier: the part of the old component registry that the programs
// use. The table is a text file, one component a line:
//
//   # class identifier                          library
//   {BB854A60-F6CC-4A34-A4F7-A23E1213AF37}       libScenova.so
//
// Blank lines and lines starting with "#" are skipped; identifiers compare
// without regard to case; the first line of an identifier counts. A relative
// library path is left for the caller to resolve (against the program's
// folder). Results are errno values (0 for success).
//
//   ComponentTable table;
//   if (table.Load(tablePath) != 0) return false;
//   ComponentLibrary library;
//   if (library.Open(ResolvedPath(table.Find(kScenovaClassId))) != 0) return false;
//   auto factory = reinterpret_cast<ScenovaFactory>(library.Symbol(kScenovaFactorySymbol));
//
// One thread at a time per object.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

class ComponentTable {
public:
    // Larger tables are refused: a table names a handful of components.
    static constexpr size_t kMaxTableBytes = 64 * 1024;

    // Replaces the entries by the file's. EINVAL for a zero byte in the path
    // or a line without a library; EISDIR or EINVAL for anything but a regular
    // file; EFBIG past kMaxTableBytes; else what the system says. A failed
    // load leaves the table as it was.
    [[nodiscard]] int Load(const std::string& path);
    // The same from the file's text.
    [[nodiscard]] int Parse(const std::string& text);
    // The library of the identifier, or an empty text.
    std::string Find(const std::string& classId) const;

private:
    std::vector<std::pair<std::string, std::string>> m_entries;  // identifier, library
};

// A shared library opened with dlopen, closed again on destruction. Objects
// made by the library must be gone before it closes.
class ComponentLibrary {
public:
    ComponentLibrary() = default;
    ~ComponentLibrary();
    ComponentLibrary(const ComponentLibrary&) = delete;
    ComponentLibrary& operator=(const ComponentLibrary&) = delete;

    // Opens the library (an absolute path; symbols resolved at once). EINVAL
    // for a relative path or one holding a zero byte; ENOENT when the system
    // cannot load it (LastError() says why).
    [[nodiscard]] int Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_handle != nullptr; }
    // The address of an exported symbol, or null.
    void* Symbol(const std::string& name) const;
    const std::string& LastError() const { return m_lastError; }

private:
    void* m_handle = nullptr;
    std::string m_lastError;
};
