#include "core/ZFileHandler.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <memory>
#include <string_view>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "core/AtomicFileWriter.h"
#include "core/NumberText.h"
#include "core/RegularFile.h"
#include "core/UniqueFd.h"
#include "core/ZErrorReport.h"
#include "core/ZPathTokenList.h"
#include "core/internal/FileHandlerErrorTexts.h"

namespace {

constexpr size_t kCopyBlockBytes = 16000;

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

std::string WithSlashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// "dir" + "/" + name, without doubling the separator of the root.
std::string Child(const std::string& directory, const std::string& name)
{
    if (!directory.empty() && directory.back() == '/') return directory + name;
    return directory + "/" + name;
}

std::string LastName(const std::string& fullPath)
{
    const size_t slash = fullPath.rfind('/');
    return slash == std::string::npos ? fullPath : fullPath.substr(slash + 1);
}

bool PathExists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// The entries of directory that match pattern and mode, in name order; "."
// and ".." never. Listings are sorted so that results that depend on their
// order (numbered names, recursive searches) are the same on every file system.
std::vector<ZFileHandler::Entry> ListDirectory(const std::string& directory, ZFileSearchMode mode,
                                               const std::string& pattern)
{
    std::vector<ZFileHandler::Entry> entries;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.c_str()), ::closedir);
    if (dir == nullptr) return entries;
    const int dirFd = ::dirfd(dir.get());
    while (const dirent* item = ::readdir(dir.get())) {
        const std::string name = item->d_name;
        if (name == "." || name == "..") continue;
        if (!ZFileHandler::MatchesWildcard(name, pattern)) continue;
        ZFileHandler::Entry entry;
        entry.name = name;
        struct stat info {};
        if (::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
            entry.isLink = S_ISLNK(info.st_mode);
            if (entry.isLink) ::fstatat(dirFd, name.c_str(), &info, 0);  // a dangling link stays a file
            entry.isDirectory = S_ISDIR(info.st_mode);
            entry.modificationTime = info.st_mtim.tv_sec;
        }
        if (mode == kSearchFiles && entry.isDirectory) continue;
        if (mode == kSearchDirectories && !entry.isDirectory) continue;
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(),
              [](const ZFileHandler::Entry& a, const ZFileHandler::Entry& b) { return a.name < b.name; });
    return entries;
}

// The number printed with at least digits digits, zero-padded.
std::string Padded(int64_t number, int digits)
{
    return PrintfText("%0*lld", digits, static_cast<long long>(number));
}

// Reads a decimal number that makes up the whole text; false otherwise.
bool ReadWholeNumber(const std::string& text, int64_t& number)
{
    if (text.empty() || text.size() > 18) return false;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    number = value;
    return true;
}

bool PowerOfTen(int digits, int64_t& limit)
{
    if (digits < 0 || digits > 9) return false;
    limit = 1;
    for (int i = 0; i < digits; ++i) limit *= 10;
    return true;
}

// 0 for a path without a zero byte; otherwise the zero byte's error with
// code on top, for the operations that raise their own code.
int RefuseZeroByteAs(int code, const std::string& path, const void* object)
{
    if (RefuseZeroByte(path, object) == 0) return 0;
    return AddCascadedError(code, object);
}

// "C:" as older settings files begin their paths: one letter and a colon.
bool IsDriveName(const std::string& part)
{
    return part.size() == 2 && part[1] == ':'
           && ((part[0] >= 'A' && part[0] <= 'Z') || (part[0] >= 'a' && part[0] <= 'z'));
}

// Splits "dir/name" into its directory (empty when there is none) and name.
void SplitDirectory(const std::string& path, std::string& directory, std::string& name)
{
    directory.clear();
    ZFileHandler::GetDirectoryOfPath(path, directory);
    ZPathTokenList tokens;
    tokens.TokenizePath(path.c_str());
    name = tokens.GetCount() > 0 ? tokens.GetAt(tokens.GetCount() - 1) : "";
}

}  // namespace

