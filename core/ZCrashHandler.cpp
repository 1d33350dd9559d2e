/*
 * Turns hardware faults into C++ exceptions and appends readable crash reports to a text file. A
 * thread first calls InstallSEHTranslator; on a fault, FaultHandler fills that thread's
 * CrashContext with registers and frames and throws a CSEHException pointing to it, which the
 * catching code can hand to WriteCrashReport. A stack overflow is reported inside the handler and
 * then goes to the previous signal action. The text builders share one static buffer, module
 * record and stack index, so a returned text lasts until the next builder call. Paths and the UTC
 * offset are prepared in advance, because the handler cannot compute them.
 */
#include "core/ZCrashHandler.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <elf.h>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>
#include <unwind.h>

#include "core/UniqueFd.h"
#include "core/ZFileHandler.h"
#include "core/internal/SourceLineLookup.h"

// Everything reached from FaultHandler must stay async-signal-safe: plain
// system calls on static buffers, no allocation, no stdio, no locks that the
// interrupted code could hold.

namespace {

// The comparison is "larger than", so a file of exactly 1000000 bytes is still appended to. The
// size is checked before writing, so one report can carry the file past the limit.
constexpr off_t kRotateAboveBytes = 1000000;
constexpr size_t kTextBytes = 1024;
constexpr size_t kSymbolNameBytes = 489;  // 488 characters and the terminator
// The report of a stack overflow runs wholly on this stack, including unwinding and the symbol and
// line lookups. Larger locals or deeper calls on that path have to fit in here.
constexpr size_t kAltStackBytes = 256 * 1024;
// A signal's position here is also its position in g_previousActions; SignalIndex depends on that.
constexpr int kFaultSignals[] = {SIGSEGV, SIGFPE, SIGILL, SIGBUS};
constexpr const char kSeparator[] =
    "----------------------------------------------------------------------------------------------\n";
static_assert(sizeof kSeparator == 96, "94 minus signs, a line end and the terminator");

// ---- Process-wide state (one report at a time) ----

char g_reportPath[PATH_MAX];
char g_oldReportPath[PATH_MAX];
char g_programName[NAME_MAX + 1];
std::mutex g_pathMutex;       // computing the paths; never taken at a fault
// Set at the end of SetReportPaths. Once it is true, EnsureReportPaths leaves the paths alone, so
// a folder chosen before the translator is installed is kept.
std::atomic<bool> g_pathsReady{false};
// Seconds to add to UTC for local time, for example 3600 one hour east. It keeps its value until
// the next RefreshUtcOffset, even across a change to summer time.
std::atomic<long> g_utcOffsetSeconds{0};
// Kernel thread id of the thread that is writing a report; 0 means free.
std::atomic<pid_t> g_reportOwner{0};

char g_text[kTextBytes];       // the shared text buffer
char g_symbolName[kSymbolNameBytes];
char g_sourceFile[kTextBytes];
// The next frame BuildStackLine will format. There is one for the whole process, so two stack
// listings cannot be stepped through side by side.
size_t g_stackIndex = 0;

struct sigaction g_previousActions[std::size(kFaultSignals)];
std::once_flag g_actionsOnce;

// ---- Per-thread state, constant-initialised so that a fault may touch it ----

constinit thread_local CrashContext t_context{};
constinit thread_local bool t_translatorInstalled = false;
// Above zero while the handler gathers or reports. A second fault in that time goes straight to
// PassOn, which stops the handler from recursing into itself.
constinit thread_local int t_handlerDepth = 0;
// The thread's own stack, from low up to but not including high. Zero means unknown; overflow
// detection then relies on the stack pointer alone and no parameter words are copied.
constinit thread_local uintptr_t t_stackLow = 0;
constinit thread_local uintptr_t t_stackHigh = 0;

// The thread's alternate signal stack, where the handler runs when the stack
// itself has overflowed.
struct AltStack {
    void* memory = nullptr;
    ~AltStack()
    {
        if (memory == nullptr) return;
        stack_t current {};
        // Disables the alternate stack only if it is still this one, since other code may have
        // installed its own meanwhile. This comes before the unmapping, or the kernel could
        // deliver a signal onto memory that is gone.
        if (::sigaltstack(nullptr, &current) == 0 && current.ss_sp == memory) {
            stack_t off {};
            off.ss_flags = SS_DISABLE;
            ::sigaltstack(&off, nullptr);
        }
        ::munmap(memory, kAltStackBytes);
    }
};
thread_local AltStack t_altStack;

// ---- Text building without allocation ----

class TextBuilder {
public:
    // Borrows the buffer and ends it at once, so it reads as an empty string before the first
    // append. The size must be at least 1.
    TextBuilder(char* buffer, size_t size)
        : m_buffer(buffer)
        , m_size(size)
    {
        m_buffer[0] = '\0';
    }

    // Cuts silently at the end of the buffer and keeps it terminated. Null adds nothing, which
    // BuildFaultText needs for a code without a name.
    void Text(const char* text)
    {
        while (text != nullptr && *text != '\0' && m_length + 1 < m_size) m_buffer[m_length++] = *text++;
        m_buffer[m_length] = '\0';
    }

