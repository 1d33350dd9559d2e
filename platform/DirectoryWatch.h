#pragma once
// Watches one folder (not its subfolders) for one file: being created, moved
// in or written. No thread of its own: the owner takes what the system has
// queued with TakeEvents, which never waits, as often as it likes; events
// wait in the system's queue until then. The file name is compared without
// regard to ASCII case, as Windows folder filters do.
// One thread at a time. Results are errno values (0 for success).
//
//   DirectoryWatch watch;
//   if (int error = watch.Start("/opt/vorn/data/dynRef", "camera1.dat")) ...
//   if (watch.TakeEvents() > 0) ...    // the file was added or rewritten

#include <cstddef>
#include <string>

class DirectoryWatch {
public:
    DirectoryWatch() = default;
    ~DirectoryWatch();
    DirectoryWatch(const DirectoryWatch&) = delete;
    DirectoryWatch& operator=(const DirectoryWatch&) = delete;

    // Ends any earlier watch, then watches the folder for the file name.
    // EINVAL for a name with "/" or an embedded zero byte, or a folder with a
    // zero byte; else what the system says (ENOENT: no such folder).
    [[nodiscard]] int Start(const std::string& folder, const std::string& fileName);
    void Stop();
    bool IsWatching() const { return m_fd >= 0; }
    const std::string& Folder() const { return m_folder; }

    // The number of events about the file since the last call (an overflow
    // of the system's queue counts as one); 0 while nothing is watched.
    size_t TakeEvents();

private:
    int m_fd = -1;
    std::string m_folder;
    std::string m_fileName;
};