std::span<const ErrorText> FileHandlerErrorTexts()
{
    static constexpr ErrorText kTexts[] = {
        {ZFILEHANDLER_CHECKPERMISSIONS_FALSE, true,
         "ZFileHandler::CheckPermissions() Error \n\t Incorrect permissions on file. "
         "(ZFILEHANDLER_CHECKPERMISSIONS_FALSE)"},
        {ZFILEHANDLER_RENAME_RENAMEFAILED, true,
         "ZFileHandler::Rename() Error \n\t Renaming resource failed. (ZFILEHANDLER_RENAME_RENAMEFAILED)"},
        {ZFILEHANDLER_DELETEFILE_REMOVEFAILED, true,
         "ZFileHandler::DeleteFile() Error \n\t Removing the file failed. (ZFILEHANDLER_DELETEFILE_REMOVEFAILED)"},
        {ZFILEHANDLER_PATH_ZEROBYTE, true,
         "ZFileHandler Error \n\t The path ${filepath} goes on behind a zero byte. (ZFILEHANDLER_PATH_ZEROBYTE)"},
        {ZFILEHANDLER_NOTREGULARFILE, true,
         "ZFileHandler Error \n\t ${filepath} is not a regular file. (ZFILEHANDLER_NOTREGULARFILE)"},
        {ZFILEHANDLER_READFILE_TOOLARGE, true,
         "ReadRegularFile() Error \n\t The file ${filepath} is larger than ${maxBytes} bytes. "
         "(ZFILEHANDLER_READFILE_TOOLARGE)"},
        {ZFILEHANDLER_READFILE_FAILED, true,
         "ReadRegularFile() Error \n\t The file ${filepath} cannot be read. (ZFILEHANDLER_READFILE_FAILED)"},
        {ZFILEHANDLER_WRITEFILE_FAILED, true,
         "WriteFileAtomically() Error \n\t The file ${filepath} cannot be written: ${reason}. "
         "(ZFILEHANDLER_WRITEFILE_FAILED)"},
    };
    return kTexts;
}

ZFileHandler::ZFileHandler()
{
    std::error_code error;
    m_workingDirectory = std::filesystem::current_path(error).string();
}

ZFileHandler::~ZFileHandler() = default;

// ---- Path rules ----

bool ZFileHandler::ContainsBackslash(const std::string& text)
{
    return text.find('\\') != std::string::npos;
}

bool ZFileHandler::IsAbsolutePath(const std::string& text)
{
    return !text.empty() && IsSeparator(text[0]);
}

bool ZFileHandler::NormalisePath(std::string& path)
{
    const bool absolute = IsAbsolutePath(path);
    ZPathTokenList tokens;
    tokens.TokenizePath(path.c_str());
    ZPathTokenList folded;
    for (int i = 0; i < tokens.GetCount(); ++i) {
        const std::string token = tokens.GetAt(i);
        if (token == ".") continue;
        if (token == "..") {
            if (folded.GetCount() > 0 && std::string(folded.GetAt(folded.GetCount() - 1)) != "..") {
                folded.RemoveLast();
                continue;
            }
            if (absolute) continue;  // "/.." is "/"
        }
        folded.Add(token.c_str());
    }
    std::string joined;
    if (!folded.Join(joined, 0, folded.GetCount() - 1)) {
        if (absolute) path.assign(1, '/');
        return true;
    }
    path = absolute ? std::string(1, '/').append(joined) : joined;
    return true;
}

bool ZFileHandler::GetDirectoryOfPath(const std::string& path, std::string& directory)
{
    ZPathTokenList tokens;
    tokens.TokenizePath(path.c_str());
    const bool absolute = IsAbsolutePath(path);
    std::string joined;
    if (tokens.GetCount() >= 2 && tokens.Join(joined, 0, tokens.GetCount() - 2)) {
        // Built by appending, not as "/" + joined: GCC 12's -Wrestrict
        // mistakes the inlined copy for an overlapping one.
        if (absolute) {
            directory.assign(1, '/');
            directory.append(joined);
        } else {
            directory = joined;
        }
        return true;
    }
    if (tokens.GetCount() == 1 && absolute) {
        directory.assign(1, '/');
        return true;
    }
    return false;
}

std::string ZFileHandler::JoinPath(const std::string& directory, const std::string& path)
{
    if (IsAbsolutePath(path)) return WithSlashes(path);
    std::string joined = directory + "/" + path;
    NormalisePath(joined);
    return joined;
}