    // Digits come out lowest first and are then reversed. minDigits pads but does not cut: 0x1A
    // with 4 gives 001A, while a 12-digit address with 8 is printed in full.
    void Hex(uint64_t value, int minDigits)
    {
        char digits[17];
        int count = 0;
        do {
            digits[count++] = "0123456789ABCDEF"[value & 0xF];
            value >>= 4;
        } while (value != 0);
        while (count < minDigits && count < 16) digits[count++] = '0';
        char text[17];
        for (int i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
        text[count] = '\0';
        Text(text);
    }

    // The sign does not count as a digit: -7 with minDigits 2 gives -07.
    void Decimal(int64_t value, int minDigits)
    {
        char digits[21];
        int count = 0;
        const bool negative = value < 0;
        // Negating in unsigned arithmetic also covers the smallest int64_t, whose positive
        // counterpart does not fit the signed type.
        uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        while (count < minDigits && count < 20) digits[count++] = '0';
        char text[23];
        int at = 0;
        if (negative) text[at++] = '-';
        for (int i = count - 1; i >= 0; --i) text[at++] = digits[i];
        text[at] = '\0';
        Text(text);
    }

    size_t Length() const { return m_length; }
    // Characters that still fit, with the terminator already set aside.
    size_t Room() const { return m_size - 1 - m_length; }
    const char* Get() const { return m_buffer; }

private:
    char* m_buffer;
    size_t m_size;
    size_t m_length = 0;
};

// Goes on after a short write or an interrupted call and gives up quietly on other errors; a crash
// report has nobody to tell.
void WriteAll(int fd, const char* text)
{
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t written = ::write(fd, text, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text += written;
        left -= static_cast<size_t>(written);
    }
}

const char* BaseName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash == nullptr ? path : slash + 1;
}

// ---- Report lock: spins, never blocks a thread that already holds it ----

class ReportLock {
public:
    // Asks the kernel for the thread id with a plain system call, as this also runs in the
    // handler. A nested lock on the same thread leaves m_taken false, so the outermost one alone
    // frees the owner.
    ReportLock()
    {
        const pid_t self = static_cast<pid_t>(::syscall(SYS_gettid));
        if (g_reportOwner.load() == self) return;  // the same thread, one report inside another
        pid_t expected = 0;
        while (!g_reportOwner.compare_exchange_weak(expected, self)) {
            // A failed exchange stores the current owner in expected. Without the reset the next
            // attempt would match that owner's id and take the lock away from it.
            expected = 0;
            // Sleeps one millisecond between attempts, so waiting threads do not burn the
            // processor while a report is written.
            const struct timespec pause = {0, 1000000};
            ::nanosleep(&pause, nullptr);
        }
        m_taken = true;
    }
    ~ReportLock()
    {
        if (m_taken) g_reportOwner.store(0);
    }
    ReportLock(const ReportLock&) = delete;
    ReportLock& operator=(const ReportLock&) = delete;

private:
    bool m_taken = false;
};

// ---- Time in the C runtime's fixed form, from an offset taken earlier ----

void RefreshUtcOffset()
{
    // Runs outside the fault path, because localtime_r may load time zone data and take the C
    // library's lock. If the conversion fails, the earlier offset stays.
    const time_t now = std::time(nullptr);
    struct tm local {};
    if (::localtime_r(&now, &local) != nullptr) g_utcOffsetSeconds.store(local.tm_gmtoff);
}

// "Wed Jan 02 02:03:55 1980\n" (the day zero-padded, as reports always had it).
void AppendTime(TextBuilder& text)
{
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // The shift to local time is done here by hand, so the steps below can treat the result as if
    // it were UTC.
    const int64_t seconds = static_cast<int64_t>(now.tv_sec) + g_utcOffsetSeconds.load();
    int64_t days = seconds / 86400;
    int64_t secondOfDay = seconds % 86400;
    // C++ division rounds toward zero. For a time before 1970 this moves the remainder into 0 to
    // 86399 and the day one back: -1 second becomes day -1, second 86399.
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    // Adding 11 keeps the sum positive for negative days. Day 0 gives 11 % 7 = 4, Thu; day 3653
    // gives (6 + 11) % 7 = 3, Wed.
    const int weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    // Civil date from the day count (proleptic Gregorian calendar).
    const int64_t shifted = days + 719468;
    // Eras are 400-year blocks of 146097 days, and years are counted from 1 March so that the leap
    // day comes last. For 2 January 1980, day 3653 shifts to 723121: era 4, day of era 138733,
    // year of era 379, day of year 307.
    const int64_t era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
    const int64_t dayOfEra = shifted - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March as 0. Day 307 gives month 10 and day 307 - 306 + 1 = 2.
    const int64_t monthShifted = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * monthShifted + 2) / 5 + 1;
    // Turns March-based months back into 1 to 12: 10 becomes January. January and February belong
    // to the next calendar year, hence the added 1 below: 379 + 1600 + 1 = 1980.
    const int64_t month = monthShifted < 10 ? monthShifted + 3 : monthShifted - 9;
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    text.Text(kDays[weekday]);
    text.Text(" ");
    text.Text(kMonths[month - 1]);
    text.Text(" ");
    text.Decimal(day, 2);
    text.Text(" ");
    text.Decimal(secondOfDay / 3600, 2);
    text.Text(":");
    text.Decimal(secondOfDay / 60 % 60, 2);
    text.Text(":");
    text.Decimal(secondOfDay % 60, 2);
    text.Text(" ");
    text.Decimal(year, 0);
    text.Text("\n");
}

// ---- Modules from /proc/self/maps, symbols from the module's ELF file ----

struct ModuleInfo {
    // Start of the mapping in memory, and the file offset mapped there. Together they turn an
    // address into a file position.
    uintptr_t start = 0;
    uintptr_t offset = 0;
    char path[PATH_MAX] = {};
};
// Static because the path alone takes PATH_MAX bytes, much for a stack in trouble. Each FindModule
// that succeeds overwrites it.
ModuleInfo g_module;
char g_mapsBuffer[8192];

// Reads lower-case digits, the form /proc/self/maps uses, and leaves at on the first other
// character. False when there was no digit.
bool ReadHex(const char*& at, uintptr_t& value)
{
    value = 0;
    const char* begin = at;
    for (;; ++at) {
        const char c = *at;
        if (c >= '0' && c <= '9') value = value * 16 + static_cast<uintptr_t>(c - '0');
        else if (c >= 'a' && c <= 'f') value = value * 16 + static_cast<uintptr_t>(c - 'a' + 10);
        else break;
    }
    return at != begin;
}

void SkipField(const char*& at)
{
    while (*at == ' ') ++at;
    while (*at != ' ' && *at != '\0') ++at;
}

// "start-end perms offset dev inode   path"
bool MatchMapsLine(const char* line, uintptr_t address, ModuleInfo& module)
{
    uintptr_t start = 0;
    uintptr_t end = 0;
    uintptr_t offset = 0;
    const char* at = line;
    if (!ReadHex(at, start) || *at++ != '-' || !ReadHex(at, end)) return false;
    // The end address is exclusive: the byte at end belongs to the next mapping, if any. The
    // module is untouched until the line has matched.
    if (address < start || address >= end) return false;
    SkipField(at);  // perms
    while (*at == ' ') ++at;
    if (!ReadHex(at, offset)) return false;
    SkipField(at);  // dev
    SkipField(at);  // inode
    while (*at == ' ') ++at;
    module.start = start;
    module.offset = offset;
    TextBuilder path(module.path, sizeof module.path);
    path.Text(at);
    return true;
}

