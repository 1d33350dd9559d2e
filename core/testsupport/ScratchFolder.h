#pragma once

// File-test helpers of core: the temporary folder with a listing of its names, and
// a limit on the size of files written, which makes a write fail midway.

#include <csignal>
#include <string>
#include <sys/resource.h>

#include "core/testsupport/TempFolder.h"

class ScratchFolder : public TempFolder {
public:
    // The names in the folder, sorted, joined by ";".
    std::string ListNames() const;
};

// While it lives, writing beyond maxBytes into any file fails with EFBIG
// instead of raising SIGXFSZ. Whole in this header, so that any test binary
// can use it without core's test sources.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t maxBytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = m_old;
        limit.rlim_cur = maxBytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit m_old {};
    void (*m_oldHandler)(int) = nullptr;
};
