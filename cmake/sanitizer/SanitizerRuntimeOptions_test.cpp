#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sanitizer/lsan_interface.h>

#include <cstdint>
#include <future>
#include <thread>

namespace {

using BlockOfThisThread = void* (*)();
using HoldInThisThread = void (*)(void*);
using TakeHeldOfThisThread = void* (*)();

template <typename Function>
Function Find(void* module, const char* name)
{
    return reinterpret_cast<Function>(::dlsym(module, name));
}

// The case that killed the leak check at Vorn's end: a thread still running
// whose block of a loaded module's thread-locals starts 16 bytes into a page.
// The check must live through it and still find what only that block points
// to.
TEST(SanitizerRuntimeOptions, TheLeakCheckScansAThreadsBlockThatStartsSixteenBytesIntoAPage)
{
    void* module = ::dlopen(VORN_THREAD_BLOCK_MODULE, RTLD_NOW);
    ASSERT_NE(module, nullptr) << ::dlerror();
    const auto blockOfThisThread = Find<BlockOfThisThread>(module, "ThreadBlockOfThisThread");
    const auto holdInThisThread = Find<HoldInThisThread>(module, "HoldInThisThread");
    const auto takeHeldOfThisThread = Find<TakeHeldOfThisThread>(module, "TakeHeldOfThisThread");
    ASSERT_TRUE(blockOfThisThread != nullptr && holdInThisThread != nullptr && takeHeldOfThisThread != nullptr);

    // Threads come and go until one's block starts there; that one stays.
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::thread kept;
    for (int attempt = 0; attempt < 20000 && !kept.joinable(); ++attempt) {
        std::promise<uintptr_t> block;
        std::future<uintptr_t> blockStart = block.get_future();
        std::thread thread([&] {
            const auto start = reinterpret_cast<uintptr_t>(blockOfThisThread());
            if (start % 4096 != 16) return block.set_value(start);
            holdInThisThread(new int(7));
            block.set_value(start);
            released.wait();
            delete static_cast<int*>(takeHeldOfThisThread());
        });
        if (blockStart.get() % 4096 == 16) {
            kept = std::move(thread);
        } else {
            thread.join();
        }
    }
    ASSERT_TRUE(kept.joinable()) << "no thread's block started 16 bytes into a page";

    // Dies with "LeakSanitizer has encountered a fatal error" where the
    // runtime misreads the block; the held int is no leak.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);

    release.set_value();
    kept.join();
}

}  // namespace