// The mapping that holds address; true with an empty or bracketed path for
// memory that belongs to no file.
bool FindModule(uintptr_t address, ModuleInfo& module)
{
    const UniqueFd fd(::open("/proc/self/maps", O_RDONLY | O_CLOEXEC));
    if (!fd) return false;
    size_t filled = 0;
    bool found = false;
    while (!found) {
        // Appends behind the unfinished line kept from the previous read. One byte of the buffer
        // stays unused, so filled stays below its full size.
        const ssize_t got = ::read(fd.Get(), g_mapsBuffer + filled, sizeof g_mapsBuffer - 1 - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        filled += static_cast<size_t>(got);
        char* line = g_mapsBuffer;
        char* end = g_mapsBuffer + filled;
        while (char* newline = static_cast<char*>(std::memchr(line, '\n', static_cast<size_t>(end - line)))) {
            *newline = '\0';
            if (MatchMapsLine(line, address, module)) {
                found = true;
                break;
            }
            line = newline + 1;
        }
        // What follows the last line end is an incomplete line. It moves to the front so that the
        // next read can complete it.
        const size_t rest = static_cast<size_t>(end - line);
        std::memmove(g_mapsBuffer, line, rest);
        filled = rest == sizeof g_mapsBuffer - 1 ? 0 : rest;  // a line too long to hold is dropped
    }
    return found;
}

bool IsFileModule(const ModuleInfo& module)
{
    // Mapped files have absolute paths. Anonymous memory has an empty one, and entries such as
    // [stack] or [vdso] start with a bracket, so neither is opened as an ELF file.
    return module.path[0] == '/';
}

// A short read counts as failure, so callers see a complete structure or none. pread leaves the
// file position alone.
bool ReadAt(int fd, void* data, size_t size, uint64_t offset)
{
    return ::pread(fd, data, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

bool ReadElfHeader(int fd, Elf64_Ehdr& header)
{
    // Besides the magic number and the 64-bit class, the entry sizes must match the structures
    // here, because the lookups below step through the tables by sizeof.
    return ReadAt(fd, &header, sizeof header, 0) && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0
           && header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_shentsize == sizeof(Elf64_Shdr)
           && header.e_phentsize == sizeof(Elf64_Phdr);
}

// The address in memory as the module file's own virtual address.
bool ToVirtualAddress(int fd, const Elf64_Ehdr& header, const ModuleInfo& module, uintptr_t address,
                      uint64_t& virtualAddress)
{
    // Worked through: a mapping at 0x7f0000001000 with offset 0x1000 puts address 0x7f0000001234
    // at file offset 0x1234. A segment with p_offset 0x1000 and p_vaddr 0x2000 then gives virtual
    // address 0x2234.
    const uint64_t fileOffset = address - module.start + module.offset;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment {};
        if (!ReadAt(fd, &segment, sizeof segment, header.e_phoff + i * sizeof segment)) return false;
        // p_filesz and not p_memsz: the zero-filled tail of a segment has no bytes in the file, so
        // no file offset leads there.
        if (segment.p_type == PT_LOAD && fileOffset >= segment.p_offset
            && fileOffset < segment.p_offset + segment.p_filesz) {
            virtualAddress = fileOffset - segment.p_offset + segment.p_vaddr;
            return true;
        }
    }
    return false;
}

// The function symbol of the module's ELF file that holds address; its name
// goes to name, the distance from its start to displacement.
bool FindSymbolInFile(int fd, const ModuleInfo& module, uintptr_t address, char* name, size_t nameSize,
                      uintptr_t& displacement)
{
    Elf64_Ehdr header {};
    uint64_t virtualAddress = 0;
    if (!ReadElfHeader(fd, header) || !ToVirtualAddress(fd, header, module, address, virtualAddress)) return false;
    // The full symbol table when the file still has it, else the dynamic one.
    Elf64_Shdr table {};
    bool haveTable = false;
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section {};
        if (!ReadAt(fd, &section, sizeof section, header.e_shoff + i * sizeof section)) return false;
        // A dynamic table is taken only while nothing better is known, and a full table replaces
        // it whichever of the two comes first.
        if (section.sh_type == SHT_SYMTAB || (section.sh_type == SHT_DYNSYM && !haveTable)) {
            table = section;
            haveTable = true;
        }
    }
    // sh_link is the section index of the table's string section, checked before it is used to
    // compute a file offset.
    if (!haveTable || table.sh_entsize != sizeof(Elf64_Sym) || table.sh_link >= header.e_shnum) return false;
    Elf64_Shdr strings {};
    if (!ReadAt(fd, &strings, sizeof strings, header.e_shoff + table.sh_link * sizeof strings)) return false;

    Elf64_Sym batch[64];
    const uint64_t count = table.sh_size / sizeof(Elf64_Sym);
    bool found = false;
    Elf64_Sym best {};
    // Reads 64 symbols at a time, which keeps stack use small and avoids mapping the file or
    // allocating. The search ends at the first function whose range holds the address.
    for (uint64_t first = 0; first < count && !found; first += std::size(batch)) {
        const uint64_t inBatch = count - first < std::size(batch) ? count - first : std::size(batch);
        if (!ReadAt(fd, batch, inBatch * sizeof(Elf64_Sym), table.sh_offset + first * sizeof(Elf64_Sym))) return false;
        for (uint64_t i = 0; i < inBatch; ++i) {
            const Elf64_Sym& symbol = batch[i];
            // Undefined entries are imports whose code lives in another module, so their values
            // say nothing about this one.
            if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_shndx == SHN_UNDEF) continue;
            // A symbol of size 0 covers no address and therefore cannot match.
            if (virtualAddress >= symbol.st_value && virtualAddress < symbol.st_value + symbol.st_size) {
                best = symbol;
                found = true;
                break;
            }
        }
    }
    if (!found || best.st_name >= strings.sh_size) return false;
    const size_t available = static_cast<size_t>(strings.sh_size - best.st_name);
    // Reads up to the buffer's limit or the end of the string section, whichever is nearer. The
    // bytes may run on into later names; the terminator stored in the file ends this one.
    const size_t length = nameSize - 1 < available ? nameSize - 1 : available;
    const ssize_t got = ::pread(fd, name, length, static_cast<off_t>(strings.sh_offset + best.st_name));
    if (got <= 0) return false;
    name[got] = '\0';
    displacement = virtualAddress - best.st_value;
    return name[0] != '\0';
}