bool ZFileHandler::IsValidFileName(const std::string& name, bool nameOnly)
{
    const auto partIsValid = [](const std::string& part) {
        for (const char c : part) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
            if (std::string_view("/\\:?*\"<>|").find(c) != std::string_view::npos) return false;
        }
        return true;
    };
    if (nameOnly) return name != "." && name != ".." && partIsValid(name);
    // The token list reads a C string: a zero byte would hide the rest of the
    // name from the checks, and the system would cut the name there.
    if (name.find('\0') != std::string::npos) return false;
    ZPathTokenList parts;
    parts.TokenizePath(name.c_str());
    for (int i = 0; i < parts.GetCount(); ++i) {
        const std::string part = parts.GetAt(i);
        if (i == 0 && IsDriveName(part)) continue;
        if (!partIsValid(part)) return false;
    }
    return true;
}

bool ZFileHandler::MatchesWildcard(const std::string& name, const std::string& pattern)
{
    std::string upperName = name;
    std::string upperPattern = pattern;
    const auto upper = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
    std::transform(upperName.begin(), upperName.end(), upperName.begin(), upper);
    std::transform(upperPattern.begin(), upperPattern.end(), upperPattern.begin(), upper);
    size_t at = 0;
    size_t p = 0;
    while (p < upperPattern.size()) {
        if (upperPattern[p] == '*' && p + 1 == upperPattern.size()) return true;
        if (at >= upperName.size()) return false;
        if (upperPattern[p] == '*') {
            // A star jumps to the last occurrence of the character behind it;
            // "*.txt" thus matches "a.b.txt", as stored filters expect.
            ++p;
            const size_t last = upperName.rfind(upperPattern[p]);
            if (last != std::string::npos) at = last;
        }
        if (upperPattern[p] != upperName[at]) return false;
        ++at;
        ++p;
    }
    return at == upperName.size();
}

// ---- Working directory and full paths ----

const std::string& ZFileHandler::GetWorkingDirectory(std::string* out)
{
    if (out != nullptr) *out = m_workingDirectory;
    return m_workingDirectory;
}

bool ZFileHandler::ChangeDirectory(const std::string& path)
{
    std::string full;
    if (path.empty() || !ResolveFull(path, full) || !DirectoryExists(full)) return false;
    m_workingDirectory = full;
    return true;
}

bool ZFileHandler::ChangeToProgramDirectory()
{
    const std::string directory = GetProgramDirectory();
    return !directory.empty() && ChangeDirectory(directory);
}

std::string ZFileHandler::GetProgramDirectory() const
{
    std::string directory;
    GetDirectoryOfPath(ReadProgramPath(), directory);
    return directory;
}

