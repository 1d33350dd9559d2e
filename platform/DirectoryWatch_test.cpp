/*
 * Runs DirectoryWatch against real files in a fresh folder: which changes count, that a call
 * empties the queue, and which arguments Start refuses. Events are already queued when a write or
 * rename returns, so no test has to sleep.
 */
#include "platform/DirectoryWatch.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace {

// A fresh folder made by mkdtemp, removed with everything in it.
class WatchTempFolder {
public:
    WatchTempFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/vorn-watch-XXXXXX";
        // mkdtemp writes the final name into the pattern itself. On failure m_path stays empty,
        // which the tests assert against and the destructor skips.
        if (::mkdtemp(pattern.data()) != nullptr) m_path = pattern;
    }
    ~WatchTempFolder()
    {
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

void WriteText(const std::string& path, const std::string& text)
{
    // The temporary stream closes at the end of this statement, so the file is written and closed
    // before the caller takes events.
    std::ofstream(path, std::ios::binary) << text;
}

TEST(DirectoryWatch, CountsOnlyTheWatchedFileOfTheFolder)
{
    WatchTempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    std::filesystem::create_directory(folder.Path() + "/sub");
    DirectoryWatch watch;
    // Watched with a capital C while the files below are written in lower case, so each match also
    // tests the case folding.
    ASSERT_EQ(watch.Start(folder.Path(), "Camera1.dat"), 0);
    EXPECT_EQ(watch.TakeEvents(), 0u);

    WriteText(folder.Path() + "/other.dat", "x");
    WriteText(folder.Path() + "/sub/camera1.dat", "x");
    EXPECT_EQ(watch.TakeEvents(), 0u);

    WriteText(folder.Path() + "/camera1.dat", "x");  // created and written
    EXPECT_GT(watch.TakeEvents(), 0u);
    EXPECT_EQ(watch.TakeEvents(), 0u);

    // Events about "staged" itself are filtered out by name; what counts is the move onto the
    // watched name.
    WriteText(folder.Path() + "/staged", "y");
    std::filesystem::rename(folder.Path() + "/staged", folder.Path() + "/camera1.dat");
    EXPECT_GT(watch.TakeEvents(), 0u);

    watch.Stop();
    WriteText(folder.Path() + "/camera1.dat", "z");
    EXPECT_EQ(watch.TakeEvents(), 0u);
}

TEST(DirectoryWatch, RefusesBadNamesAndMissingFolders)
{
    WatchTempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    DirectoryWatch watch;
    EXPECT_EQ(watch.Start(folder.Path(), "a/b.dat"), EINVAL);
    EXPECT_EQ(watch.Start(folder.Path(), std::string("a\0b", 3)), EINVAL);
    EXPECT_EQ(watch.Start(folder.Path(), ""), EINVAL);
    // The name is acceptable here, so the error comes from inotify_add_watch and not from the
    // argument check.
    EXPECT_EQ(watch.Start(folder.Path() + "/missing", "a.dat"), ENOENT);
    EXPECT_FALSE(watch.IsWatching());
}

}  // namespace
