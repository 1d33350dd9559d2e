/*
 * Finds the source file and line of a code address by reading the DWARF line tables (versions 2 to
 * 5) of a 64-bit ELF file. FindSourceLine locates the debug sections, runs the line program of
 * each unit in turn and keeps the best matching row; only then does it go back to that row's unit
 * to build the file name. Everything is read with pread through a cursor over small static
 * windows, without heap memory. Those static buffers are shared by all calls, so only one call may
 * run at a time.
 */
#include "core/internal/SourceLineLookup.h"

#include <cstring>
#include <elf.h>
#include <unistd.h>

namespace {

constexpr size_t kWindowBytes = 4096;
// Limits the two format arrays in ReadVersion5Entry; a table with more columns per entry is
// rejected.
constexpr size_t kMaxEntryFormats = 8;

uint8_t g_lineWindow[kWindowBytes];
// Separate from the line window, so that fetching a string in the middle of a table does not
// overwrite the bytes the line cursor is still reading.
uint8_t g_stringWindow[kWindowBytes];
char g_directory[512];

// Reads one section of the file through a window of static memory. A read
// beyond the section's end marks the cursor failed and yields zeros.
class SectionCursor {
public:
    // A NOBITS section occupies no bytes in the file whatever size it states, so it counts as
    // empty. The window must not be shared with another cursor still in use.
    SectionCursor(int fd, const Elf64_Shdr& section, uint8_t* window)
        : m_fd(fd)
        , m_fileOffset(section.sh_offset)
        , m_size(section.sh_type == SHT_NOBITS ? 0 : section.sh_size)
        , m_window(window)
    {
    }

    uint64_t Position() const { return m_position; }
    bool Failed() const { return m_failed; }
    bool AtEnd() const { return m_failed || m_position >= m_size; }

    // The end itself is a valid position, which lets the unit loop stop there without a failure.
    // The window is kept, so a short jump back costs no new read.
    void Seek(uint64_t position)
    {
        if (position > m_size) m_failed = true;
        m_position = position;
    }

    void Skip(uint64_t bytes)
    {
        // Comparing with the bytes that remain, not with a sum, keeps a huge count from wrapping
        // round and passing the check.
        if (bytes > m_size - m_position) m_failed = true;
        m_position += bytes;
    }

    uint8_t U8()
    {
        if (m_failed || m_position >= m_size) {
            m_failed = true;
            return 0;
        }
        // The window length starts at 0, so the first call fills it. After a Seek the refill
        // starts at the new position, wherever that lies.
        if (m_position < m_windowStart || m_position >= m_windowStart + m_windowLength) {
            const uint64_t want = m_size - m_position < kWindowBytes ? m_size - m_position : kWindowBytes;
            // A short read is accepted: the window just holds fewer bytes, and the next miss reads
            // on from there.
            const ssize_t got = ::pread(m_fd, m_window, want, static_cast<off_t>(m_fileOffset + m_position));
            if (got <= 0) {
                m_failed = true;
                return 0;
            }
            m_windowStart = m_position;
            m_windowLength = static_cast<uint64_t>(got);
        }
        return m_window[m_position++ - m_windowStart];
    }

    // A little-endian number of 1 to 8 bytes; longer ones are skipped.
    uint64_t Fixed(uint64_t bytes)
    {
        uint64_t value = 0;
        for (uint64_t i = 0; i < bytes; ++i) {
            const uint64_t byte = U8();
            if (i < 8) value |= byte << (8 * i);
        }
        return value;
    }

    // Seven bits per byte, lowest first, and the top bit says that more follow: 0x80 0x01 gives 0
    // + (1 << 7) = 128. Bits beyond 64 are dropped but their bytes are still consumed, which keeps
    // the cursor in step.
    uint64_t Uleb()
    {
        uint64_t value = 0;
        for (unsigned shift = 0; !m_failed; shift += 7) {
            const uint8_t byte = U8();
            if (shift < 64) value |= static_cast<uint64_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) break;
        }
        return value;
    }

    int64_t Sleb()
    {
        uint64_t value = 0;
        unsigned shift = 0;
        uint8_t byte = 0;
        do {
            byte = U8();
            if (shift < 64) value |= static_cast<uint64_t>(byte & 0x7F) << shift;
            shift += 7;
        } while ((byte & 0x80) != 0 && !m_failed);
        // Bit 0x40 of the last byte is the sign and is spread over the bits above. The single byte
        // 0x7F gives 127 with shift 7, and filling from bit 7 upwards makes it -1.
        if (shift < 64 && (byte & 0x40) != 0) value |= ~uint64_t{0} << shift;
        return static_cast<int64_t>(value);
    }

