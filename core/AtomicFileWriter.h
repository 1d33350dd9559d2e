#pragma once

// Writing a whole file so that readers and later runs see either the old file or
// the complete new one, never a half-written one: the bytes go to a temporary
// file in the same folder, which is flushed to disk and renamed over the old file
// only after every write succeeded. Settings, probe files, results and converted
// text files go through here.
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

class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    // Removes the temporary file unless Commit succeeded.
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Creates the temporary file beside path. The new file will carry the old
    // file's permission bits, or those a newly created file would get.
    int Open(const std::string& path);
    // Appends bytes to the temporary file; a short or failed write is an error.
    int Write(const void* data, size_t size);
    // Flushes, closes and renames the temporary file over the target.
    int Commit();
    // Removes the temporary file; the target stays as it was.
    void Discard();

private:
    std::string m_targetPath;
    std::string m_tempPath;
    int m_fd = -1;
};

// Replaces the file at path by bytes; on failure the old file stays intact.
// Returns 0 or an errno value.
int WriteFileAtomically(const std::string& path, std::string_view bytes);

// True when path names an existing regular file (symbolic links followed).
bool RegularFileExists(const std::string& path);
