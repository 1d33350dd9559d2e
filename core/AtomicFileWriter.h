#pragma once

// Writing a whole file so that readers and later runs see either the old file or
// the complete new one, never a half-written one: the bytes go to a temporary
// file in the same folder, which is flushed to disk and renamed over the old file
// only after every write succeeded. Settings, probe files, results and converted
// text files go through here.
//
// The temporary file has a short name of its own (".vorn-tmp-<pid>-XXXXXX"), so
// any name the file system accepts can be stored, whatever its length. A store
// that was killed midway leaves its temporary file behind; each Open removes
// those of the folder whose writer is gone: the process named in the name no
// longer runs and nobody holds the file's lock. A live writer holds an
// exclusive flock on its temporary file from creation to rename, so its file is
// never taken away, even by a process that cannot see its pid.
//
// Results are errno values (0 for success); callers turn them into their own
// error codes. Any thread may use its own writer.
//
//   AtomicFileWriter writer;
//   if (int err = writer.Open(path)) return err;
//   if (int err = writer.Write(data, size)) return err;   // old file untouched
//   return writer.Commit();                                // renames over it

#include <cstddef>
#include <string>
#include <string_view>

#include "core/UniqueFd.h"

class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    // Removes the temporary file unless Commit succeeded.
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Creates the temporary file beside path, after removing the folder's
    // stale ones. The new file will carry the old file's permission bits, or
    // those a newly created file would get. A symbolic link to a regular file
    // is stored through: its target is replaced and the link stays.
    // ENAMETOOLONG for a name or path longer than the system takes; EINVAL,
    // raised in the thread's error tree, for a path holding a zero byte
    // (ZFILEHANDLER_PATH_ZEROBYTE) and for anything under the name that is no
    // regular file nor a link to one (ZFILEHANDLER_NOTREGULARFILE), which is
    // never replaced.
    [[nodiscard]] int Open(const std::string& path);
    // Appends bytes to the temporary file; a short or failed write is an error.
    [[nodiscard]] int Write(const void* data, size_t size);
    // Flushes the temporary file and renames it over the target.
    [[nodiscard]] int Commit();
    // Removes the temporary file; the target stays as it was.
    void Discard();

    // The temporary files' names begin with this.
    static constexpr std::string_view kTemporaryPrefix = ".vorn-tmp-";

private:
    std::string m_targetPath;
    std::string m_tempPath;
    UniqueFd m_fd;
};

// Replaces the file at path by bytes; on failure the old file stays intact.
// Returns 0 or an errno value.
[[nodiscard]] int WriteFileAtomically(const std::string& path, std::string_view bytes);

// A store that the system refused (a full disk, a folder that cannot be
// written, a name leading through a file); the text names the file and gives
// the system's words for the reason.
constexpr int ZFILEHANDLER_WRITEFILE_FAILED = 1907;

// Raises the failure err that WriteFileAtomically or a writer returned for
// path in the calling thread's error tree and returns the code raised: 1907
// with the path and the system's reason, or, for the writer's own refusals of
// the name that it raised itself, their code (1903, 1904).
[[nodiscard]] int RaiseFileWriteFailure(const std::string& path, int err);

// True when path names an existing regular file (symbolic links followed).
bool RegularFileExists(const std::string& path);