    // Copies a zero-terminated string into out (cut to fit) and moves behind it.
    void String(char* out, size_t outSize)
    {
        size_t length = 0;
        for (;;) {
            const char c = static_cast<char>(U8());
            if (c == '\0' || m_failed) break;
            // One byte stays reserved for the terminator. Characters that do not fit, or all of
            // them when out is null, are read and dropped, so the cursor still ends behind the
            // string.
            if (out != nullptr && length + 1 < outSize) out[length++] = c;
        }
        if (out != nullptr && outSize > 0) out[length] = '\0';
    }

private:
    int m_fd;
    uint64_t m_fileOffset;
    uint64_t m_size;
    uint8_t* m_window;
    // Counted from the start of the section, like m_windowStart; m_fileOffset is added only for
    // pread.
    uint64_t m_position = 0;
    uint64_t m_windowStart = 0;
    uint64_t m_windowLength = 0;
    // Nothing clears this flag. Callers can read a run of fields and check once at the end, but a
    // failed cursor has to be replaced by a new one.
    bool m_failed = false;
};

bool ReadSectionHeader(int fd, const Elf64_Ehdr& header, unsigned index, Elf64_Shdr& section)
{
    if (index >= header.e_shnum) return false;
    const off_t at = static_cast<off_t>(header.e_shoff + uint64_t{index} * sizeof section);
    return ::pread(fd, &section, sizeof section, at) == static_cast<ssize_t>(sizeof section);
}

bool FindSection(int fd, const Elf64_Ehdr& header, const char* name, Elf64_Shdr& found)
{
    Elf64_Shdr names {};
    if (!ReadSectionHeader(fd, header, header.e_shstrndx, names)) return false;
    // The terminator is compared too; without it, looking for ".debug_line" would also accept
    // ".debug_line_str".
    const size_t length = std::strlen(name) + 1;
    char text[32];
    if (length > sizeof text) return false;
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section {};
        // An unreadable header or a name outside the name table only rules out this one section;
        // the search goes on.
        if (!ReadSectionHeader(fd, header, i, section) || section.sh_name >= names.sh_size) continue;
        const off_t at = static_cast<off_t>(names.sh_offset + section.sh_name);
        if (::pread(fd, text, length, at) == static_cast<ssize_t>(length) && std::memcmp(text, name, length) == 0) {
            found = section;
            return true;
        }
    }
    return false;
}

struct Sections {
    int fd = -1;
    Elf64_Shdr line {};
    Elf64_Shdr lineStrings {};
    Elf64_Shdr strings {};
    bool haveLineStrings = false;
    bool haveStrings = false;
};

// The part of a unit's header that is needed to run its line program and to find its name tables.
// Positions are relative to the line section.
struct UnitHeader {
    uint64_t start = 0;
    uint64_t end = 0;
    uint64_t programStart = 0;
    uint64_t tablesStart = 0;
    uint16_t version = 0;
    // Width of offsets inside the unit: 4 bytes, or 8 in the 64-bit format.
    uint8_t offsetSize = 4;
    uint8_t minInstructionLength = 1;
    int8_t lineBase = 0;
    uint8_t lineRange = 0;
    uint8_t opcodeBase = 1;
    // Operand count of each standard opcode, indexed by opcode; entry 0 is not used.
    uint8_t opcodeLengths[256] = {};
};

