#include "probe_calibration/LibraryMessages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iomanip>
#include <iostream>
#include <mutex>
#include <utility>

#include "core/NoDestructor.h"
#include "core/RegularFile.h"
#include "core/Status.h"
#include "core/UniqueFd.h"
#include "core/ZErrorReport.h"
#include "probe_calibration/ProbeCalibrationErrors.h"

namespace {

// Shared by every thread of the program (Ostrel's link and calibration
// threads beside its window): each use holds the lock. The sinks are called
// outside it, as they may wait for the user.
struct LibraryMessageState {
    std::mutex section;
    std::ostream* report = nullptr;
    MessageSink messageSink;
    QuestionSink questionSink;
    std::vector<FileRegisterEntry> fileRegister;
    UniqueFd log;
    std::string logPath;
};

// Never destroyed: a thread still running at the end of the program may report.
LibraryMessageState& MessageState()
{
    static NoDestructor<LibraryMessageState> state;
    return *state;
}

// Each thread writes its own message, which its own ShowMessage or
// FatalError takes.
std::ostringstream& ThreadErrorMessage()
{
    thread_local std::ostringstream message;
    return message;
}

// The message stream's text, ended by a line end as a message box shows it,
// and a fresh stream in its place.
std::string TakeErrorMessage()
{
    std::ostringstream& message = ThreadErrorMessage();
    std::string text = message.str();
    message = std::ostringstream();
    return text;
}

void ShowText(const std::string& title, const std::string& text)
{
    LibraryMessageState& state = MessageState();
    MessageSink sink;
    {
        std::lock_guard<std::mutex> lock(state.section);
        sink = state.messageSink;
    }
    if (sink) {
        sink(title, text);
        return;
    }
    GetReportStream() << title << ": " << text << '\n';
}

// Under the state's lock.
bool WriteAllToLog(LibraryMessageState& state, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(state.log.Get(), bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

std::ostream& GetReportStream()
{
    LibraryMessageState& state = MessageState();
    std::lock_guard<std::mutex> lock(state.section);
    return state.report != nullptr ? *state.report : std::cout;
}

void SetReportStream(std::ostream* stream)
{
    LibraryMessageState& state = MessageState();
    std::lock_guard<std::mutex> lock(state.section);
    state.report = stream;
}

void SetMessageSink(MessageSink sink)
{
    LibraryMessageState& state = MessageState();
    std::lock_guard<std::mutex> lock(state.section);
    state.messageSink = std::move(sink);
}

void SetQuestionSink(QuestionSink sink)
{
    LibraryMessageState& state = MessageState();
    std::lock_guard<std::mutex> lock(state.section);
    state.questionSink = std::move(sink);
}

bool AskQuestion(const std::string& title, const std::string& text)
{
    LibraryMessageState& state = MessageState();
    QuestionSink sink;
    {
        std::lock_guard<std::mutex> lock(state.section);
        sink = state.questionSink;
    }
    return sink ? sink(title, text) : false;
}

std::ostringstream& GetErrorMessage()
{
    return ThreadErrorMessage();
}

const char* GetDefaultTitle()
{
    return "Application Error";
}

void ShowMessage(const std::string& title)
{
    ShowText(title, TakeErrorMessage());
}

int FatalError(int status, const std::string& title)
{
    const std::string text = TakeErrorMessage();
    ShowText(title, text);
    std::ostringstream entry;
    entry << text << '\n';
    PrintFileRegister(entry) << '\n';
    LibraryMessageState& state = MessageState();
    {
        std::lock_guard<std::mutex> lock(state.section);
        if (state.log.IsValid()) {
            // Closed either way: the file stays on disk as the record of the failure.
            BestEffort(WriteAllToLog(state, entry.str()));
            state.log.Reset();
            state.logPath.clear();
        }
    }
    SetRootErrorFromMap(PROBELIB_FATALERROR, nullptr, ErrorParameter("$MESSAGE", text));
    return status;
}

bool RegisterFile(const std::string& path, const std::string& version, const std::string& date,
                  const std::string& time)
{
    LibraryMessageState& state = MessageState();
    {
        std::lock_guard<std::mutex> lock(state.section);
        if (state.fileRegister.size() < static_cast<size_t>(kMaxFileRegisterEntries)) {
            state.fileRegister.push_back(FileRegisterEntry{path, version, date, time});
            return true;
        }
    }
    SetRootErrorFromMap(PROBELIB_FILEREGISTER_FULL, nullptr, ErrorParameter("$FILE", path));
    return false;
}

std::vector<FileRegisterEntry> GetFileRegister()
{
    LibraryMessageState& state = MessageState();
    std::lock_guard<std::mutex> lock(state.section);
    return state.fileRegister;
}

std::ostream& PrintFileRegister(std::ostream& stream)
{
    const std::vector<FileRegisterEntry> entries = GetFileRegister();
    stream << "FileRegister contains " << entries.size() << " file(s)" << '\n';
    for (const FileRegisterEntry& entry : entries) {
        stream << std::right << std::setw(12) << entry.path << std::setw(10) << entry.version << std::setw(16)
               << entry.date << std::setw(10) << entry.time << '\n';
    }
    return stream;
}

int OpenErrorLog(const std::string& folder)
{
    LibraryMessageState& state = MessageState();
    CloseErrorLog();
    std::lock_guard<std::mutex> lock(state.section);
    const std::string path = (folder.empty() ? std::string(".") : folder) + "/ERROR.LOG";
    if (HasZeroByte(path) || IsNonRegularFile(path)) {
        return SetRootErrorFromMap(PROBELIB_ERRORLOG, nullptr, ErrorParameter("$FILE_PATH", path));
    }
    // O_NOFOLLOW: a link planted under the name is never followed into another file.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    struct stat info {};
    if (!fd.IsValid() || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return SetRootErrorFromMap(PROBELIB_ERRORLOG, nullptr, ErrorParameter("$FILE_PATH", path));
    }
    state.log = std::move(fd);
    state.logPath = path;
    return 0;
}

void CloseErrorLog()
{
    LibraryMessageState& state = MessageState();
    std::lock_guard<std::mutex> lock(state.section);
    if (!state.log.IsValid()) return;
    const bool written = WriteAllToLog(state, "No Errors\n");
    state.log.Reset();
    // A log that could not be finished stays as a sign that something went wrong.
    if (written) ::unlink(state.logPath.c_str());
    state.logPath.clear();
}

bool IsErrorLogOpen()
{
    LibraryMessageState& state = MessageState();
    std::lock_guard<std::mutex> lock(state.section);
    return state.log.IsValid();
}
