#pragma once
// The 6D probe library's own messages: the message stream library code writes
// error text into, the two ways of showing it (ShowMessage lets the program go
// on; FatalError logs it with the file register and reports failure), the
// error log "ERROR.LOG" and the register of the library's source files.
//
//   ErrorLogSession log(programDataFolder);      // "ERROR.LOG" while running
//   GetErrorMessage() << "Unexpected endloop" << '\n';
//   return FatalError(-1, "File I/O Error"), 0;  // shown, logged; the caller fails
//
// Nothing here ends the process, neither FatalError nor a failed store: the
// message is shown and logged, the error goes
// into the calling thread's error tree (PROBELIB_FATALERROR) and the caller
// returns its failure result. The user-facing message goes to a sink the
// program installs (a message box in the windows); without one it goes to the
// report stream. Reports of the file routines and readers go to the report
// stream (standard output unless a program or a test sets another).
//
// The sinks, the report stream, the file register and the error log are
// process-wide and locked: any thread may use them (Ostrel's link and
// calibration threads beside its window). The message stream is the calling
// thread's own: what a thread writes, its own ShowMessage or FatalError shows.

#include <functional>
#include <iosfwd>
#include <sstream>
#include <string>
#include <vector>

// Where the console reports of the library go. Borrowed; null restores
// standard output.
std::ostream& GetReportStream();
void SetReportStream(std::ostream* stream);

// Shows a message to the user: (title, text). Empty: the text goes to the
// report stream under its title.
using MessageSink = std::function<void(const std::string& title, const std::string& text)>;
void SetMessageSink(MessageSink sink);
// Asks the user a yes/no question: (title, text) -> yes. Empty: every
// question is answered no, so nothing is overwritten without a user.
using QuestionSink = std::function<bool(const std::string& title, const std::string& text)>;
void SetQuestionSink(QuestionSink sink);
// The installed question sink's answer (no without one).
bool AskQuestion(const std::string& title, const std::string& text);

// The calling thread's message stream, which library code appends error text to.
std::ostringstream& GetErrorMessage();
// "Application Error".
const char* GetDefaultTitle();

// Ends the text of the message stream, shows it under the title and empties
// the stream.
void ShowMessage(const std::string& title);
// Shows the message like ShowMessage; when the error log is open, writes the
// text, a line end, the file register and a line end to it and closes it so
// that it stays on disk. Raises PROBELIB_FATALERROR with the text and returns
// status (the failure's exit code), so callers can fail with it.
int FatalError(int status, const std::string& title);

// One source file of the library with its version and build stamp.
struct FileRegisterEntry {
    std::string path;
    std::string version;
    std::string date;
    std::string time;
};
constexpr int kMaxFileRegisterEntries = 100;
// Appends an entry; false (and PROBELIB_FILEREGISTER_FULL raised) when the
// register holds kMaxFileRegisterEntries already.
[[nodiscard]] bool RegisterFile(const std::string& path, const std::string& version, const std::string& date,
                                const std::string& time);
// A copy of the register as it stands.
std::vector<FileRegisterEntry> GetFileRegister();
// "FileRegister contains <n> file(s)", then one right-aligned line per entry.
std::ostream& PrintFileRegister(std::ostream& stream);

// The error log of a run: "ERROR.LOG" in the folder given, created (or
// emptied) by Open. A run that ends normally (Close, or the destructor of
// ErrorLogSession) writes "No Errors", closes the file and removes it; after
// FatalError the file stays, holding the message and the file register.
// A name that is no regular file is never opened (nor removed).
[[nodiscard]] int OpenErrorLog(const std::string& folder);
void CloseErrorLog();
bool IsErrorLogOpen();

class ErrorLogSession {
public:
    // A log that cannot be opened is reported in the thread's error tree;
    // FatalError then shows its message without logging it.
    explicit ErrorLogSession(const std::string& folder) { m_status = OpenErrorLog(folder); }
    ~ErrorLogSession() { CloseErrorLog(); }
    ErrorLogSession(const ErrorLogSession&) = delete;
    ErrorLogSession& operator=(const ErrorLogSession&) = delete;
    int Status() const { return m_status; }   // 0, or the code OpenErrorLog raised

private:
    int m_status = 0;
};