bool ReadUnitHeader(SectionCursor& cursor, uint64_t start, UnitHeader& unit)
{
    cursor.Seek(start);
    unit.start = start;
    uint64_t length = cursor.Fixed(4);
    unit.offsetSize = 4;
    // This length value announces the 64-bit format, with the real length in the next 8 bytes.
    if (length == 0xFFFFFFFF) {
        length = cursor.Fixed(8);
        unit.offsetSize = 8;
    }
    if (cursor.Failed() || length > UINT64_MAX - cursor.Position()) return false;
    // Set before the other checks, so that the caller can step over a unit that is rejected below.
    // A length of 50 read at position 0 leaves the cursor at 4 and gives end 54.
    unit.end = cursor.Position() + length;
    unit.version = static_cast<uint16_t>(cursor.Fixed(2));
    if (unit.version >= 5) cursor.Skip(2);  // address size, segment selector size
    const uint64_t headerLength = cursor.Fixed(unit.offsetSize);
    // The header length counts from behind its own field, so this must be taken before the next
    // byte is read.
    unit.programStart = cursor.Position() + headerLength;
    unit.minInstructionLength = cursor.U8();
    if (unit.version >= 4) cursor.U8();  // operations per instruction
    cursor.U8();                         // default is_stmt
    unit.lineBase = static_cast<int8_t>(cursor.U8());
    unit.lineRange = cursor.U8();
    unit.opcodeBase = cursor.U8();
    // An opcodeBase of 13 means that 12 lengths follow, for opcodes 1 to 12.
    for (unsigned op = 1; op < unit.opcodeBase; ++op) unit.opcodeLengths[op] = cursor.U8();
    unit.tablesStart = cursor.Position();
    // ScanUnit divides by lineRange, so a zero must not get through here.
    return !cursor.Failed() && unit.version >= 2 && unit.version <= 5 && unit.lineRange != 0
           && unit.opcodeBase != 0 && unit.programStart <= unit.end;
}

// One value of a version 5 directory or file entry: a text for a path, a
// number for a directory index, anything else skipped.
bool ReadFormValue(SectionCursor& cursor, const Sections& sections, const UnitHeader& unit, uint64_t form,
                   char* text, size_t textSize, uint64_t& number)
{
    switch (form) {
    case 0x08:  // string
        cursor.String(text, textSize);
        return true;
    case 0x1f:  // line_strp
    case 0x0e: {  // strp
        const uint64_t offset = cursor.Fixed(unit.offsetSize);
        const bool lineStrings = form == 0x1f;
        // The offset has been consumed by now, so an unwanted string costs no read in the string
        // section.
        if (text == nullptr) return true;
        if (lineStrings ? !sections.haveLineStrings : !sections.haveStrings) return false;
        SectionCursor strings(sections.fd, lineStrings ? sections.lineStrings : sections.strings, g_stringWindow);
        strings.Seek(offset);
        strings.String(text, textSize);
        return !strings.Failed();
    }
    case 0x0f: number = cursor.Uleb(); return true;      // udata
    case 0x0b: number = cursor.Fixed(1); return true;    // data1
    case 0x05: number = cursor.Fixed(2); return true;    // data2
    case 0x06: number = cursor.Fixed(4); return true;    // data4
    case 0x07: number = cursor.Fixed(8); return true;    // data8
    case 0x1e: cursor.Skip(16); return true;             // data16 (MD5)
    case 0x09: cursor.Skip(cursor.Uleb()); return true;  // block
    // The size of an unknown form is unknown too, so there is no way to step to the next value.
    default: return false;
    }
}

// Entry `wanted` of a version 5 directory or file table starting at the
// cursor; its path into text and its directory index into directory. The
// cursor ends behind the table.
bool ReadVersion5Entry(SectionCursor& cursor, const Sections& sections, const UnitHeader& unit, uint64_t wanted,
                       char* text, size_t textSize, uint64_t& directory)
{
    uint64_t contents[kMaxEntryFormats];
    uint64_t forms[kMaxEntryFormats];
    const uint8_t formatCount = cursor.U8();
    if (formatCount == 0 || formatCount > kMaxEntryFormats) return false;
    for (uint8_t i = 0; i < formatCount; ++i) {
        contents[i] = cursor.Uleb();
        forms[i] = cursor.Uleb();
    }
    const uint64_t count = cursor.Uleb();
    bool found = false;
    // The loop runs on after the wanted entry, because the file table begins right behind the
    // directory table and is reached only by reading all of this one.
    for (uint64_t entry = 0; entry < count && !cursor.Failed(); ++entry) {
        for (uint8_t i = 0; i < formatCount; ++i) {
            const bool isWanted = entry == wanted;
            const bool isPath = contents[i] == 1;
            uint64_t number = 0;
            if (!ReadFormValue(cursor, sections, unit, forms[i], isWanted && isPath ? text : nullptr,
                               isWanted && isPath ? textSize : 0, number)) {
                return false;
            }
            // Content type 1 is the path and 2 the directory index. Without an index column,
            // directory keeps the value the caller gave it.
            if (isWanted && contents[i] == 2) directory = number;
            if (isWanted && isPath) found = true;
        }
    }
    return found && !cursor.Failed();
}

