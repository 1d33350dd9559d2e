#include "reference_verification/DovanResultFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "archive/ZArchiveXML.h"
#include "core/Status.h"
#include "core/UniqueFd.h"
#include "reference_verification/DovanEvaluation.h"

namespace {

std::string FormatLocalTime(const char* format, const std::tm& localTime)
{
    char text[64];
    const size_t length = std::strftime(text, sizeof text, format, &localTime);
    return std::string(text, length);
}

bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += static_cast<size_t>(written);
    }
    return true;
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
    if (path.find('\0') != std::string::npos) return false;
    // Never follow a link or write into anything but a regular file.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd.IsValid()) return false;
    struct stat status {};
    if (::fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    std::string text;
    if (status.st_size == 0) text += "Position, Measured Length, Initial Deviation, Current Deviation;\n";
    text += FormatLocalTime("%Y%m%d %H:%M:%S", localTime) + "," + compensationName + ",,;\n";
    for (const DovanPositionResult& record : records) {
        text += record.name + "," + FormatMillimetres(record.measuredDistance) + "," +
                FormatMillimetres(record.deviationBefore) + "," + FormatMillimetres(record.deviationAfter) + ";\n";
    }
    return WriteAll(fd.Get(), text);
}

std::tm LocalTimeNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    return local;
}
