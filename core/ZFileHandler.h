#pragma once

// The system's one way of working with the file system beyond plain opening of
// files: path rules that work on texts alone, absolute paths, wildcard searches,
// existence tests, directory creation, renaming, removing, copying and sizing
// files, free disk space, line-end conversion and the next free numbered file
// name of a series (log dumps, run results).
//
// Paths may be written with "\" or "/" (settings files of earlier releases use
// "..\settings\x.xml"); every path the handler produces uses "/". A path is
// absolute when it begins with a separator; a drive letter ("C:") is only an
// ordinary first name here.
//
// A path holding a zero byte never reaches the system: the system would take
// only the part before it ("dir\0/x" would be "dir"). Every operation refuses
// one and raises ZFILEHANDLER_PATH_ZEROBYTE (core/RegularFile.h); those that
// raise their own code put it on top.
//
// A handler has its own working directory, the process's at construction; a
// relative path is resolved against it. The handler never changes the
// process's working directory, so threads using handlers at the same time never
// see each other's directory. A handler belongs to one thread at a time.
//
//   ZFileHandler files;
//   std::string next = files.GetFullPath("../data/log.txt");
//   if (files.MakeNumberedFileName(next, 3, 1)) { ... next is ".../data/log001.txt" }

#include <cstdint>
#include <string>
#include <vector>

class ZPathTokenList;

// What a search lists.
enum ZFileSearchMode : int32_t {
    kSearchFiles = 0,        // every entry but directories
    kSearchDirectories = 1,  // directories only
    kSearchAll = 2,          // every entry
};

// Error codes raised by CheckPermissions, Rename and DeleteFile.
constexpr int ZFILEHANDLER_CHECKPERMISSIONS_FALSE = 1900;
constexpr int ZFILEHANDLER_RENAME_RENAMEFAILED = 1901;
constexpr int ZFILEHANDLER_DELETEFILE_REMOVEFAILED = 1902;

class ZFileHandler {
public:
    // Starts in the process's working directory.
    ZFileHandler();
    ~ZFileHandler();
    ZFileHandler(const ZFileHandler&) = delete;
    ZFileHandler& operator=(const ZFileHandler&) = delete;

    // ---- Path rules: texts only, no file system access ----

    static bool ContainsBackslash(const std::string& text);
    // True when the text begins with "/" or "\".
    static bool IsAbsolutePath(const std::string& text);
    // Folds "." and ".." away and rejoins with "/", dropping doubled and
    // trailing separators; an absolute path keeps its leading "/" and a ".."
    // at its root is dropped. A relative path whose tokens fold to nothing
    // ("a/..", "C:\..") is left unchanged. Always true.
    static bool NormalisePath(std::string& path);
    // The path's tokens but the last, joined by "/" ("/f.txt" gives "/").
    // False, directory untouched, when the path has no directory part.
    static bool GetDirectoryOfPath(const std::string& path, std::string& directory);
    // An absolute path unchanged; otherwise directory + "/" + path, normalised.
    static std::string JoinPath(const std::string& directory, const std::string& path);
    // With nameOnly, true when the name holds none of / \ : ? * " < > | nor a
    // control character and is not "." or "..". Otherwise the name is a path
    // split at "\" and "/"; a first part of one letter and a colon (a drive
    // of an older settings file, "C:") is accepted, every other part must pass
    // the same character test.
    static bool IsValidFileName(const std::string& name, bool nameOnly);
    // Case-insensitive match with '*' as the only wildcard.
    static bool MatchesWildcard(const std::string& name, const std::string& pattern);

    // ---- Working directory and full paths ----

    // The handler's working directory; also copied into out when given.
    const std::string& GetWorkingDirectory(std::string* out = nullptr);
    // Makes path (relative ones against the current working directory) the
    // handler's working directory; false, unchanged, when it is no directory.
    bool ChangeDirectory(const std::string& path);
    // ChangeDirectory to the program's directory.
    bool ChangeToProgramDirectory();
    // The directory of the running program, without a trailing "/".
    std::string GetProgramDirectory() const;
    // True when path names an existing directory.
    bool DirectoryExists(const std::string& path);
    // An empty path becomes the working directory, a relative one is put
    // behind it; the result is normalised. False, path untouched, when the
    // result would be longer than the system allows for a path.
    bool MakeFullPath(std::string& path);
    // MakeFullPath on a copy; empty when that fails.
    std::string GetFullPath(const std::string& path);

    // ---- Searching ----

    // Starts a search of the working directory for names matching pattern
    // (MatchesWildcard, no directory part); entries come in name order, "."
    // and ".." never. False when nothing matches.
    bool FindFirst(const std::string& pattern, ZFileSearchMode mode);
    // The next match of the search; false when the search ran out.
    bool FindNext();
    // Ends the search; false when none was open.
    bool FindClose();
    // The entry FindFirst or FindNext found last.
    const std::string& GetFoundName() const;
    bool IsFoundDirectory() const;
    int64_t GetFoundModificationTime() const;

