#pragma once

// While it lives, the loaders' size cap is the given one; the old cap comes
// back when it goes. Header-only, for the tests of every library that loads
// files.

#include <cstdint>

#include "core/RegularFile.h"

class LoadedFileCap {
public:
    explicit LoadedFileCap(uint64_t bytes) : m_old(GetMaxLoadedFileBytes()) { SetMaxLoadedFileBytes(bytes); }
    ~LoadedFileCap() { SetMaxLoadedFileBytes(m_old); }
    LoadedFileCap(const LoadedFileCap&) = delete;
    LoadedFileCap& operator=(const LoadedFileCap&) = delete;

private:
    uint64_t m_old;
};