bool FindSymbol(const ModuleInfo& module, uintptr_t address, char* name, size_t nameSize, uintptr_t& displacement)
{
    // The file is opened anew for each lookup, so nothing is cached between frames.
    const UniqueFd fd(::open(module.path, O_RDONLY | O_CLOEXEC));
    if (!fd) return false;
    const bool found = FindSymbolInFile(fd.Get(), module, address, name, nameSize, displacement);
    return found;
}

// Outside a fault only: "ns::Class::Method(int) const" becomes
// "ns::Class::Method", the form reports have always shown.
void DemangleSymbolName(char* name, size_t size)
{
    // Names that do not start with _Z, such as C functions, stay as they are.
    if (std::strncmp(name, "_Z", 2) != 0) return;
    int status = 0;
    // Allocates its result, which is why the report written inside the handler asks for no
    // demangling. A name it rejects, for instance one cut at 488 characters, stays mangled.
    char* demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (demangled == nullptr) return;
    static constexpr char kAnonymous[] = "(anonymous namespace)";
    size_t cut = std::strlen(demangled);
    int depth = 0;
    for (size_t i = 0; demangled[i] != '\0'; ++i) {
        const char c = demangled[i];
        if (std::strncmp(demangled + i, kAnonymous, sizeof kAnonymous - 1) == 0) {
            // The text is 21 characters long. Adding 20 here and 1 in the loop lands just behind
            // it, so its opening bracket is not mistaken for the parameter list.
            i += sizeof kAnonymous - 2;
        } else if (c == '<' || c == '{') {
            // Brackets inside template arguments or a lambda's braces do not start the parameter
            // list, so the cut waits until the depth is back at 0.
            ++depth;
        } else if (c == '>' || c == '}') {
            --depth;
        } else if (c == '(' && depth == 0) {
            if (i >= 8 && std::strncmp(demangled + i - 8, "operator", 8) == 0) {
                ++i;  // the "()" of operator()
                continue;
            }
            cut = i;
            break;
        }
    }
    demangled[cut] = '\0';
    // Writes the result back into the caller's buffer, cut to size if the readable form is longer.
    TextBuilder text(name, size);
    text.Text(demangled);
    std::free(demangled);
}

// ", name()+0033 byte(s)" or ", name" plus trailer; false when the symbol is unknown.
bool AppendSymbol(TextBuilder& text, const ModuleInfo& module, uintptr_t lookupAddress, uintptr_t extra,
                  bool demangle, const char* trailerWithoutDisplacement)
{
    uintptr_t displacement = 0;
    if (!FindSymbol(module, lookupAddress, g_symbolName, sizeof g_symbolName, displacement)) return false;
    if (demangle) DemangleSymbolName(g_symbolName, sizeof g_symbolName);
    // extra gives back the byte that outer frames step back for the lookup. A return address 0x34
    // into a function is looked up at 0x33, and 51 + 1 prints as ()+0052 byte(s), in decimal.
    displacement += extra;
    text.Text(", ");
    if (std::strlen(g_symbolName) + 306 > text.Room()) {
        text.Text(g_symbolName);  // cut to fill the buffer; nothing follows
        return true;
    }
    text.Text(g_symbolName);
    if (displacement != 0) {
        text.Text("()+");
        text.Decimal(static_cast<int64_t>(displacement), 4);
        text.Text(" byte(s)");
    } else {
        text.Text(trailerWithoutDisplacement);
    }
    return true;
}

// ", file, line 0031+0004 byte(s)"; false when the line is unknown.
bool AppendSourceLine(TextBuilder& text, const ModuleInfo& module, uintptr_t lookupAddress, uintptr_t extra)
{
    const UniqueFd fd(::open(module.path, O_RDONLY | O_CLOEXEC));
    if (!fd) return false;
    Elf64_Ehdr header {};
    uint64_t virtualAddress = 0;
    uint32_t line = 0;
    uint64_t lineAddress = 0;
    const bool found =
        ReadElfHeader(fd.Get(), header) && ToVirtualAddress(fd.Get(), header, module, lookupAddress, virtualAddress)
        && FindSourceLine(fd.Get(), virtualAddress, g_sourceFile, sizeof g_sourceFile, line, lineAddress);
    if (!found) return false;
    // Distance from the address FindSourceLine gives for the line, with the same one-byte
    // correction as in AppendSymbol.
    const uint64_t displacement = virtualAddress - lineAddress + extra;
    text.Text(", ");
    if (std::strlen(g_sourceFile) + 310 > text.Room()) {
        text.Text(g_sourceFile);  // cut to fill the buffer; nothing follows
        return true;
    }
    text.Text(g_sourceFile);
    text.Text(", line ");
    text.Decimal(line, 4);
    if (displacement != 0) {
        text.Text("+");
        text.Decimal(static_cast<int64_t>(displacement), 4);
        text.Text(" byte(s)");
    }
    return true;
}

// Positions in CrashContext::registers. FillContext, the name table in BuildRegisterText and these
// two constants must agree on the order.
constexpr size_t kRegisterIp = 8;
constexpr size_t kRegisterSp = 7;

// Needs g_programName, so the report paths must have been set up before. With demangle false it
// stays off the heap and can run in the handler.
const char* BuildFaultText(const CrashContext* context, bool demangle)
{
    if (context == nullptr) return nullptr;
    TextBuilder text(g_text, sizeof g_text);
    text.Text(g_programName);
    text.Text(" caused an ");
    // An unknown code yields null, which adds nothing; the line then has a gap instead of a name.
    text.Text(GetExceptionName(context->code));
    text.Text(" in module ");
    const uintptr_t address = static_cast<uintptr_t>(context->registers[kRegisterIp]);
    // Code outside a mapped file, such as a jump through a bad pointer, is named <UNKNOWN> and
    // gets neither symbol nor source line.
    const bool known = FindModule(address, g_module) && IsFileModule(g_module);
    text.Text(known ? BaseName(g_module.path) : "<UNKNOWN>");
    text.Text(" at ");
    text.Hex(context->segments[0], 4);
    text.Text(":");
    text.Hex(address, 8);
    if (known && AppendSymbol(text, g_module, address, 0, demangle, " ")) AppendSourceLine(text, g_module, address, 0);
    return g_text;
}