// The name of file `index` of the unit, with its directory when there is one.
bool ResolveFileName(SectionCursor& cursor, const Sections& sections, const UnitHeader& unit, uint64_t index,
                     char* file, size_t fileSize)
{
    cursor.Seek(unit.tablesStart);
    g_directory[0] = '\0';
    uint64_t directory = 0;
    if (unit.version >= 5) {
        const uint64_t directoriesStart = cursor.Position();
        // No entry can have the number UINT64_MAX, so the first pass below finds nothing and
        // returns false by design. That is why its result counts only together with a failed
        // cursor.
        uint64_t unused = 0;
        // Skip the directories first, read the file, then come back for its directory.
        if (!ReadVersion5Entry(cursor, sections, unit, UINT64_MAX, nullptr, 0, unused) && cursor.Failed()) return false;
        if (!ReadVersion5Entry(cursor, sections, unit, index, file, fileSize, directory)) return false;
        cursor.Seek(directoriesStart);
        // A missing directory is not fatal: the file name is then returned without one.
        if (!ReadVersion5Entry(cursor, sections, unit, directory, g_directory, sizeof g_directory, unused)) {
            g_directory[0] = '\0';
        }
    } else {
        // Versions 2 to 4: directories and files as zero-terminated lists;
        // files count from 1, directories from 1 (0 is the compilation's own).
        uint64_t directoryCount = 0;
        for (;;) {
            // Two bytes are enough to tell an empty string, which ends the list, from a directory
            // name; String moves past the whole text anyway.
            char first[2];
            cursor.String(first, sizeof first);
            if (first[0] == '\0' || cursor.Failed()) break;
            ++directoryCount;
        }
        bool found = false;
        // Each entry is a name followed by three numbers, the first being its directory. Counting
        // starts at 1, so index 0 is never found.
        for (uint64_t number = 1; !found && !cursor.Failed(); ++number) {
            cursor.String(file, fileSize);
            if (file[0] == '\0') break;
            directory = cursor.Uleb();
            cursor.Uleb();
            cursor.Uleb();
            found = number == index;
        }
        if (!found || cursor.Failed()) return false;
        if (directory >= 1 && directory <= directoryCount) {
            cursor.Seek(unit.tablesStart);
            // Each call overwrites the one before, so the last string read is the wanted one:
            // directory 2 takes two reads.
            for (uint64_t number = 1; number <= directory; ++number) cursor.String(g_directory, sizeof g_directory);
        }
    }
    if (file[0] != '/' && g_directory[0] != '\0') {
        // directory + "/" + name, cut to fit.
        const size_t directoryLength = std::strlen(g_directory);
        const size_t nameLength = std::strlen(file);
        if (directoryLength + 1 < fileSize) {
            // The 2 stands for the slash and the terminator. With "/src", "main.cpp" and a
            // fileSize of 10, keep is 10 - 4 - 2 = 4 and the result is "/src/main".
            const size_t keep = nameLength < fileSize - directoryLength - 2 ? nameLength : fileSize - directoryLength - 2;
            // The name moves within its own buffer and may overlap itself, hence memmove. It must
            // move before the directory is copied over its old place. If the directory does not
            // fit, the name stays alone.
            std::memmove(file + directoryLength + 1, file, keep);
            file[directoryLength + 1 + keep] = '\0';
            std::memcpy(file, g_directory, directoryLength);
            file[directoryLength] = '/';
        }
    }
    return file[0] != '\0';
}

struct Match {
    bool found = false;
    // Lets FindSourceLine read this unit's header again after later units have replaced it.
    uint64_t unitStart = 0;
    uint64_t address = 0;
    uint64_t file = 0;
    uint32_t line = 0;
};

