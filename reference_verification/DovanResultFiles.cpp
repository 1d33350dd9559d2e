/*
 * Writes what a verification leaves on disk: an XML archive of the results, and a text log to
 * which each run adds a block. Both take the caller's time and the same list of records. They
 * report failure as false, and the log's helpers first raise an error that names the path and the
 * reason.
 */
#include "reference_verification/DovanResultFiles.h"

#include <cerrno>
#include <system_error>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "archive/ZArchiveXML.h"
#include "core/AtomicFileWriter.h"
#include "core/RegularFile.h"
#include "core/Status.h"
#include "core/UniqueFd.h"
#include "core/ZErrorReport.h"
#include "reference_verification/DovanEvaluation.h"

namespace {

// A text that does not fit in 64 bytes makes strftime return 0, which gives an empty string and
// leaves the buffer unread.
std::string FormatLocalTime(const char* format, const std::tm& localTime)
{
    char text[64];
    const size_t length = std::strftime(text, sizeof text, format, &localTime);
    return std::string(text, length);
}

// 0, or the errno value of the write that failed.
int WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // One call may take only part of the bytes, so the next continues at done.
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        // A write that takes nothing sets no errno and would repeat forever; it is reported as a
        // full disk.
        if (written == 0) return ENOSPC;
        done += static_cast<size_t>(written);
    }
    return 0;
}

// Raises why the log could not be written and returns the code: a link, a
// folder or a FIFO is named as what it is, whatever word the system had for
// the refusal; otherwise the system's reason.
int RaiseLogFailure(const std::string& path, int err)
{
    struct stat entry {};
    // lstat looks at the link itself, not at its target. If the entry cannot be examined, the
    // system's reason in err is used.
    if (::lstat(path.c_str(), &entry) == 0 && !S_ISREG(entry.st_mode)) {
        return SetRootErrorFromMap(ZFILEHANDLER_NOTREGULARFILE, nullptr, ErrorParameter("$filepath", path));
    }
    return SetRootErrorFromMap(ZFILEHANDLER_WRITEFILE_FAILED, nullptr,
                               ErrorParameter("$filepath", path) + "," +
                                   ErrorParameter("$reason", std::generic_category().message(err)));
}

}  // namespace

bool WriteResultsFile(const std::string& path, const std::string& compensationName, const DovanResultList& records,
                      const double temperatures[3], const std::tm& localTime)
{
    ZArchiveXML archive(path);
    if (archive.OpenNew() != 0) return false;
    WriteArchiveTextValue(archive, FormatLocalTime("%d/%m/%Y %H:%M", localTime));
    WriteArchiveTextValue(archive, compensationName);
    for (int k = 0; k < 3; ++k) WriteArchiveNumberValue(archive, temperatures[k]);
    // The count goes before the records, so a reader knows how many groups of five values follow;
    // an empty list writes 0.
    if (archive.WriteObject("", static_cast<int32_t>(records.size())) != 0) return false;
    for (const DovanPositionResult& record : records) {
        WriteArchiveTextValue(archive, record.name);
        WriteArchiveNumberValue(archive, record.measuredDistance);
        WriteArchiveNumberValue(archive, record.deviationBefore);
        WriteArchiveNumberValue(archive, record.deviationAfter);
        WriteArchiveNumberValue(archive, record.tolerance);
    }
    return archive.Close() == 0;
}

bool WritePositionsLog(const std::string& path, const std::string& compensationName, const DovanResultList& records,
                       const std::tm& localTime)
{
    // open reads the path only up to the first zero byte, so a name containing one would reach a
    // different file.
    if (RefuseZeroByte(path) != 0) return false;
    // Never follow a link or write into anything but a regular file; a FIFO
    // without a reader fails at once rather than holding the caller.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644));
    if (!fd.IsValid()) return RaiseLogFailure(path, errno) == 0;
    struct stat status {};
    if (::fstat(fd.Get(), &status) != 0) return RaiseLogFailure(path, errno) == 0;
    // A device, or a FIFO that has a reader, opens without error, hence this second check. No
    // errno exists here; EINVAL is shown only if the path has become a regular file meanwhile.
    if (!S_ISREG(status.st_mode)) return RaiseLogFailure(path, EINVAL) == 0;
    std::string text;
    // Only a new or empty log gets the column titles; later blocks are appended without them.
    if (status.st_size == 0) text += "Position, Measured Length, Initial Deviation, Current Deviation;\n";
    // The block's first line keeps the four columns: time, compensation name and two empty fields.
    text += FormatLocalTime("%Y%m%d %H:%M:%S", localTime) + "," + compensationName + ",,;\n";
    for (const DovanPositionResult& record : records) {
        text += record.name + "," + FormatMillimetres(record.measuredDistance) + "," +
                FormatMillimetres(record.deviationBefore) + "," + FormatMillimetres(record.deviationAfter) + ";\n";
    }
    if (const int err = WriteAll(fd.Get(), text)) return RaiseLogFailure(path, err) == 0;
    return true;
}

std::tm LocalTimeNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    // Fills the local struct, whereas localtime would use a buffer shared by the whole process.
    localtime_r(&now, &local);
    return local;
}
