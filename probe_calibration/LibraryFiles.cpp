/*
 * Reads and stores whole files, tests whether they exist, searches folders and takes paths apart,
 * printing reports only when the caller's level asks for them. Names pass through
 * WithForwardSlashes before the file system sees them, while reports and raised errors keep the
 * caller's spelling. A store takes two calls in order: OpenForWriting opens the caller's writer,
 * then the CloseFile overload taking that writer sends the bytes and commits them.
 * FindInSearchPath and the overwrite question call FileExists at level 0, so their probing prints
 * nothing.
 */
#include "probe_calibration/LibraryFiles.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <istream>
#include <ostream>

#include "core/AtomicFileWriter.h"
#include "core/RegularFile.h"
#include "core/ZErrorReport.h"
#include "probe_calibration/LibraryMessages.h"
#include "probe_calibration/ProbeCalibrationErrors.h"

namespace {

bool IsPathSeparator(char c)
{
    return c == '/' || c == '\\';
}

void ReportOpenFailure(const std::string& name, int level)
{
    if (level >= 1) GetReportStream() << "Error" << ' ' << "Opening" << ' ' << name << '\n';
}

std::string CurrentDirectory()
{
    char buffer[4096];
    // getcwd fails when the path does not fit the buffer; the caller then prints an empty line
    // instead of a folder.
    return ::getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

}  // namespace

std::string WithForwardSlashes(const std::string& path)
{
    std::string result = path;
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

int OpenForReading(const std::string& name, std::string& text, int level)
{
    std::string bytes;
    // Reads into a local string and swaps it in only on success, which keeps the caller's text
    // unchanged on failure. An empty name never reaches ReadRegularFile, so the root error is set
    // here; after a failed read this code is added as a cascaded one instead.
    if (name.empty() || ReadRegularFile(WithForwardSlashes(name), bytes) != 0) {
        ReportOpenFailure(name, level);
        if (name.empty()) SetRootErrorFromMap(PROBELIB_OPENFORREADING, nullptr, ErrorParameter("$FILE_PATH", name));
        else AddCascadedError(PROBELIB_OPENFORREADING);
        return 0;
    }
    text.swap(bytes);
    return 1;
}

int OpenForWriting(const std::string& name, AtomicFileWriter& writer, int askOverwrite, int level)
{
    // The order matters: the question comes up only for a file that exists, and a no returns
    // before the writer is touched. Declining prints no report and raises no error here, unlike a
    // failed open.
    if (askOverwrite != 0 && FileExists(name, 0) && !AskQuestion("File I/O", "Overwrite " + name)) return 0;
    if (name.empty() || writer.Open(WithForwardSlashes(name)) != 0) {
        ReportOpenFailure(name, level);
        SetRootErrorFromMap(PROBELIB_WRITETOFILE, nullptr, ErrorParameter("$FILE_PATH", name));
        return 0;
    }
    return 1;
}

int CloseFile(const std::string& name, AtomicFileWriter& writer, const std::string& bytes, int level)
{
    // A failed Write skips Commit, so incomplete bytes never replace the old file; either failure
    // then discards the writer's work.
    if (writer.Write(bytes.data(), bytes.size()) != 0 || writer.Commit() != 0) {
        writer.Discard();
        ReportOpenFailure(name, level);
        SetRootErrorFromMap(PROBELIB_WRITETOFILE, nullptr, ErrorParameter("$FILE_PATH", name));
        return 0;
    }
    return 1;
}

int CloseFile(const std::string& name, const std::string& text, std::istream& stream, int level)
{
    if (stream.good()) return 1;
    // tellg returns -1 on a failed stream, so the end-of-file state is saved first, the flags are
    // cleared to learn the position, and failbit is set again for the caller.
    const bool atEnd = stream.eof();
    stream.clear();
    const std::streamoff position = stream.tellg();
    stream.setstate(std::ios::failbit);
    if (level < 1) return 0;
    std::ostream& report = GetReportStream();
    if (atEnd || position < 0 || static_cast<size_t>(position) >= text.size()) {
        report << '\n' << "Unexpected end of file in" << ' ' << name;
        return 0;
    }
    const size_t at = static_cast<size_t>(position);
    // Searching from at - 1 keeps a position that is itself a line end on the line it ends. For
    // "ab\ncd\n" and at = 4, the line end found is at 2, so begin is 3, line is 2 and column is 1,
    // printed as Col 2.
    const size_t lineStart = text.rfind('\n', at == 0 ? 0 : at - 1);
    const size_t begin = (lineStart == std::string::npos || (at == 0 && text[0] != '\n')) ? 0 : lineStart + 1;
    // On a last line without a line end, find gives npos and min turns that into the end of the
    // text.
    const size_t lineEnd = std::min(text.find('\n', begin), text.size());
    const long line = 1 + static_cast<long>(std::count(text.begin(), text.begin() + static_cast<long>(begin), '\n'));
    const size_t column = at - begin;
    report << ' ' << "in" << ' ' << name << ' ' << "at" << ' ' << "Ln" << ' ' << line << ',' << "Col" << ' '
           << column + 1 << '\n';
    report << text.substr(begin, lineEnd - begin) << '\n';
    report << std::string(column, ' ') << '^' << '\n';
    return 0;
}

int FileExists(const std::string& name, int level)
{
    if (name.empty()) return 0;
    const std::string path = WithForwardSlashes(name);
    // A zero byte must be ruled out before access, because c_str() would end there and a
    // different, shorter path would be tested.
    if (!HasZeroByte(path) && RegularFileExists(path) && ::access(path.c_str(), R_OK) == 0) return 1;
    if (level >= 1) {
        std::ostream& report = GetReportStream();
        report << name << ' ' << "does not exist";
        if (!HasExplicitLocation(name)) {
            report << '\n' << "in" << ' ' << "current working directory" << ' ' << '\n' << CurrentDirectory();
        }
        report << '\n';
    }
    return 0;
}

int FindInSearchPath(std::string& name, const std::string& searchPath, int level)
{
    const bool hasFolder = std::any_of(name.begin(), name.end(), IsPathSeparator);
    // A name with a folder that is not found as given still goes through the search path below.
    if (hasFolder && FileExists(name, 0)) return 1;
    size_t start = 0;
    while (start < searchPath.size()) {
        const size_t end = std::min(searchPath.find(';', start), searchPath.size());
        std::string candidate = searchPath.substr(start, end - start);
        if (candidate.empty()) break;
        // An entry of just "." becomes empty, which leaves the bare name, looked up in the working
        // directory.
        if (candidate.back() == '.') candidate.pop_back();
        else if (!IsPathSeparator(candidate.back())) candidate += '/';
        candidate += name;
        if (FileExists(candidate, 0)) {
            name = WithForwardSlashes(candidate);
            return 1;
        }
        // After the last entry, end equals the size, so start passes it and the loop stops.
        start = end + 1;
    }
    if (level >= 1) {
        GetReportStream() << "File" << ' ' << name << ' ' << "does not exist" << ' ' << "in" << '\n'
                          << ' ' << "search path" << ' ' << '[' << searchPath << ']' << '\n';
    }
    SetRootErrorFromMap(PROBELIB_FILENOTFOUND, nullptr,
                        ErrorParameter("$FILE_PATH", name) + "," + ErrorParameter("$SEARCH_PATH", searchPath));
    return 0;
}

int HasExplicitLocation(const std::string& name)
{
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) return 1;
    const auto last = std::find_if(name.rbegin(), name.rend(), IsPathSeparator);
    if (last == name.rend()) return 0;
    // For "/data/probe.txt" the last separator is at index 5, giving a length of 6; "/probe.txt"
    // gives 1 and does not count as explicit.
    const size_t folderLength = static_cast<size_t>(name.rend() - last);   // with its separator
    if (folderLength <= 1) return 0;
    const char first = name[0];
    return first != '.' && !std::isalpha(static_cast<unsigned char>(first)) ? 1 : 0;
}

std::string MakePath(const std::string& path, const char* drive, const char* directory, const char* fileName,
                     const char* extension)
{
    std::string rest = WithForwardSlashes(path);
    std::string drivePart;
    if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
        drivePart = rest.substr(0, 2);
        rest.erase(0, 2);
    }
    const size_t slash = rest.rfind('/');
    std::string folderPart = slash == std::string::npos ? std::string() : rest.substr(0, slash + 1);
    std::string namePart = slash == std::string::npos ? rest : rest.substr(slash + 1);
    // Looks for the dot in the name part only, so one in a folder name is not taken for an
    // extension. The last dot counts: "a.b.txt" splits into "a.b" and ".txt".
    const size_t dot = namePart.rfind('.');
    std::string extensionPart = dot == std::string::npos ? std::string() : namePart.substr(dot);
    if (dot != std::string::npos) namePart.erase(dot);

    // Null keeps a part, while an empty text removes it. The drive and file name are used as
    // given; only the folder and extension get a missing "/" or "." added.
    if (drive != nullptr) drivePart = drive;
    if (directory != nullptr) {
        folderPart = WithForwardSlashes(directory);
        if (!folderPart.empty() && folderPart.back() != '/') folderPart += '/';
    }
    if (fileName != nullptr) namePart = fileName;
    if (extension != nullptr) {
        extensionPart = extension;
        if (!extensionPart.empty() && extensionPart[0] != '.') extensionPart.insert(0, 1, '.');
    }
    return drivePart + folderPart + namePart + extensionPart;
}