// The three lines of older reports, in their order and spacing, with this
// processor's 64-bit registers in full: the 32-bit fields of 32-bit builds
// would cut every address and pointer in half.
const char* BuildRegisterText(const CrashContext* context)
{
    if (context == nullptr) return nullptr;
    static constexpr const char* kNames[] = {"RAX=", "  RBX=", "  RCX=", "  RDX=", "  RSI=",
                                             "\nRDI=", "  RBP=", "  RSP=", "  RIP=", "  FLG="};
    static constexpr const char* kSegments[] = {"\nCS=", "   DS=", "  SS=", "  ES=", "   FS=", "  GS="};
    TextBuilder text(g_text, sizeof g_text);
    for (size_t i = 0; i < std::size(kNames); ++i) {
        text.Text(kNames[i]);
        // The flags, at position 9, get 8 digits and the others the full 16. Line breaks between
        // the groups are part of the name strings.
        text.Hex(context->registers[i], i == 9 ? 8 : 16);
    }
    for (size_t i = 0; i < std::size(kSegments); ++i) {
        text.Text(kSegments[i]);
        text.Hex(context->segments[i], 4);
    }
    return g_text;
}

// Formats one frame and moves on to the next. Null means no context, no more frames or a frame
// outside any mapped file, so a loop that runs until null ends at the first such frame.
const char* BuildStackLine(int options, const CrashContext* context, bool demangle)
{
    if (context == nullptr || g_stackIndex >= context->frameCount) return nullptr;
    // Advanced before the checks below, so a frame that yields null has still been used up.
    const size_t index = g_stackIndex++;
    const CrashContext::Frame& frame = context->frames[index];
    if (!FindModule(frame.programCounter, g_module) || !IsFileModule(g_module)) return nullptr;
    TextBuilder text(g_text, sizeof g_text);
    text.Hex(context->segments[0], 4);
    text.Text(":");
    text.Hex(frame.programCounter, 8);
    if ((options & kStackLineParameters) != 0) {
        for (size_t i = 0; i < 4; ++i) {
            text.Text(i == 0 ? " (0x" : " 0x");
            text.Hex(frame.parameters[i], 8);
        }
        text.Text(")");
    }
    if ((options & kStackLineModule) != 0) {
        text.Text(" ");
        text.Text(BaseName(g_module.path));
    }
    if ((options & kStackLineSymbol) != 0) {
        // Outer frames hold return addresses, which may already lie in the next
        // function; the call itself is one byte before.
        const uintptr_t lookup = index == 0 ? frame.programCounter : frame.programCounter - 1;
        // Without a symbol the source line is not tried either; the line ends after the module.
        if (!AppendSymbol(text, g_module, lookup, index == 0 ? 0 : 1, demangle, "")) return g_text;
    }
    if ((options & kStackLineSource) != 0) {
        const uintptr_t lookup = index == 0 ? frame.programCounter : frame.programCounter - 1;
        AppendSourceLine(text, g_module, lookup, index == 0 ? 0 : 1);
    }
    return g_text;
}

// ---- Report paths ----

void SetReportPaths(const std::string& folder)
{
    const std::string program = ReadProgramPath();
    // Cuts the program path behind its last slash, so the default folder is the program's own. The
    // file names can then be appended directly.
    const std::string directory = folder.empty() ? program.substr(0, program.rfind('/') + 1)
                                  : folder.back() == '/' ? folder
                                                         : folder + "/";
    const std::string report = directory + "crashdump.txt";
    const std::string oldReport = directory + "crashdumpold.txt";
    // A folder the paths cannot hold gets no report rather than one elsewhere.
    const bool fits = oldReport.size() < sizeof g_oldReportPath;
    // Testing the longer of the two paths covers both. An empty path switches reporting off:
    // RotateReportFile and OpenReportFile both stop on it.
    TextBuilder(g_reportPath, sizeof g_reportPath).Text(fits ? report.c_str() : "");
    TextBuilder(g_oldReportPath, sizeof g_oldReportPath).Text(fits ? oldReport.c_str() : "");
    TextBuilder(g_programName, sizeof g_programName).Text(BaseName(program.c_str()));
    g_pathsReady.store(true);
}

void EnsureReportPaths()
{
    // The mutex spans both the check and the setup, so two first callers cannot fill the path
    // buffers at the same time.
    std::lock_guard<std::mutex> lock(g_pathMutex);
    if (!g_pathsReady.load()) SetReportPaths("");
}

void RotateReportFile()
{
    struct stat info {};
    // A report file that does not exist yet needs no rotation and ends here as well.
    if (g_reportPath[0] == '\0' || ::stat(g_reportPath, &info) != 0) return;
    // rename replaces an existing old report, so one older generation is kept.
    if (info.st_size > kRotateAboveBytes) ::rename(g_reportPath, g_oldReportPath);
}

