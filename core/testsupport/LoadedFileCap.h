#pragma once

// While it lives, the loaders' size cap of one kind of file is the given one; the old cap comes
// back when it goes. Header-only, for the tests of every library that loads
// files.

#include <cstdint>

#include "core/RegularFile.h"

class LoadedFileCap {
public:
    explicit LoadedFileCap(uint64_t bytes, LoadedFileKind kind = LoadedFileKind::kDocument)
        : m_kind(kind), m_old(GetMaxLoadedFileBytes(kind))
    {
        SetMaxLoadedFileBytes(bytes, kind);
    }
    ~LoadedFileCap() { SetMaxLoadedFileBytes(m_old, m_kind); }
    LoadedFileCap(const LoadedFileCap&) = delete;
    LoadedFileCap& operator=(const LoadedFileCap&) = delete;

private:
    LoadedFileKind m_kind;
    uint64_t m_old;
};