    // True when a file (not a directory) exists at path, its last name
    // spelled in any case; a '*' in the last name asks whether any file
    // there matches.
    bool FileExists(const std::string& path);
    // The full path of the file at path: the exact name when that exists,
    // else the first name in the folder (name order) that differs only in
    // case; empty when there is none. RenameFile, RemoveFile, Copy (its
    // source), GetSize, GetModificationTime and the line-end conversions act
    // on the file found this way.
    std::string FindExistingFile(const std::string& path);
    // Appends directory + "/" + name for every entry of the directory that
    // matches pattern and mode, in name order; returns their number. 0 for an
    // empty pattern, one holding a separator, or a missing directory.
    int FindEntries(const std::string& directory, ZPathTokenList& list, ZFileSearchMode mode,
                    const std::string& pattern);
    int FindFiles(const std::string& directory, ZPathTokenList& list, const std::string& pattern);
    int FindDirectories(const std::string& directory, ZPathTokenList& list, const std::string& pattern);
    // FindEntries on the directory, then on each subdirectory in name order,
    // depth first; the total count.
    int FindEntriesRecursive(const std::string& directory, ZPathTokenList& list, ZFileSearchMode mode,
                             const std::string& pattern);
    int FindFilesRecursive(const std::string& directory, ZPathTokenList& list, const std::string& pattern);

    // ---- Files and directories ----

    // Creates the directory and every missing parent; true when it exists
    // afterwards. False when a level exists as a file.
    bool CreateDirectoryPath(const std::string& path);
    // Mode bit 4 asks for read, bit 2 for write access; neither for existence.
    // 0 when granted, else raises and returns ZFILEHANDLER_CHECKPERMISSIONS_FALSE.
    [[nodiscard]] int CheckPermissions(const std::string& path, int mode);
    // Renames (moves) a file or directory; 0, or raises and returns
    // ZFILEHANDLER_RENAME_RENAMEFAILED.
    [[nodiscard]] int Rename(const std::string& oldPath, const std::string& newPath);
    // Removes a file; 0, or raises and returns ZFILEHANDLER_DELETEFILE_REMOVEFAILED.
    [[nodiscard]] int DeleteFile(const std::string& path);
    // Renames an existing file; raises nothing.
    bool RenameFile(const std::string& oldPath, const std::string& newPath);
    // Removes an existing file; raises nothing.
    bool RemoveFile(const std::string& path);
    // Removes the directory with everything in it; false when it is missing
    // or could not be removed completely.
    bool RemoveDirectoryTree(const std::string& path);
    // RemoveFile for a file, RemoveDirectoryTree for a directory.
    bool RemovePath(const std::string& path);
    // Copies source over target, whose directory must exist. With onlyIfNewer
    // and an existing target, copies only a source modified later (else
    // false). The target is replaced only by a complete copy: a failed read or
    // write gives false and leaves it as it was.
    bool Copy(const std::string& source, const std::string& target, bool onlyIfNewer);
    // Seconds since 1970 of the file's last change; -1 when no file is there.
    int64_t GetModificationTime(const std::string& path);
    // The file's size in bytes; 0 when no file is there.
    int64_t GetSize(const std::string& path);
    // Free bytes available to this user on the file system holding path
    // (which must exist); bytes is 0 on failure.
    bool GetFreeDiskSpace(const std::string& path, uint64_t& bytes);
    // Total bytes of the file system holding path (which must exist).
    bool GetDiskSize(const std::string& path, uint64_t& bytes);
    // Rewrites a text file with CR LF (or LF) line ends. The file is replaced
    // only by a complete conversion; false, the file untouched, when it is
    // missing, the disk lacks room or a read or write fails. ConvertToLf keeps
    // a lone CR.
    bool ConvertToCrLf(const std::string& path);
    bool ConvertToLf(const std::string& path);

    // For a series such as log01.txt, log02.txt: turns "dir/log.txt" into the
    // next free name "dir/logNN.txt" with at least digits digits (0 means 2),
    // starting at firstNumber. False, path unchanged, when the numbers run out
    // or the name would grow longer than a file system takes (255 bytes).
    bool MakeNumberedFileName(std::string& path, int digits, int firstNumber);
    // For a series prefix + number + suffix such as run001_result.xml: the
    // name after the highest number found (at least firstNumber) that is free;
    // the number goes to *number when given. False when the numbers run out or
    // the name would be longer than 255 bytes.
    bool MakeNumberedFileNameWithSuffix(const std::string& prefixPath, const std::string& suffixName,
                                        std::string& output, int digits, int* number, int firstNumber);

    // One directory entry as a search lists it.
    struct Entry {
        std::string name;
        bool isDirectory = false;  // also through a symbolic link
        bool isLink = false;
        int64_t modificationTime = 0;
    };

private:
    bool ResolveFull(const std::string& path, std::string& full) const;
    bool ConvertLineEnds(const std::string& path, bool toCrLf);
    bool GetFileSystemBytes(const std::string& path, bool availableOnly, uint64_t& bytes);

    std::string m_workingDirectory;
    std::vector<Entry> m_found;  // the open search's matches, name order
    size_t m_findIndex = 0;
    Entry m_current;
};

// The path of the running program (from /proc/self/exe); empty when unknown.
std::string ReadProgramPath();

// The path up to and including its last separator, with "/" separators;
// false, directory untouched, when the path has no separator.
bool GetDirectoryPart(const std::string& path, std::string& directory);

// Resolves the relative paths of settings files ("./x", "../settings/x.xml",
// also with "\") against baseDirectory, or against the program's directory
// when that is empty; a name behind the leading parts that starts with dots
// ("../..data/x", "./.x") lies in the folder they reached. Every other path
// comes back with "/" separators only.
std::string MakeAbsolutePath(const std::string& path, const std::string& baseDirectory = "");