int OpenReportFile()
{
    if (g_reportPath[0] == '\0') return -1;
    // O_APPEND puts each write at the current end of the file, behind earlier reports.
    return ::open(g_reportPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

// A line of its own before a report: "A CRASH OCCURRED ..." or "INFOMESSAGE ...".
void WriteIntroduction(const char* first, const char* second, const char* third, const char* fourth)
{
    RotateReportFile();
    const UniqueFd fd(OpenReportFile());
    if (!fd) return;
    WriteAll(fd.Get(), kSeparator);
    TextBuilder text(g_text, sizeof g_text);
    text.Text(first);
    text.Text(second);
    text.Text(third);
    text.Text(fourth);
    text.Text("\n");
    WriteAll(fd.Get(), g_text);
}

// Expects the caller to hold ReportLock. A null context still gives the separator, time and last
// error, since the builders below then return null.
void WriteReport(const CrashContext* context, bool demangle, int lastError)
{
    RotateReportFile();
    const UniqueFd fd(OpenReportFile());
    if (!fd) return;
    WriteAll(fd.Get(), kSeparator);
    TextBuilder text(g_text, sizeof g_text);
    text.Text("TIME OF CRASH : ");
    AppendTime(text);
    text.Text("Last error ");
    text.Decimal(lastError, 0);
    text.Text("\n");
    // Written out before the next builder starts, because that one reuses g_text from the
    // beginning.
    WriteAll(fd.Get(), g_text);
    if (BuildFaultText(context, demangle) != nullptr) {
        WriteAll(fd.Get(), g_text);
        WriteAll(fd.Get(), "\n");
    }
    if (BuildRegisterText(context) != nullptr) {
        WriteAll(fd.Get(), g_text);
        WriteAll(fd.Get(), "\n");
    }
    // Starts the listing at the innermost frame, wherever an earlier listing stopped.
    g_stackIndex = 0;
    while (BuildStackLine(kStackLineParameters | kStackLineModule | kStackLineSymbol | kStackLineSource, context,
                          demangle)
           != nullptr) {
        WriteAll(fd.Get(), g_text);
        WriteAll(fd.Get(), "\n");  // written line by line: a later failure keeps these
    }
}

// ---- The fault itself ----

bool IsStackOverflow(uintptr_t address, uintptr_t stackPointer)
{
    constexpr uintptr_t kGuardReach = 1u << 20;
    constexpr uintptr_t kNearby = 64u << 10;
    // Matches from 1 MB below the stack's low end to 64 KB above it, because a large frame can
    // jump well past the guard page. For low 0x7f0000000000 that is 0x7efffff00000 up to, not
    // including, 0x7f0000010000.
    if (t_stackLow != 0 && address + kGuardReach >= t_stackLow && address < t_stackLow + kNearby) return true;
    // The second test looks at the stack pointer: an access from 64 KB below it to 4096 bytes
    // above it also counts. It is the only test when the bounds are unknown.
    return address <= stackPointer + 4096 && address + kNearby >= stackPointer;
}

// Maps a signal and its si_code to the code numbers that GetExceptionName turns into text, so both
// lists must stay in step.
uint32_t CodeOfFault(int signalNumber, int signalCode, uintptr_t address, uintptr_t stackPointer)
{
    switch (signalNumber) {
    case SIGSEGV:
        return IsStackOverflow(address, stackPointer) ? kExceptionStackOverflow : kExceptionAccessViolation;
    case SIGBUS:
        return signalCode == BUS_ADRALN ? 0x80000002u : 0xC0000006u;
    case SIGILL:
        return signalCode == ILL_PRVOPC || signalCode == ILL_PRVREG ? 0xC0000096u : 0xC000001Du;
    case SIGFPE:
        switch (signalCode) {
        case FPE_INTDIV: return kExceptionIntDivideByZero;
        case FPE_INTOVF: return 0xC0000095u;
        case FPE_FLTDIV: return 0xC000008Eu;
        case FPE_FLTOVF: return 0xC0000091u;
        case FPE_FLTUND: return 0xC0000093u;
        case FPE_FLTRES: return 0xC000008Fu;
        case FPE_FLTSUB: return 0xC000008Cu;
        default: return 0xC0000090u;
        }
    default:
        return 0;
    }
}

void FillContext(CrashContext& context, int signalNumber, const siginfo_t* info, const ucontext_t* machine)
{
    // Starts from an empty context, as the thread's one is reused and would otherwise keep the
    // frames of its last fault.
    context = CrashContext{};
    context.signalNumber = signalNumber;
    context.faultAddress = reinterpret_cast<uintptr_t>(info->si_addr);
#if defined(__x86_64__)
    const greg_t* r = machine->uc_mcontext.gregs;
    const greg_t order[] = {REG_RAX, REG_RBX, REG_RCX, REG_RDX, REG_RSI,
                            REG_RDI, REG_RBP, REG_RSP, REG_RIP, REG_EFL};
    for (size_t i = 0; i < std::size(order); ++i) context.registers[i] = static_cast<uint64_t>(r[order[i]]);
    const uint64_t segments = static_cast<uint64_t>(r[REG_CSGSFS]);  // cs, gs, fs, ss in 16-bit fields
    // DS and ES, positions 1 and 3, are not part of this value and stay 0 in the report.
    context.segments[0] = static_cast<uint16_t>(segments);
    context.segments[2] = static_cast<uint16_t>(segments >> 48);
    context.segments[4] = static_cast<uint16_t>(segments >> 32);
    context.segments[5] = static_cast<uint16_t>(segments >> 16);
#elif defined(__aarch64__)
    // Register 29 is the frame pointer and is stored where x86 has RBP, so the report shows it
    // under that name. Registers without a counterpart stay 0.
    context.registers[6] = machine->uc_mcontext.regs[29];
    context.registers[kRegisterSp] = machine->uc_mcontext.sp;
    context.registers[kRegisterIp] = machine->uc_mcontext.pc;
    context.registers[9] = machine->uc_mcontext.pstate;
#else
    (void)machine;
#endif
    // Comes last because the overflow test needs the stack pointer stored just above.
    context.code = CodeOfFault(signalNumber, info->si_code, context.faultAddress,
                               static_cast<uintptr_t>(context.registers[kRegisterSp]));
}

// Carries the context to RecordFrame and remembers whether the walk has reached the faulting
// instruction yet.
struct WalkState {
    CrashContext* context;
    uintptr_t faultPc;
    bool started;
};

// Reads the stack words above a frame; they may lie in another frame's
// sanitizer red zone, which is no fault of ours.
__attribute__((no_sanitize_address)) void CopyStackWords(uintptr_t from, uintptr_t* to)
{
    const volatile uintptr_t* words = reinterpret_cast<const volatile uintptr_t*>(from);
    for (size_t i = 0; i < 4; ++i) to[i] = words[i];
}

_Unwind_Reason_Code RecordFrame(_Unwind_Context* unwind, void* argument)
{
    auto* state = static_cast<WalkState*>(argument);
    int beforeInstruction = 0;
    const uintptr_t ip = _Unwind_GetIPInfo(unwind, &beforeInstruction);
    if (!state->started) {
        // Frames of the handler itself and of the signal return come first.
        if (ip != state->faultPc) return _URC_NO_REASON;
        state->started = true;
    }
    CrashContext& context = *state->context;
    // Any result other than _URC_NO_REASON ends the walk, so deeper frames beyond kMaxFrames are
    // left out.
    if (ip == 0 || context.frameCount >= CrashContext::kMaxFrames) return _URC_END_OF_STACK;
    CrashContext::Frame& frame = context.frames[context.frameCount++];
    frame.programCounter = ip;
    const uintptr_t cfa = _Unwind_GetCFA(unwind);
    // Copies words only when all of them lie inside the thread's recorded stack. Reading past its
    // upper end could raise a second fault inside the handler; otherwise the parameters stay 0.
    if (t_stackLow != 0 && cfa >= t_stackLow && cfa + sizeof frame.parameters <= t_stackHigh) {
        CopyStackWords(cfa, frame.parameters);
    }
    return _URC_NO_REASON;
}

void CaptureFrames(CrashContext& context)
{
    WalkState state {&context, static_cast<uintptr_t>(context.registers[kRegisterIp]), false};
    _Unwind_Backtrace(RecordFrame, &state);
    // If the walk did not meet the faulting instruction, for example after a jump to an address
    // without code, the report still gets that one address as its frame.
    if (context.frameCount == 0) {
        context.frames[0].programCounter = state.faultPc;
        context.frameCount = 1;
    }
}

// The fallback 0 is the SIGSEGV entry. It is not reached through FaultHandler, which is installed
// for the listed signals alone.
size_t SignalIndex(int signalNumber)
{
    for (size_t i = 0; i < std::size(kFaultSignals); ++i) {
        if (kFaultSignals[i] == signalNumber) return i;
    }
    return 0;
}

// Hands the signal to whoever handled it before; with the default action the
// fault repeats on return and ends the process the ordinary way.
void PassOn(int signalNumber, siginfo_t* info, void* machine)
{
    const struct sigaction& previous = g_previousActions[SignalIndex(signalNumber)];
    if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
        previous.sa_sigaction(signalNumber, info, machine);
        return;
    }
    // An ignored signal is treated like the default one: returning from a real fault with it
    // ignored would not get the program any further.
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signalNumber);
        return;
    }
    // Restores the default action first, so that the repeated or raised signal does not come back
    // to FaultHandler.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signalNumber, &fallback, nullptr);
    if (info == nullptr || info->si_code <= 0) ::raise(signalNumber);  // sent, not a fault: it will not repeat
}