// Runs the line program of one unit and keeps the row whose code holds target.
void ScanUnit(SectionCursor& cursor, const UnitHeader& unit, uint64_t target, Match& best)
{
    // The initial values are those with which each sequence of rows starts.
    struct Row {
        uint64_t address = 0;
        uint64_t file = 1;
        int64_t line = 1;
    };
    Row state;
    Row previous;
    bool havePrevious = false;
    const auto emit = [&](bool endSequence) {
        if (havePrevious && previous.address <= target && target < state.address
            && (!best.found || previous.address >= best.address)) {
            best = Match {true, unit.start, previous.address, previous.file,
                          static_cast<uint32_t>(previous.line < 0 ? 0 : previous.line)};
        }
        // The row that ends a sequence only closes the range before it. Forgetting it keeps the
        // gap up to the next sequence from being matched.
        havePrevious = !endSequence;
        previous = state;
        if (endSequence) state = Row {};
    };
    cursor.Seek(unit.programStart);
    while (!cursor.Failed() && cursor.Position() < unit.end) {
        const uint8_t op = cursor.U8();
        if (op >= unit.opcodeBase) {
            // One byte moves both address and line. With opcodeBase 13, lineBase -5 and lineRange
            // 14, op 75 gives adjusted 62: the address grows by 62 / 14 = 4 instruction units and
            // the line by -5 + 62 % 14 = 1.
            const uint8_t adjusted = static_cast<uint8_t>(op - unit.opcodeBase);
            state.address += static_cast<uint64_t>(adjusted / unit.lineRange) * unit.minInstructionLength;
            state.line += unit.lineBase + adjusted % unit.lineRange;
            emit(false);
            continue;
        }
        switch (op) {
        case 0: {  // extended
            const uint64_t length = cursor.Uleb();
            if (length == 0) break;
            const uint64_t end = cursor.Position() + length;
            const uint8_t sub = cursor.U8();
            if (sub == 1) emit(true);
            else if (sub == 2 && length - 1 <= 8) state.address = cursor.Fixed(length - 1);
            // Moves to the stated end whatever was read, which also skips extended opcodes not
            // handled here.
            cursor.Seek(end);
            break;
        }
        case 1: emit(false); break;
        case 2: state.address += cursor.Uleb() * unit.minInstructionLength; break;
        case 3: state.line += cursor.Sleb(); break;
        case 4: state.file = cursor.Uleb(); break;
        // The address step that special opcode 255 would make, with no line change and no row:
        // (255 - 13) / 14 = 17 units for the values above.
        case 8: state.address += static_cast<uint64_t>((255u - unit.opcodeBase) / unit.lineRange) * unit.minInstructionLength; break;
        // A plain 2-byte step, the one advance that is not multiplied by minInstructionLength.
        case 9: state.address += cursor.Fixed(2); break;
        default:
            // Other standard opcodes are passed over by their operand count from the header, so
            // the program stays in step.
            for (uint8_t i = 0; i < unit.opcodeLengths[op]; ++i) cursor.Uleb();
            break;
        }
    }
}

}  // namespace

bool FindSourceLine(int fd, uint64_t virtualAddress, char* file, size_t fileSize, uint32_t& line,
                    uint64_t& lineAddress)
{
    // The descriptor stays open and, as pread is used, keeps its file position. line and
    // lineAddress are written only on success.
    if (file == nullptr || fileSize == 0) return false;
    file[0] = '\0';
    Elf64_Ehdr header {};
    if (::pread(fd, &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)
        || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64
        || header.e_shentsize != sizeof(Elf64_Shdr)) {
        return false;
    }
    Sections sections;
    sections.fd = fd;
    if (!FindSection(fd, header, ".debug_line", sections.line)) return false;
    // Both string sections are optional; a missing one matters only when a name refers to it.
    sections.haveLineStrings = FindSection(fd, header, ".debug_line_str", sections.lineStrings);
    sections.haveStrings = FindSection(fd, header, ".debug_str", sections.strings);

    SectionCursor cursor(fd, sections.line, g_lineWindow);
    Match best;
    static UnitHeader unit;
    // Every unit is scanned, as a later one may hold a closer row. A cursor that fails ends the
    // loop, but a match found before that is still used.
    for (uint64_t start = 0; !cursor.Failed();) {
        cursor.Seek(start);
        if (cursor.AtEnd()) break;
        if (!ReadUnitHeader(cursor, start, unit)) {
            // A unit with a known end, such as one of an unsupported version, is skipped. If no
            // new end was set, unit.end is still at or before start, and going on would loop
            // forever.
            if (unit.end <= start || cursor.Failed()) break;
            start = unit.end;
            continue;
        }
        ScanUnit(cursor, unit, virtualAddress, best);
        start = unit.end;
    }
    if (!best.found) return false;
    // A new cursor, because the first may have failed in a later unit. It can take over the line
    // window since the first is no longer read.
    SectionCursor again(fd, sections.line, g_lineWindow);
    if (!ReadUnitHeader(again, best.unitStart, unit)
        || !ResolveFileName(again, sections, unit, best.file, file, fileSize)) {
        return false;
    }
    line = best.line;
    lineAddress = best.address;
    return true;
}
