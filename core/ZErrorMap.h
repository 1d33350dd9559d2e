#pragma once
// The process-wide registry of error codes and their texts.
//
// A code is module number x 100 + a running number 0..99 (a registered class
// uses its class id as module number). Code that raises an error takes the
// text from here and records it in its thread's error tree; use the helpers
// of core/ZErrorReport.h, which also log the error.
//
// Registering a library's texts (so that it survives static linking, where a
// file that nobody references is dropped together with its static objects):
// each .cpp keeps a table of the codes it raises beside its code and hands it
// out through one function; the library's one registration function adds
// every table of the library and is reached for certain by its users:
//
//   // archive/ArchiveRegistration.cpp
//   std::span<const ErrorText> ArchiveXmlErrorTexts()
//   {
//       static constexpr ErrorText kTexts[] = {
//           {ZARCHIVEXML_OPEN_NOFILENAME, true, "ZArchiveXML::Open() Error  \n\t No file name specified\n\t (ZARCHIVEXML_OPEN_NOFILENAME)"},
//       };
//       return kTexts;
//   }
//
//   // archive/ArchiveRegistration.{h,cpp}: void RegisterArchiveLibrary();
//   void RegisterArchiveLibrary()
//   {
//       static const bool registered = [] {
//           RegisterCoreLibrary();                                   // what archive links, first
//           ZErrorMap::GetInstance().AddEntries(ArchiveXmlErrorTexts());
//           return true;
//       }();
//       (void)registered;
//   }
//
// Programs call the registration function of each library they use at the
// top of main(); a test binary calls its library's one before its tests, e.g.
//   static const bool kRegistered = (RegisterArchiveLibrary(), true);   // in a *_test.cpp
// Registering twice is harmless (the first text of a code stays), and it may
// happen on any thread. core's own texts are there from the first use of the
// map: a file of core adds its table to core/internal/CoreErrorTexts.h and
// AddCoreErrorTexts, which the map runs when it is built. RegisterCoreLibrary
// (core/CoreRegistration.h) exists so that every library follows one pattern.

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/ZCriticalSection.h"

// One row of a file's error-text table.
struct ErrorText {
    int32_t code;
    bool root;          // registered as a root error (one that starts a tree)
    const char* text;   // "Class::Method() Error \n\t description (NAME)"
};

// Codes of the error handling itself.
constexpr int32_t Z740_SUCCESS = 0;
constexpr int32_t Z740_NOT_IMPLEMENTED = 1;
constexpr int32_t ERRORTREE_MAX_REACHED = 2;
constexpr int32_t ROOTERROR_MAX_REACHED = 4;

// Built on first use and never destroyed. Any thread may read and register;
// a lock inside keeps both apart.
class ZErrorMap {
public:
    static ZErrorMap& GetInstance();

    // false when the code already has a non-empty text: the first one stays.
    // A second registration with another text or root flag (two libraries
    // using one code) is also kept in the list of duplicates.
    bool AddEntry(int code, const std::string& text, bool root);
    // AddEntry for every row of a table.
    void AddEntries(std::span<const ErrorText> table);

    bool IsRegistered(int code) const;
    // The code's text, or "Undocumented error code".
    std::string GetErrorText(int code) const;
    // The same into text, which keeps its room: a caller that reuses one
    // string allocates nothing once it holds the longest text.
    void CopyErrorText(int code, std::string& text) const;
    // The text (or the default) followed by "(", the parameters unchanged, ")".
    // Parameters are written as $name="value" pairs joined by ",".
    std::string GetErrorTextWithParameters(int code, const std::string& parameters) const;

    // Walk over the root codes in ascending order; 4 marks the end (and an
    // empty set). The position is shared: one walker at a time.
    int GetFirstRootEntry();
    int GetNextRootEntry();

    // Every registered code with its text, for exports and checks.
    std::map<int32_t, std::string> GetAllEntries() const;

    // A registration refused because its code already had another text (or
    // root flag). Registering the same text again is no duplicate.
    struct Duplicate {
        int32_t code;
        std::string keptText;
        std::string refusedText;
        bool refusedRoot;
    };
    // Every refused registration, in the order they were made.
    std::vector<Duplicate> GetDuplicates() const;

    // The error-code export ("VORNErrorCodes.lmx" at start-up option -d):
    // every code and text as the map container "errorCodes" of an enciphered
    // XML settings archive (default key); an "errorCodes" element already in
    // the file is replaced in place. 0, or the archive's error code when the
    // file could not be written. The document is written by the archive
    // library, which a program that exports registers (RegisterArchiveLibrary):
    // without it, root error 1 and no file is touched.
    [[nodiscard]] int WriteXml(const std::string& filePath) const;
    // What the archive library installs for WriteXml; a later registration
    // replaces an earlier one. Any thread.
    using XmlWriter = int (*)(const ZErrorMap& map, const std::string& filePath);
    static void RegisterXmlWriter(XmlWriter writer);
    // Every code and text as a table of an HTML page, texts unescaped, for
    // developers; false when the page could not be written.
    bool WriteHtml(const std::string& filePath) const;

    ZErrorMap();
    ZErrorMap(const ZErrorMap&) = delete;
    ZErrorMap& operator=(const ZErrorMap&) = delete;

private:
    std::map<int32_t, std::string> m_texts;
    std::set<int32_t> m_rootCodes;
    std::vector<Duplicate> m_duplicates;
    std::string m_defaultText = "Undocumented error code";
    int32_t m_rootPosition = 0;
    bool m_rootWalkEnded = true;
    mutable ZCriticalSection m_section;
};