void FaultHandler(int signalNumber, siginfo_t* info, void* machine)
{
    // Taken before anything else can change it. It becomes the "Last error" of an overflow report
    // and is put back on each way out.
    const int savedErrno = errno;
    // Only faults of threads that asked for translation; a signal sent by
    // kill() or a fault inside this handler goes on at once.
    if (!t_translatorInstalled || info == nullptr || info->si_code <= 0 || t_handlerDepth > 0) {
        PassOn(signalNumber, info, machine);
        errno = savedErrno;
        return;
    }
    // The depth covers capture and report, where a damaged stack may well cause another fault. It
    // is lowered before PassOn and before the throw, so the thread's next fault is translated
    // again.
    ++t_handlerDepth;
    FillContext(t_context, signalNumber, info, static_cast<const ucontext_t*>(machine));
    CaptureFrames(t_context);
    if (t_context.code == kExceptionStackOverflow) {
        // No stack left to go on with: report here, then end the process.
        {
            ReportLock lock;
            // Demangling is off here because it allocates, and the interrupted code may hold the
            // heap's lock.
            WriteReport(&t_context, false, savedErrno);
        }
        --t_handlerDepth;
        PassOn(signalNumber, info, machine);
        errno = savedErrno;
        return;
    }
    --t_handlerDepth;
    // Restored before the throw, so that a catch block calling WriteCrashReport can still record
    // the value from the moment of the fault.
    errno = savedErrno;
    // Throws and does not return. The context handed over is the thread's own, and its next
    // translated fault overwrites it.
    TranslateSEHException(t_context.code, &t_context);
}

void InstallFaultActions()
{
    // Must run once per process: a second run would save FaultHandler itself as the previous
    // action, and PassOn would then call it without end. g_actionsOnce sees to that.
    for (size_t i = 0; i < std::size(kFaultSignals); ++i) {
        struct sigaction action {};
        action.sa_sigaction = FaultHandler;
        // SA_NODEFER: the handler is left by an exception, never by a return
        // that would unblock the signal again.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        ::sigaction(kFaultSignals[i], &action, &g_previousActions[i]);
    }
}

void InstallAltStack()
{
    // A thread that installs the translator again keeps its first stack. When mapping or
    // registering fails, the thread goes on without one, and a later call tries again.
    if (t_altStack.memory != nullptr) return;
    void* memory = ::mmap(nullptr, kAltStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return;
    stack_t stack {};
    stack.ss_sp = memory;
    stack.ss_size = kAltStackBytes;
    if (::sigaltstack(&stack, nullptr) != 0) {
        ::munmap(memory, kAltStackBytes);
        return;
    }
    // Recorded after the kernel has accepted the stack, so the destructor releases only memory
    // that was really in use.
    t_altStack.memory = memory;
}

void RecordStackBounds()
{
    // Done in advance because pthread_getattr_np may allocate and read files, which the handler
    // must not do.
    pthread_attr_t attributes;
    if (::pthread_getattr_np(::pthread_self(), &attributes) != 0) return;
    void* low = nullptr;
    size_t size = 0;
    if (::pthread_attr_getstack(&attributes, &low, &size) == 0) {
        t_stackLow = reinterpret_cast<uintptr_t>(low);
        t_stackHigh = t_stackLow + size;
    }
    ::pthread_attr_destroy(&attributes);
}

bool CopyText(const char* text, char* buffer, size_t size)
{
    // Returns false and leaves the buffer alone when there is no text, such as after the last
    // stack line. A text cut to fit the buffer still counts as success.
    if (text == nullptr || buffer == nullptr || size == 0) return false;
    TextBuilder(buffer, size).Text(text);
    return true;
}

}  // namespace

CSEHException::CSEHException(uint32_t code, const CrashContext* pointers)
    : m_code(code)
    , m_pointers(pointers)
{
}

uint32_t CSEHException::GetCode() const
{
    return m_code;
}

// The context is borrowed. For a translated fault it belongs to the faulting thread, so it must be
// used before that thread ends or faults again.
const CrashContext* CSEHException::GetPointers() const
{
    return m_pointers;
}

// To be called on each thread whose faults are to become exceptions. Signal actions are installed
// once for the process; the alternate stack, stack bounds and flag belong to the calling thread.
void InstallSEHTranslator()
{
    EnsureReportPaths();
    RefreshUtcOffset();
    std::call_once(g_actionsOnce, InstallFaultActions);
    InstallAltStack();
    RecordStackBounds();
    // Set last: until the paths, stack and bounds are ready, a fault on this thread goes to the
    // previous action.
    t_translatorInstalled = true;
}

