#pragma once

// What a user or a peer can name in place of a file, for the tests of readers
// that must refuse it without waiting and without filling the memory: a FIFO
// (opening it waits for a writer, reading it for data), a symbolic link to
// /dev/zero (it never ends) and a sparse file of 100 GiB (made by ftruncate,
// it takes no disk). Header-only, for the tests of every library that reads
// files.
//
//   TempFolder folder;
//   for (const UnreadableFile& file : MakeUnreadableFiles(folder.Path())) {
//       SCOPED_TRACE(file.name);
//       EXPECT_FALSE(CallReleasingFifo(folder / "fifo", [&] { return Load(file.path); }));
//   }

#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <future>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/UniqueFd.h"

struct UnreadableFile {
    const char* name;
    std::string path;
};

inline constexpr uint64_t kHugeFileBytes = uint64_t{100} << 30;

// Makes "fifo", "zero" (the link) and "huge" in the folder; throws when one
// cannot be made, so that a test never goes on without its file.
inline std::vector<UnreadableFile> MakeUnreadableFiles(const std::string& folder)
{
    const std::string fifo = folder + "/fifo";
    const std::string zero = folder + "/zero";
    const std::string huge = folder + "/huge";
    if (::mkfifo(fifo.c_str(), 0600) != 0) throw std::runtime_error("cannot make " + fifo);
    if (::symlink("/dev/zero", zero.c_str()) != 0) throw std::runtime_error("cannot make " + zero);
    const UniqueFd file(::open(huge.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!file || ::ftruncate(file.Get(), static_cast<off_t>(kHugeFileBytes)) != 0) {
        throw std::runtime_error("cannot make " + huge);
    }
    return {{"Fifo", fifo}, {"LinkToDevZero", zero}, {"SparseHugeFile", huge}};
}

// Runs call on a thread of its own and gives its result. A reader that still
// waits on the FIFO after a generous deadline is reported as a failure and let
// go: a writer opens and closes the FIFO, which ends a waiting open and gives
// a waiting read the end of the data.
template <class Call>
auto CallReleasingFifo(const std::string& fifo, Call call) -> decltype(call())
{
    auto running = std::async(std::launch::async, std::move(call));
    if (running.wait_for(std::chrono::seconds(30)) == std::future_status::timeout) {
        ADD_FAILURE() << "the reader waited on the FIFO " << fifo;
        do {
            // Fails (ENXIO) until the reader has the FIFO open.
            const UniqueFd writer(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        } while (running.wait_for(std::chrono::milliseconds(100)) == std::future_status::timeout);
    }
    return running.get();
}
