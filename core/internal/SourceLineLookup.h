#pragma once
// The source file and line of a code address, read from the line tables of
// an ELF file's debug information (DWARF versions 2 to 5), for crash reports.
//
// Async-signal-safe: it reads the file with pread into static buffers and
// allocates nothing, so one lookup runs at a time (the crash report lock).
// Every count and offset read from the file is checked against the section.

#include <cstddef>
#include <cstdint>

// For the file open at fd (a 64-bit ELF file) and an address as the file's own
// virtual address: the source file (with its directory when the table gives
// one) into file, cut to fileSize - 1 characters, the line and the address
// where that line's code begins. False when the file has no line tables or
// none covers the address.
bool FindSourceLine(int fd, uint64_t virtualAddress, char* file, size_t fileSize, uint32_t& line,
                    uint64_t& lineAddress);