bool ZFileHandler::DirectoryExists(const std::string& path)
{
    std::string full;
    struct stat info {};
    return !path.empty() && ResolveFull(path, full) && ::stat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool ZFileHandler::ResolveFull(const std::string& path, std::string& full) const
{
    // Every operation resolves its paths here before any system call sees
    // them; the system would act on the part before a zero byte.
    if (RefuseZeroByte(path, this) != 0) return false;
    std::string result = path.empty() ? m_workingDirectory
                         : IsAbsolutePath(path) ? path
                                                : m_workingDirectory + "/" + path;
    NormalisePath(result);
    // A path the system cannot take is refused rather than cut short.
    if (result.size() >= PATH_MAX) return false;
    full = std::move(result);
    return true;
}

bool ZFileHandler::MakeFullPath(std::string& path)
{
    return ResolveFull(path, path);
}

std::string ZFileHandler::GetFullPath(const std::string& path)
{
    std::string full;
    ResolveFull(path, full);
    return full;
}

// ---- Searching ----

bool ZFileHandler::FindFirst(const std::string& pattern, ZFileSearchMode mode)
{
    m_found = ListDirectory(m_workingDirectory, mode, pattern);
    m_findIndex = 0;
    return FindNext();
}

bool ZFileHandler::FindNext()
{
    if (m_findIndex >= m_found.size()) return false;
    m_current = m_found[m_findIndex++];
    return true;
}

bool ZFileHandler::FindClose()
{
    const bool wasOpen = !m_found.empty();
    m_found.clear();
    m_findIndex = 0;
    return wasOpen;
}

const std::string& ZFileHandler::GetFoundName() const
{
    return m_current.name;
}

bool ZFileHandler::IsFoundDirectory() const
{
    return m_current.isDirectory;
}

int64_t ZFileHandler::GetFoundModificationTime() const
{
    return m_current.modificationTime;
}

bool ZFileHandler::FileExists(const std::string& path)
{
    std::string full;
    if (path.empty() || !ResolveFull(path, full)) return false;
    const std::string name = LastName(full);
    if (name.find('*') != std::string::npos) {
        std::string directory;
        return GetDirectoryOfPath(full, directory) && !ListDirectory(directory, kSearchFiles, name).empty();
    }
    return !FindExistingFile(full).empty();
}

std::string ZFileHandler::FindExistingFile(const std::string& path)
{
    std::string full;
    if (path.empty() || !ResolveFull(path, full)) return {};
    struct stat info {};
    if (::stat(full.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? std::string() : full;
    // Settings and files from Windows installations name files in any case
    // ("VORN_Settings.xml" for "VORN_settings.xml"), as Windows always allowed.
    const std::string name = LastName(full);
    std::string directory;
    if (name.empty() || name.find('*') != std::string::npos || !GetDirectoryOfPath(full, directory)) return {};
    const std::vector<Entry> sameName = ListDirectory(directory, kSearchFiles, name);
    return sameName.empty() ? std::string() : Child(directory, sameName.front().name);
}

int ZFileHandler::FindEntries(const std::string& directory, ZPathTokenList& list, ZFileSearchMode mode,
                              const std::string& pattern)
{
    if (pattern.empty() || pattern.find_first_of("\\/") != std::string::npos) return 0;
    std::string full;
    if (!ResolveFull(directory, full) || !DirectoryExists(full)) return 0;
    int count = 0;
    for (const Entry& entry : ListDirectory(full, mode, pattern)) {
        list.Add(Child(full, entry.name).c_str());
        ++count;
    }
    return count;
}

int ZFileHandler::FindFiles(const std::string& directory, ZPathTokenList& list, const std::string& pattern)
{
    return FindEntries(directory, list, kSearchFiles, pattern);
}

int ZFileHandler::FindDirectories(const std::string& directory, ZPathTokenList& list, const std::string& pattern)
{
    return FindEntries(directory, list, kSearchDirectories, pattern);
}

int ZFileHandler::FindEntriesRecursive(const std::string& directory, ZPathTokenList& list, ZFileSearchMode mode,
                                       const std::string& pattern)
{
    if (ContainsBackslash(pattern)) return 0;
    int count = FindEntries(directory, list, mode, pattern);
    std::string full;
    if (!ResolveFull(directory, full)) return count;
    for (const Entry& entry : ListDirectory(full, kSearchDirectories, "*")) {
        // A linked directory may lead back up the tree; only real ones are entered.
        if (entry.isLink) continue;
        count += FindEntriesRecursive(Child(full, entry.name), list, mode, pattern);
    }
    return count;
}

int ZFileHandler::FindFilesRecursive(const std::string& directory, ZPathTokenList& list, const std::string& pattern)
{
    return FindEntriesRecursive(directory, list, kSearchFiles, pattern);
}

// ---- Files and directories ----

bool ZFileHandler::CreateDirectoryPath(const std::string& path)
{
    std::string full;
    if (path.empty() || !ResolveFull(path, full)) return false;
    if (DirectoryExists(full)) return true;
    ZPathTokenList tokens;
    tokens.TokenizePath(full.c_str());
    std::string level;
    for (int i = 0; i < tokens.GetCount(); ++i) {
        level += "/";
        level += tokens.GetAt(i);
        if (DirectoryExists(level)) continue;
        if (::mkdir(level.c_str(), 0777) != 0 && !(errno == EEXIST && DirectoryExists(level))) return false;
    }
    return true;
}

int ZFileHandler::CheckPermissions(const std::string& path, int mode)
{
    if (const int err = RefuseZeroByteAs(ZFILEHANDLER_CHECKPERMISSIONS_FALSE, path, this)) return err;
    int wanted = 0;
    if ((mode & 4) != 0) wanted |= R_OK;
    if ((mode & 2) != 0) wanted |= W_OK;
    std::string full;
    if (path.empty() || !ResolveFull(path, full) || ::access(full.c_str(), wanted == 0 ? F_OK : wanted) != 0) {
        return SetRootErrorFromMap(ZFILEHANDLER_CHECKPERMISSIONS_FALSE, this);
    }
    return 0;
}

int ZFileHandler::Rename(const std::string& oldPath, const std::string& newPath)
{
    for (const std::string* path : {&oldPath, &newPath}) {
        if (const int err = RefuseZeroByteAs(ZFILEHANDLER_RENAME_RENAMEFAILED, *path, this)) return err;
    }
    std::string fullOld;
    std::string fullNew;
    if (oldPath.empty() || newPath.empty() || !ResolveFull(oldPath, fullOld) || !ResolveFull(newPath, fullNew)
        || ::rename(fullOld.c_str(), fullNew.c_str()) != 0) {
        return SetRootErrorFromMap(ZFILEHANDLER_RENAME_RENAMEFAILED, this);
    }
    return 0;
}

int ZFileHandler::DeleteFile(const std::string& path)
{
    if (const int err = RefuseZeroByteAs(ZFILEHANDLER_DELETEFILE_REMOVEFAILED, path, this)) return err;
    std::string full;
    if (path.empty() || !ResolveFull(path, full) || ::unlink(full.c_str()) != 0) {
        return SetRootErrorFromMap(ZFILEHANDLER_DELETEFILE_REMOVEFAILED, this);
    }
    return 0;
}

bool ZFileHandler::RenameFile(const std::string& oldPath, const std::string& newPath)
{
    std::string fullOld;
    std::string fullNew;
    fullOld = FindExistingFile(oldPath);
    return !fullOld.empty() && !newPath.empty() && ResolveFull(newPath, fullNew)
           && ::rename(fullOld.c_str(), fullNew.c_str()) == 0;
}

bool ZFileHandler::RemoveFile(const std::string& path)
{
    const std::string full = FindExistingFile(path);
    return !full.empty() && ::unlink(full.c_str()) == 0;
}

bool ZFileHandler::RemoveDirectoryTree(const std::string& path)
{
    std::string full;
    if (!DirectoryExists(path) || !ResolveFull(path, full)) return false;
    // Removed here rather than by a shell command, so that no character of
    // the path can change what gets removed.
    std::error_code error;
    std::filesystem::remove_all(full, error);
    return !error;
}

bool ZFileHandler::RemovePath(const std::string& path)
{
    if (FileExists(path)) return RemoveFile(path);
    if (DirectoryExists(path)) return RemoveDirectoryTree(path);
    return false;
}

bool ZFileHandler::Copy(const std::string& source, const std::string& target, bool onlyIfNewer)
{
    std::string fullSource;
    std::string fullTarget;
    std::string targetDirectory;
    fullSource = FindExistingFile(source);
    if (fullSource.empty() || target.empty() || !ResolveFull(target, fullTarget)
        || !GetDirectoryOfPath(fullTarget, targetDirectory) || !DirectoryExists(targetDirectory)) {
        return false;
    }
    if (onlyIfNewer && FileExists(fullTarget) && GetModificationTime(fullSource) <= GetModificationTime(fullTarget)) {
        return false;
    }
    const UniqueFd in(::open(fullSource.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) return false;
    AtomicFileWriter out;
    bool ok = out.Open(fullTarget) == 0;
    char block[kCopyBlockBytes];
    while (ok) {
        const ssize_t got = ::read(in.Get(), block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ok = false;  // a read error is no end of file: the copy would be short
        if (got <= 0) break;
        ok = out.Write(block, static_cast<size_t>(got)) == 0;
    }
    return ok && out.Commit() == 0;
}

int64_t ZFileHandler::GetModificationTime(const std::string& path)
{
    std::string full;
    struct stat info {};
    full = FindExistingFile(path);
    if (full.empty() || ::stat(full.c_str(), &info) != 0) return -1;
    return info.st_mtim.tv_sec;
}

int64_t ZFileHandler::GetSize(const std::string& path)
{
    std::string full;
    struct stat info {};
    full = FindExistingFile(path);
    if (full.empty() || ::stat(full.c_str(), &info) != 0) return 0;
    return info.st_size;
}

bool ZFileHandler::GetFreeDiskSpace(const std::string& path, uint64_t& bytes)
{
    return GetFileSystemBytes(path, true, bytes);
}

bool ZFileHandler::GetDiskSize(const std::string& path, uint64_t& bytes)
{
    return GetFileSystemBytes(path, false, bytes);
}

bool ZFileHandler::GetFileSystemBytes(const std::string& path, bool availableOnly, uint64_t& bytes)
{
    bytes = 0;
    std::string full;
    struct statvfs info {};
    if (path.empty() || !ResolveFull(path, full) || !PathExists(full) || ::statvfs(full.c_str(), &info) != 0) {
        return false;
    }
    bytes = static_cast<uint64_t>(availableOnly ? info.f_bavail : info.f_blocks) * info.f_frsize;
    return true;
}

bool ZFileHandler::ConvertToCrLf(const std::string& path)
{
    return ConvertLineEnds(path, true);
}

bool ZFileHandler::ConvertToLf(const std::string& path)
{
    return ConvertLineEnds(path, false);
}

bool ZFileHandler::ConvertLineEnds(const std::string& path, bool toCrLf)
{
    const std::string full = FindExistingFile(path);
    if (full.empty()) return false;
    const uint64_t size = static_cast<uint64_t>(GetSize(full));
    // Room for the converted copy beside the original: CR LF grows a text by
    // at most a fifth in practice, LF never grows it.
    const uint64_t needed = toCrLf ? size / 100 * 120 : size;
    uint64_t available = 0;
    if (!GetFreeDiskSpace(full, available) || available < needed) return false;

    const UniqueFd in(::open(full.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) return false;
    AtomicFileWriter out;
    bool ok = out.Open(full) == 0;
    char block[kCopyBlockBytes];
    std::string converted;
    bool lastWasCr = false;  // carried across blocks
    while (ok) {
        const ssize_t got = ::read(in.Get(), block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ok = false;
        if (got <= 0) break;
        converted.clear();
        for (ssize_t i = 0; i < got; ++i) {
            const char c = block[i];
            if (toCrLf) {
                if (c == '\n' && !lastWasCr) converted += '\r';
                converted += c;
            } else if (c == '\r') {
                if (lastWasCr) converted += '\r';  // a lone CR stays
            } else {
                if (lastWasCr && c != '\n') converted += '\r';
                converted += c;
            }
            lastWasCr = c == '\r';
        }
        ok = out.Write(converted.data(), converted.size()) == 0;
    }
    if (ok && !toCrLf && lastWasCr) ok = out.Write("\r", 1) == 0;
    return ok && out.Commit() == 0;
}

bool ZFileHandler::MakeNumberedFileName(std::string& path, int digits, int firstNumber)
{
    if (digits == 0) digits = 2;
    int64_t limit = 0;
    if (path.empty() || !PowerOfTen(digits, limit) || RefuseZeroByte(path, this) != 0) return false;
    std::string directory;
    std::string fileName;
    SplitDirectory(path, directory, fileName);
    // "log.txt" gives the name "log" and the extension "txt"; a name without a
    // dot gets its numbers without an extension.
    const size_t dot = fileName.rfind('.');
    const std::string name = dot == std::string::npos ? fileName : fileName.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : fileName.substr(dot);

    const std::string searchDirectory = directory.empty() ? m_workingDirectory : directory;
    std::string fullSearch;
    if (!ResolveFull(searchDirectory, fullSearch)) return false;
    const std::vector<Entry> found = ListDirectory(fullSearch, kSearchFiles, name + "*" + extension);
    int64_t n = static_cast<int64_t>(found.size());
    int64_t highest = -1;
    for (const Entry& entry : found) {
        int64_t number = 0;
        if (entry.name.size() < name.size() + extension.size()) continue;
        const size_t end = entry.name.size() - extension.size();
        if (ReadWholeNumber(entry.name.substr(name.size(), end - name.size()), number)) {
            highest = std::max(highest, number);
        }
    }
    if (n < highest) n = highest + 1;
    if (n < static_cast<int64_t>(firstNumber) - 1) n = static_cast<int64_t>(firstNumber) - 1;

    const std::string prefix = directory.empty() ? name : Child(directory, name);
    for (;;) {
        // The last number tried is the limit itself, one digit longer, as before.
        // A series whose highest number already reached the limit is full:
        // nothing beyond the limit is handed out (with log99.txt and two digits
        // the answer is false, never log101.txt), so the numbers of a series
        // stay within one digit of the width asked for.
        if (n + 1 > limit) return false;
        const std::string numberText = Padded(n + 1, digits);
        // A name longer than the file system takes could never be created.
        if (name.size() + numberText.size() + extension.size() > NAME_MAX) return false;
        const std::string candidate = prefix + numberText + extension;
        std::string fullCandidate;
        if (!ResolveFull(candidate, fullCandidate)) return false;
        if (!PathExists(fullCandidate)) {
            path = candidate;
            return true;
        }
        if (++n >= limit) return false;
    }
}

bool ZFileHandler::MakeNumberedFileNameWithSuffix(const std::string& prefixPath, const std::string& suffixName,
                                                  std::string& output, int digits, int* number, int firstNumber)
{
    if (digits == 0) digits = 2;
    int64_t limit = 0;
    if (prefixPath.empty() || !PowerOfTen(digits, limit) || RefuseZeroByte(prefixPath, this) != 0
        || RefuseZeroByte(suffixName, this) != 0) {
        return false;
    }
    std::string directory;
    std::string prefix;
    SplitDirectory(prefixPath, directory, prefix);
    // "_result.xml" gives "_result" and "xml"; a suffix without a dot serves
    // as both, as it always has.
    ZPathTokenList pieces;
    pieces.Split(suffixName.c_str(), '.');
    const std::string extension = pieces.GetCount() > 0 ? pieces.GetAt(pieces.GetCount() - 1) : "";
    const std::string name = pieces.GetCount() > 1 ? pieces.GetAt(pieces.GetCount() - 2) : extension;
    const std::string suffix = name + "." + extension;

    const std::string searchDirectory = directory.empty() ? m_workingDirectory : directory;
    std::string fullSearch;
    if (!ResolveFull(searchDirectory, fullSearch)) return false;
    // The next number follows the highest one in the series, whatever order
    // the directory lists its files in.
    int64_t next = 0;
    for (const Entry& entry : ListDirectory(fullSearch, kSearchFiles, prefix + "*" + suffix)) {
        int64_t found = 0;
        if (entry.name.size() < prefix.size() + suffix.size()
            || entry.name.compare(0, prefix.size(), prefix) != 0
            || entry.name.compare(entry.name.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        const std::string digitsText = entry.name.substr(prefix.size(), entry.name.size() - prefix.size() - suffix.size());
        if (ReadWholeNumber(digitsText, found)) next = std::max(next, found + 1);
    }
    if (next < firstNumber) next = firstNumber;

    const std::string head = directory.empty() ? prefix : Child(directory, prefix);
    for (; next < limit; ++next) {
        const std::string numberText = Padded(next, digits);
        if (prefix.size() + numberText.size() + suffix.size() > NAME_MAX) return false;
        const std::string candidate = head + numberText + suffix;
        std::string fullCandidate;
        if (!ResolveFull(candidate, fullCandidate)) return false;
        if (PathExists(fullCandidate)) continue;  // never hand out a name in use
        output = candidate;
        if (number != nullptr) *number = static_cast<int>(next);
        return true;
    }
    return false;
}

// ---- Free functions ----

std::string ReadProgramPath()
{
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

bool GetDirectoryPart(const std::string& path, std::string& directory)
{
    const size_t last = path.find_last_of("\\/");
    if (last == std::string::npos) return false;
    directory = WithSlashes(path.substr(0, last + 1));
    return true;
}

std::string MakeAbsolutePath(const std::string& path, const std::string& baseDirectory)
{
    if (path.empty()) return path;
    std::string directory;
    if (!baseDirectory.empty()) {
        directory = WithSlashes(baseDirectory);
        if (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    } else {
        directory = ReadProgramPath();
        const size_t slash = directory.rfind('/');
        if (slash != std::string::npos) directory.resize(slash);
    }
    const std::string text = WithSlashes(path);
    // Each leading "./" or "../" is taken off in turn, the directory losing its
    // last name for each "../". The loop only moves a position through the text
    // and shortens the directory, so a path of many thousand such parts costs
    // no more than its length.
    const auto asBase = [&directory] {  // the directory as the next part's base
        if (directory.empty()) directory.assign(1, '/');  // not = "/": GCC 12 -Wrestrict false alarm
        else if (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    };
    size_t at = 0;
    for (;;) {
        const std::string_view rest = std::string_view(text).substr(at);
        if (rest.starts_with("./")) {
            at += 2;
            if (at < text.size() && text[at] == '.') {
                asBase();
                continue;
            }
            return Child(directory, text.substr(at));
        }
        // Only ".." itself or followed by a separator climbs; "..x" is a name.
        if (rest.starts_with("..") && (rest.size() == 2 || rest[2] == '/')) {
            at = std::min(at + 3, text.size());
            const size_t slash = directory.rfind('/');
            if (slash == std::string::npos) return text.substr(at);
            directory.resize(slash);
            if (at < text.size() && text[at] == '.') {
                asBase();
                continue;
            }
            return Child(directory, text.substr(at));
        }
        // A name that starts with dots ("..data", ".x") after a leading "./"
        // or "../" still lies in the folder reached so far; only a path that
        // begins with it is left as it stands.
        return at == 0 ? text : Child(directory, text.substr(at));
    }
}
