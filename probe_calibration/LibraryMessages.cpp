#include "probe_calibration/LibraryMessages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iomanip>
#include <iostream>
#include <utility>

#include "core/RegularFile.h"
#include "core/Status.h"
#include "core/UniqueFd.h"
#include "core/ZErrorReport.h"
#include "probe_calibration/ProbeCalibrationErrors.h"

namespace {

struct LibraryMessageState {
    std::ostream* report = nullptr;
    MessageSink messageSink;
    QuestionSink questionSink;
    std::ostringstream errorMessage;
    std::vector<FileRegisterEntry> fileRegister;
    UniqueFd log;
    std::string logPath;
};

LibraryMessageState& MessageState()
{
    static LibraryMessageState state;
    return state;
}

// The message stream's text, ended by a line end as a message box shows it,
// and a fresh stream in its place.
std::string TakeErrorMessage()
{
    LibraryMessageState& state = MessageState();
    std::string text = state.errorMessage.str();
    state.errorMessage = std::ostringstream();
    return text;
}

void ShowText(const std::string& title, const std::string& text)
{
    LibraryMessageState& state = MessageState();
    if (state.messageSink) {
        state.messageSink(title, text);
        return;
    }
    GetReportStream() << title << ": " << text << '\n';
}

bool WriteAllToLog(const std::string& bytes)
{
    LibraryMessageState& state = MessageState();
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
    std::ostream* stream = MessageState().report;
    return stream != nullptr ? *stream : std::cout;
}

void SetReportStream(std::ostream* stream)
{
    MessageState().report = stream;
}

void SetMessageSink(MessageSink sink)
{
    MessageState().messageSink = std::move(sink);
}

void SetQuestionSink(QuestionSink sink)
{
    MessageState().questionSink = std::move(sink);
}

bool AskQuestion(const std::string& title, const std::string& text)
{
    const QuestionSink& sink = MessageState().questionSink;
    return sink ? sink(title, text) : false;
}

std::ostringstream& GetErrorMessage()
{
    return MessageState().errorMessage;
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
    LibraryMessageState& state = MessageState();
    if (state.log.IsValid()) {
        std::ostringstream entry;
        entry << text << '\n';
        PrintFileRegister(entry) << '\n';
        // Closed either way: the file stays on disk as the record of the failure.
        BestEffort(WriteAllToLog(entry.str()));
        state.log.Reset();
        state.logPath.clear();
    }
    SetRootErrorFromMap(PROBELIB_FATALERROR, nullptr, ErrorParameter("$MESSAGE", text));
    return status;
}

bool RegisterFile(const std::string& path, const std::string& version, const std::string& date,
                  const std::string& time)
{
    std::vector<FileRegisterEntry>& entries = MessageState().fileRegister;
    if (entries.size() >= static_cast<size_t>(kMaxFileRegisterEntries)) {
        SetRootErrorFromMap(PROBELIB_FILEREGISTER_FULL, nullptr, ErrorParameter("$FILE", path));
        return false;
    }
    entries.push_back(FileRegisterEntry{path, version, date, time});
    return true;
}

const std::vector<FileRegisterEntry>& GetFileRegister()
{
    return MessageState().fileRegister;
}

std::ostream& PrintFileRegister(std::ostream& stream)
{
    const std::vector<FileRegisterEntry>& entries = MessageState().fileRegister;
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
    if (!state.log.IsValid()) return;
    const bool written = WriteAllToLog("No Errors\n");
    state.log.Reset();
    // A log that could not be finished stays as a sign that something went wrong.
    if (written) ::unlink(state.logPath.c_str());
    state.logPath.clear();
}

bool IsErrorLogOpen()
{
    return MessageState().log.IsValid();
}