void TranslateSEHException(uint32_t code, const CrashContext* pointers)
{
    throw CSEHException(code, pointers);
}

std::string GetCrashDumpPath()
{
    EnsureReportPaths();
    return g_reportPath;
}

std::string GetOldCrashDumpPath()
{
    EnsureReportPaths();
    return g_oldReportPath;
}

void SetCrashDumpFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(g_pathMutex);
    // Waits for a report in progress, so the paths cannot change between its rotation and its
    // opening of the file.
    ReportLock reportLock;
    SetReportPaths(folder);
}

void RotateCrashDump()
{
    EnsureReportPaths();
    ReportLock lock;
    RotateReportFile();
}

int WriteCrashReport(const CrashContext* pointers)
{
    // Saved first, since setting up the paths and reading the time may change errno.
    const int lastError = errno;
    EnsureReportPaths();
    RefreshUtcOffset();
    ReportLock lock;
    WriteReport(pointers, true, lastError);
    return 0;
}

int WriteCrashReportForFunction(const char* moduleName, const char* functionName, const CrashContext* pointers)
{
    EnsureReportPaths();
    // Held across introduction and report, so no other thread's report can come between them.
    // WriteCrashReport locks again on the same thread, which ReportLock allows.
    ReportLock lock;
    WriteIntroduction("A CRASH OCCURRED IN FUNCTION ", functionName, " OF MODULE ", moduleName);
    return WriteCrashReport(pointers);
}

int WriteCrashReportWithMessage(const char* message, const CrashContext* pointers)
{
    EnsureReportPaths();
    ReportLock lock;
    WriteIntroduction("INFOMESSAGE OF CRASH : ", message, "", "");
    return WriteCrashReport(pointers);
}

int WriteCrashInfoMessage(const char* message)
{
    EnsureReportPaths();
    RefreshUtcOffset();
    ReportLock lock;
    // Opens and closes the file itself, so the time below goes through a second opening and is
    // appended behind the message.
    WriteIntroduction("INFOMESSAGE OF CRASH : ", message, "", "");
    const UniqueFd fd(OpenReportFile());
    if (!fd) return 0;
    WriteAll(fd.Get(), kSeparator);
    TextBuilder text(g_text, sizeof g_text);
    text.Text("TIME OF CRASH : ");
    AppendTime(text);
    WriteAll(fd.Get(), g_text);
    return 0;
}

const char* GetCrashFaultText(const CrashContext* pointers)
{
    // Sets up the program name, which the text begins with.
    EnsureReportPaths();
    return BuildFaultText(pointers, true);
}

const char* GetRegisterText(const CrashContext* pointers)
{
    return BuildRegisterText(pointers);
}

const char* GetFirstStackLine(int options, const CrashContext* pointers)
{
    // Restarts the shared index. GetNextStackLine goes on from there and should be given the same
    // context, as the index does not remember which one it counts.
    g_stackIndex = 0;
    return BuildStackLine(options, pointers, true);
}

const char* GetNextStackLine(int options, const CrashContext* pointers)
{
    return BuildStackLine(options, pointers, true);
}

bool CopyCrashFaultText(const CrashContext* pointers, char* buffer, size_t size)
{
    // Gives the caller a text of its own that later builder calls do not overwrite.
    return CopyText(GetCrashFaultText(pointers), buffer, size);
}

bool CopyRegisterText(const CrashContext* pointers, char* buffer, size_t size)
{
    return CopyText(GetRegisterText(pointers), buffer, size);
}

bool CopyFirstStackLine(int options, const CrashContext* pointers, char* buffer, size_t size)
{
    return CopyText(GetFirstStackLine(options, pointers), buffer, size);
}

bool CopyNextStackLine(int options, const CrashContext* pointers, char* buffer, size_t size)
{
    return CopyText(GetNextStackLine(options, pointers), buffer, size);
}

// Returns string literals, so the result needs no freeing and the handler can call it without
// allocating. Null marks an unlisted code.
const char* GetExceptionName(uint32_t code)
{
    switch (code) {
    case 0x80000001: return "EXCEPTION_GUARD_PAGE";
    case 0x80000002: return "EXCEPTION_DATATYPE_MISALIGNMENT";
    case 0x80000003: return "EXCEPTION_BREAKPOINT";
    case 0x80000004: return "EXCEPTION_SINGLE_STEP";
    case 0xC0000005: return "EXCEPTION_ACCESS_VIOLATION";
    case 0xC0000006: return "EXCEPTION_IN_PAGE_ERROR";
    case 0xC0000008: return "EXCEPTION_INVALID_HANDLE";
    case 0xC000001D: return "EXCEPTION_ILLEGAL_INSTRUCTION";
    case 0xC0000025: return "EXCEPTION_NONCONTINUABLE_EXCEPTION";
    case 0xC0000026: return "EXCEPTION_INVALID_DISPOSITION";
    case 0xC000008C: return "EXCEPTION_ARRAY_BOUNDS_EXCEEDED";
    case 0xC000008D: return "EXCEPTION_FLT_DENORMAL_OPERAND";
    case 0xC000008E: return "EXCEPTION_FLT_DIVIDE_BY_ZERO";
    case 0xC000008F: return "EXCEPTION_FLT_INEXACT_RESULT";
    case 0xC0000090: return "EXCEPTION_FLT_INVALID_OPERATION";
    case 0xC0000091: return "EXCEPTION_FLT_OVERFLOW";
    case 0xC0000092: return "EXCEPTION_FLT_STACK_CHECK";
    case 0xC0000093: return "EXCEPTION_FLT_UNDERFLOW";
    case 0xC0000094: return "EXCEPTION_INT_DIVIDE_BY_ZERO";
    case 0xC0000095: return "EXCEPTION_INT_OVERFLOW";
    case 0xC0000096: return "EXCEPTION_PRIV_INSTRUCTION";
    case 0xC00000FD: return "EXCEPTION_STACK_OVERFLOW";
    case 0xE0000000: return "EXCEPTION_BASE";
    case 0xE0000001: return "EXCEPTION_VARMANAGER";
    case 0xE0000002: return "EXCEPTION_MODULEMANAGER";
    case 0xE0000003: return "EXCEPTION_MATLAB";
    default: return nullptr;
    }
}
