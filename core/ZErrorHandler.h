#pragma once
// The errors this thread has met, root first, as a flat tree of at most 100
// entries: entry 0 is the root error, the entries after it the cascaded errors
// that the callers on the way back up added.
//
// Each thread has its own handler (GetThreadErrorHandler); it is created empty
// on the thread's first call and ends with the thread, so a new thread never
// sees an earlier thread's tree. Never hand a handler to another thread.
// Raise errors through the helpers of core/ZErrorReport.h.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// One record of the user-message table: the message shown for its root code
// when the tree holds the detail code (0: the root code's default message).
struct ZErrorMapFileEntry {
    int32_t detailCode = 0;
    std::string message;
};

class ZErrorHandler {
public:
    static constexpr int kMaxEntries = 100;

    // Starts a new tree of one entry.
    void SetRootError(int code, const std::string& text);
    // Appends an entry; on an empty tree it becomes the root. A full tree keeps
    // its last entry as code 2 ("Maximum Number of Error Messages exceeded.")
    // and drops the new error.
    void SetError(int code, const std::string& text);
    // The same two with the code's text from ZErrorMap, copied into the
    // entry's own string: an entry that has held a text as long takes it
    // without allocating, so that raising an error in a loop allocates nothing.
    void SetRootErrorWithMapText(int code);
    void SetErrorWithMapText(int code);

    // The root code; 0 for a tree that never held an error.
    int GetErrorCode() const;
    bool ContainsErrorCode(int code) const;
    std::string GetRootErrorText() const;
    // A negative index reads entry 0, an index past the last the last entry.
    std::string GetErrorTextAt(int index) const;
    int GetErrorCodeAt(int index) const;
    // Whether an entry has a code of the module (module x 100 .. module x 100 + 99).
    bool ContainsModule(short module) const;
    // The number of entries, 0 for an empty tree.
    int GetErrorCount() const { return m_lastIndex + 1; }

    // "root:cascaded:...", empty for an empty tree.
    std::string GetErrorCodeList() const;
    // The codes from the last back to the root, joined by ":", with line feeds
    // after a ":" to keep lines near lineLength; none for a negative length.
    std::string GetWrappedErrorCodeList(int lineLength) const;

    // The tree as carried in wire messages: code, 0xA7, text for every entry
    // from the root on, entries joined by one more 0xA7. Empty tree: "".
    std::string EncodeToString() const;
    // Replaces the tree by the encoded one and logs a Root_error record and a
    // Cascade_error record per entry. A text without any 0xA7 changes nothing;
    // a code field without a text after it gets an empty text.
    void DecodeFromString(const std::string& text);

    // The tree as it stands, to be put back on the same handler without a
    // log record: work done ahead of its turn, whose failure counts only
    // when it is done again in its turn, leaves the tree as it found it.
    struct SavedTree {
        std::vector<std::pair<int32_t, std::string>> entries;
    };
    SavedTree SaveTree() const;
    void RestoreTree(const SavedTree& saved);

    // ---- What the user sees ----
    //
    // The user-message table holds one language's messages for root codes,
    // loaded from "ErrorMap.csv" (or the table that the first line of
    // "../settings/VORN_errormap.cfg" beside the program names) at the first
    // GetUserMessage. A record's message may hold placeholders ${name} whose
    // values come from the $name="value" parameters that the failing function
    // appended to its error text.

    // The message of the table that fits the tree, a line feed, then
    // "Error Codes: " and the codes from the deepest to the root, wrapped for
    // the line length (-1: not wrapped); only the codes when no message fits.
    // The result is plain text: a window shows it as plain text, never as
    // rich text, since parameter values come from files and peers.
    std::string GetUserMessage(int lineLength);
    // Empties the table and loads it; false, table empty, when the table or
    // the configuration naming it cannot be read. GetUserMessage calls it
    // once per handler, whatever its outcome.
    bool LoadUserMessages();
    // The same with the folder that stands for the program's folder.
    bool LoadUserMessages(const std::string& programDirectory);
    // Fills the table with one default record per root code of the error map,
    // holding the code's registered text, for a fresh template of the table.
    void ResetUserMessagesFromErrorMap();
    // Writes the table to "ErrorMap.csv" in the working directory (or to the
    // file given), replacing the old file only by a complete one; false when
    // it could not be written.
    bool WriteUserMessageFile();
    bool WriteUserMessageFile(const std::string& filePath);

private:
    // Appends an entry of the code and gives its text to fill; null when the
    // tree is full (its last entry then says so).
    std::string* NextEntry(int code);

    std::array<int32_t, kMaxEntries> m_codes{};
    std::array<std::string, kMaxEntries> m_texts;
    int32_t m_lastIndex = -1;
    // Keyed by root code; records of one key keep the order they were read in.
    std::multimap<int32_t, ZErrorMapFileEntry> m_userMessages;
    bool m_userMessagesLoaded = false;
};

// The calling thread's handler; never null.
ZErrorHandler* GetThreadErrorHandler();

// Handlers end with their threads. At program exit the application calls this
// for its own thread, which empties that thread's tree.
void FreeThreadErrorHandlers();
