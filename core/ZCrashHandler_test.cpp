/*
 * Tests crash reports by causing real faults. The parent tests start this same binary again
 * through RunFaultingChild, passing a mode and a folder in its environment; the child test faults
 * on purpose and leaves its result in two places, the exit status and crashdump.txt, which the
 * parent then checks line by line. The faulting functions are kept out of line so that a report
 * can show each as a frame with its own name. Two more tests need no child: one checks when a
 * grown report file is set aside, the other builds texts from a context filled in by hand.
 */
#include "core/ZCrashHandler.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <string>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/testsupport/ScratchFolder.h"

extern char** environ;

namespace {

const std::string kSeparator(94, '-');

// Volatile makes the compiler read the divisor at run time, so it cannot fold the undefined
// division away; storing into g_quotient keeps the result of a faulting call in use.
volatile int g_zero = 0;
volatile int g_quotient = 0;
// Stays false; being volatile, it leaves the compiler a possible end to Recurse, so the recursion
// cannot be treated as endless.
volatile bool g_stopRecursion = false;

// Address 16 lies in the lowest page, which Linux normally leaves unmapped, so the store faults.
// Add no lines between kFaultLine and the store in WriteToBadAddress: the constant counts lines,
// and the report's line number is compared with it.
volatile uintptr_t g_badAddress = 16;

// The report names the line of the faulting store, three lines below this one.
[[maybe_unused]] constexpr int kFaultLine = __LINE__ + 3;  // used with line tables only
__attribute__((noinline, no_sanitize("address", "undefined"))) void WriteToBadAddress()
{
    *reinterpret_cast<volatile int*>(g_badAddress) = 1;
}

// With the undefined-behaviour check left on, the sanitizer would report the division itself
// before the processor could trap it.
__attribute__((noinline, no_sanitize("undefined"))) int DivideByZero()
{
    return 7 / g_zero;
}

// A processor without the instruction: on x86-64 "ud2", on AArch64 "udf #0".
__attribute__((noinline)) void ExecuteIllegalInstruction()
{
#if defined(__x86_64__)
    asm volatile("ud2");
#elif defined(__aarch64__)
    asm volatile(".inst 0x00000000");
#else
    __builtin_trap();
#endif
}

// A read of a mapped page that lies past the end of its (empty) file.
__attribute__((noinline, no_sanitize("address", "undefined"))) int ReadBeyondMappedFile(const volatile char* page)
{
    return page[0];
}

__attribute__((noinline)) int Recurse(int depth)
{
    // Uses up stack quickly: at 512 bytes or more a call, a stack of 8 MiB (8388608 bytes) is full
    // after at most 16384 calls. Volatile keeps the array in every frame.
    volatile char pad[512];
    pad[0] = static_cast<char>(depth);
    if (g_stopRecursion) return pad[0];
    // The addition after the call matters: as a plain tail call the recursion could become a loop
    // that never uses up the stack.
    return Recurse(depth + 1) + pad[0];
}

// A line feed at the very end adds no empty entry: "a\nb\n" gives two lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string ProgramName()
{
    return std::filesystem::read_symlink("/proc/self/exe").filename().string();
}

// Runs this test binary again as a child that faults on purpose (see
// ZCrashHandlerChild below); the sanitizer's own fault handling is off there.
int RunFaultingChild(const std::string& mode, const ScratchFolder& dir)
{
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string text = *variable;
        // rfind with position 0 can match only at the start, so this is a prefix test. Inherited
        // settings are dropped because a name that occurs twice would leave it open which value
        // the child sees.
        if (text.rfind("ASAN_OPTIONS=", 0) != 0 && text.rfind("VORN_CRASH_", 0) != 0) variables.push_back(text);
    }
    variables.push_back("ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:detect_leaks=0");
    variables.push_back("VORN_CRASH_CHILD=" + mode);
    variables.push_back("VORN_CRASH_FOLDER=" + dir.Path());
    std::vector<char*> environment;
    // The array points into the strings of the vector, hence the loop by reference. It runs only
    // after the last push_back, since growing the vector would move the strings and leave these
    // pointers dangling.
    for (std::string& text : variables) environment.push_back(text.data());
    environment.push_back(nullptr);
    // The link is resolved in the spawned process, which still runs this binary until the exec, so
    // it leads to the same program.
    std::string program = "/proc/self/exe";
    // Limits the child to the one faulting test; without the filter it would run the parent tests
    // too and start children of its own.
    std::string filter = "--gtest_filter=ZCrashHandlerChild.FaultsOnPurpose";
    char* arguments[] = {program.data(), filter.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = dir / "child.log";
    // Standard output must be opened first: the next action copies descriptor 1 to 2, so that both
    // streams share the log and its write position.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    // As a wait status, -1 counts neither as exited nor as signalled (its low seven bits are
    // 0x7F), so a failed start fails the first assertion of each caller.
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    return status;
}

}  // namespace

// Only does something as the child of the tests below.
TEST(ZCrashHandlerChild, FaultsOnPurpose)
{
    const char* mode = std::getenv("VORN_CRASH_CHILD");
    const char* folder = std::getenv("VORN_CRASH_FOLDER");
    if (mode == nullptr || folder == nullptr) GTEST_SKIP() << "runs only as a child of the crash tests";
    SetCrashDumpFolder(folder);
    InstallSEHTranslator();
    const std::string which = mode;
    if (which == "overflow") {
        // No try block here: the overflow is expected to end the process by a signal. Exit status
        // 3 would mean that the recursion came back.
        Recurse(0);
        _exit(3);
    }
    if (which == "illegal" || which == "bus") {
        // The code the fault arrives with goes out as the exit status's low byte.
        uint32_t code = 0;
        const std::string file = std::string(folder) + "/empty.bin";
        // O_TRUNC leaves the file empty. Mapping a page of it still succeeds, but no byte of the
        // page is backed by the file, so reading it raises SIGBUS.
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        void* page = ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
        // Status 2 cannot be mistaken for a result, as the expected low bytes are 0x1D (29) and
        // 0x06 (6).
        if (fd < 0 || page == MAP_FAILED) _exit(2);
        try {
            if (which == "illegal") ExecuteIllegalInstruction();
            else g_quotient = ReadBeyondMappedFile(static_cast<const char*>(page));
        } catch (const CSEHException& fault) {
            code = fault.GetCode();
            WriteCrashReport(fault.GetPointers());
        }
        // If nothing was thrown, code is still 0 and so is the status. _exit ends the child here,
        // before the test framework can replace the status with its own.
        _exit(static_cast<int>(code & 0xFF));
    }
    uint32_t codes[2] = {};
    try {
        WriteToBadAddress();
    } catch (const CSEHException& fault) {
        codes[0] = fault.GetCode();
        WriteCrashReport(fault.GetPointers());
    }
    try {
        g_quotient = DivideByZero();  // a second fault after the first was caught
    } catch (const CSEHException& fault) {
        codes[1] = fault.GetCode();
        WriteCrashReportForFunction("Vorn", "CWorkerThread::Run", fault.GetPointers());
    }
    // 42 stands for both codes being right. It differs from the framework's own 0 and 1, so a
    // child that skipped its test cannot pass for a success.
    _exit(codes[0] == kExceptionAccessViolation && codes[1] == kExceptionIntDivideByZero ? 42 : 1);
}

TEST(ZCrashHandler, FaultReachesCatchSiteAndLeavesReport)
{
#if defined(__clang__) && defined(__OPTIMIZE__)
    // Clang has no -fnon-call-exceptions: optimising, it takes a function
    // without calls for one that cannot throw and drops the handler around
    // its call. Faults are caught only in GCC builds and unoptimised ones.
    GTEST_SKIP() << "clang drops the catch site of a faulting leaf function";
#endif
    ScratchFolder dir;
    const int status = RunFaultingChild("access", dir);
    ASSERT_TRUE(WIFEXITED(status)) << ReadWholeFile(dir / "child.log");
    ASSERT_EQ(WEXITSTATUS(status), 42) << ReadWholeFile(dir / "child.log");

    const std::vector<std::string> lines = Lines(ReadWholeFile(dir / "crashdump.txt"));
    // The layout by index: 0 separator, 1 time, 2 last error, 3 the fault, 4 to 6 registers, 7 the
    // first stack frame.
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[0], kSeparator);
    EXPECT_THAT(lines[1], testing::MatchesRegex("TIME OF CRASH : (Sun|Mon|Tue|Wed|Thu|Fri|Sat) "
                                                "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                                                "[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}"));
    EXPECT_THAT(lines[2], testing::MatchesRegex("Last error -?[0-9]+"));
    const std::string program = ProgramName();
    // The pattern must match the whole line. After the function name comes either "()+" with a
    // four-digit offset, or a single space when the address is the function's first byte.
    EXPECT_THAT(lines[3], testing::MatchesRegex(program + " caused an EXCEPTION_ACCESS_VIOLATION in module " + program
                                                + " at [0-9A-F]{4}:[0-9A-F]{8,16}, \\(anonymous namespace\\)::"
                                                  "WriteToBadAddress(\\(\\)\\+[0-9]{4} byte\\(s\\)| )(, .*)?"));
#if !defined(NDEBUG)
    // Built with line tables: the fault names the faulting statement's line.
    char faultLine[16];
    std::snprintf(faultLine, sizeof faultLine, "%04d", kFaultLine);
    // The file as it was compiled, or joined to the compiler's working folder.
    const std::string where = std::string(__FILE__) + ", line " + faultLine;
    EXPECT_TRUE(lines[3].ends_with(", " + where) || lines[3].ends_with("/" + where)) << lines[3];
#endif
#if defined(__x86_64__)
    EXPECT_THAT(lines[4], testing::MatchesRegex("RAX=[0-9A-F]{16}  RBX=.*  RSI=[0-9A-F]{16}"));
    EXPECT_THAT(lines[5], testing::MatchesRegex("RDI=.*  RIP=[0-9A-F]{16}  FLG=[0-9A-F]{8}"));
    // 0033 is the code segment of 64-bit user programs on Linux; the other segments may vary.
    EXPECT_THAT(lines[6], testing::MatchesRegex("CS=0033   DS=[0-9A-F]{4}  SS=.*  GS=[0-9A-F]{4}"));
#endif
    EXPECT_THAT(lines[7], testing::MatchesRegex("[0-9A-F]{4}:[0-9A-F]{8,16} \\((0x[0-9A-F]{8,16} ?){4}\\) " + program
                                                + ", .*"));
    EXPECT_NE(lines[7].find("::WriteToBadAddress"), std::string::npos) << lines[7];
    bool callerSeen = false;
    size_t second = 0;  // where the report of the second fault begins
    // Starts behind the first report's own separator and first frame, and stops at the next
    // separator. No hit can have an index below 8, so second == 0 means that no second report was
    // found.
    for (size_t i = 8; i < lines.size() && second == 0; ++i) {
        callerSeen = callerSeen || lines[i].find("ZCrashHandlerChild_FaultsOnPurpose_Test::TestBody()+") != std::string::npos;
        if (lines[i] == kSeparator) second = i;
    }
    EXPECT_TRUE(callerSeen) << "the test body calling the faulting function is one of the frames";

    // The second fault's report, named after the catching function and module.
    ASSERT_GT(second, 0u);
    // The checks below read up to second + 5. This report has a title and another separator in
    // front, which moves its fault line from index 3 to 5.
    ASSERT_GE(lines.size(), second + 6);
    EXPECT_EQ(lines[second + 1], "A CRASH OCCURRED IN FUNCTION CWorkerThread::Run OF MODULE Vorn");
    EXPECT_EQ(lines[second + 2], kSeparator);
    EXPECT_EQ(lines[second + 3].rfind("TIME OF CRASH : ", 0), 0u) << lines[second + 3];
    EXPECT_THAT(lines[second + 5], testing::MatchesRegex(program + " caused an EXCEPTION_INT_DIVIDE_BY_ZERO in module "
                                                         + program + " at .*, \\(anonymous namespace\\)::DivideByZero.*"));
}

// Each kind of fault arrives under the code and name that reports have always
// given it: an unknown instruction as an illegal instruction, a read past the
// end of a mapped file as an in-page error.
TEST(ZCrashHandler, MapsIllegalInstructionsAndBusErrors)
{
    struct Case {
        const char* mode;
        uint32_t code;
        const char* name;
        const char* function;
    };
    const Case cases[] = {
        {"illegal", 0xC000001D, "EXCEPTION_ILLEGAL_INSTRUCTION", "ExecuteIllegalInstruction"},
        {"bus", 0xC0000006, "EXCEPTION_IN_PAGE_ERROR", "ReadBeyondMappedFile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ScratchFolder dir;
        const int status = RunFaultingChild(c.mode, dir);
        ASSERT_TRUE(WIFEXITED(status)) << ReadWholeFile(dir / "child.log");
        // An exit status carries only eight bits, so 0xC000001D arrives as 29; the exception name
        // in the report tells the codes apart in full.
        EXPECT_EQ(static_cast<uint32_t>(WEXITSTATUS(status)), c.code & 0xFF) << ReadWholeFile(dir / "child.log");
        const std::vector<std::string> lines = Lines(ReadWholeFile(dir / "crashdump.txt"));
        ASSERT_GE(lines.size(), 4u);
        const std::string program = ProgramName();
        EXPECT_EQ(lines[3].rfind(program + " caused an " + c.name + " in module " + program + " at ", 0), 0u) << lines[3];
        EXPECT_NE(lines[3].find(c.function), std::string::npos) << lines[3];
    }
}

TEST(ZCrashHandler, StackOverflowWritesReportAndEndsProcess)
{
    ScratchFolder dir;
    const int status = RunFaultingChild("overflow", dir);
    // Being caught or returning would end the child by an exit instead, so this also proves that
    // the overflow did not reach a catch site.
    ASSERT_TRUE(WIFSIGNALED(status)) << ReadWholeFile(dir / "child.log");
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    const std::string report = ReadWholeFile(dir / "crashdump.txt");
    const std::vector<std::string> lines = Lines(report);
    ASSERT_GE(lines.size(), 8u) << report;
    EXPECT_EQ(lines[0], kSeparator);
    EXPECT_EQ(lines[3].rfind(ProgramName() + " caused an EXCEPTION_STACK_OVERFLOW in module " + ProgramName(), 0), 0u)
        << lines[3];
    EXPECT_NE(lines[7].find("Recurse"), std::string::npos) << lines[7];
}

TEST(ZCrashHandler, RotatesReportsOfMoreThanAMillionBytes)
{
    // The two sizes lie on either side of the limit: at 1000000 bytes the file is still appended
    // to, at 1000001 it becomes the old file and a new one begins.
    for (const size_t size : {size_t{1000000}, size_t{1000001}}) {
        SCOPED_TRACE(size);
        ScratchFolder dir;
        SetCrashDumpFolder(dir.Path());
        EXPECT_EQ(GetCrashDumpPath(), dir / "crashdump.txt");
        EXPECT_EQ(GetOldCrashDumpPath(), dir / "crashdumpold.txt");
        const std::string earlier(size, 'x');
        WriteWholeFile(dir / "crashdump.txt", earlier);
        EXPECT_EQ(WriteCrashInfoMessage("probe lost"), 0);
        const std::string report = ReadWholeFile(dir / "crashdump.txt");
        const std::string appended = size == 1000000 ? report.substr(size) : report;
        if (size == 1000000) {
            EXPECT_EQ(report.substr(0, size), earlier);
            // A single name in the folder shows that no old file was made.
            EXPECT_EQ(dir.ListNames(), "crashdump.txt");
        } else {
            EXPECT_EQ(ReadWholeFile(dir / "crashdumpold.txt"), earlier);
        }
        const std::string introduction = kSeparator + "\nINFOMESSAGE OF CRASH : probe lost\n" + kSeparator + "\n";
        EXPECT_EQ(appended.substr(0, introduction.size()), introduction);
        // The pattern has to cover all that is left, so a message report ends after its time line,
        // with no fault or register lines.
        EXPECT_THAT(appended.substr(introduction.size()),
                    testing::MatchesRegex("TIME OF CRASH : [A-Z][a-z]{2} [A-Z][a-z]{2} [0-9]{2} [0-9:]{8} [0-9]{4}\n"));
    }
    // The folder setting outlives the test, so it must not keep pointing at this test's folder.
    SetCrashDumpFolder("");
}

TEST(ZCrashHandler, BuildsTextsFromAContext)
{
    EXPECT_STREQ(GetExceptionName(0xC0000005), "EXCEPTION_ACCESS_VIOLATION");
    EXPECT_STREQ(GetExceptionName(0xC00000FD), "EXCEPTION_STACK_OVERFLOW");
    EXPECT_STREQ(GetExceptionName(0xE0000003), "EXCEPTION_MATLAB");
    EXPECT_EQ(GetExceptionName(0xE06D7363), nullptr) << "an ordinary thrown exception has no name";

    CrashContext context;
    context.code = kExceptionAccessViolation;
    // Each register gets its index plus one, so a swapped pair would show in the text: RAX (index
    // 0) reads 1 and RIP (index 8) reads 9. Index 9 holds the flags; segments 0 and 2 are CS and
    // SS.
    for (uint64_t i = 0; i < 9; ++i) context.registers[i] = i + 1;
    context.registers[9] = 0x246;
    context.segments[0] = 0x33;
    context.segments[2] = 0x2B;
    EXPECT_STREQ(GetRegisterText(&context),
                 "RAX=0000000000000001  RBX=0000000000000002  RCX=0000000000000003  RDX=0000000000000004  "
                 "RSI=0000000000000005\nRDI=0000000000000006  RBP=0000000000000007  RSP=0000000000000008  "
                 "RIP=0000000000000009  FLG=00000246\nCS=0033   DS=0000  SS=002B  ES=0000   FS=0000  GS=0000");
    // Ten bytes hold nine characters and the terminator, so the text is cut after "RAX=00000", and
    // the copy still counts as a success.
    char small[10];
    ASSERT_TRUE(CopyRegisterText(&context, small, sizeof small));
    EXPECT_STREQ(small, "RAX=00000");
    EXPECT_EQ(GetRegisterText(nullptr), nullptr);
    EXPECT_FALSE(CopyCrashFaultText(nullptr, small, sizeof small));
    EXPECT_EQ(GetFirstStackLine(15, &context), nullptr) << "no frame, no stack line";

    // Address 0x10 belongs to no module, hence <UNKNOWN>; the offset is padded to eight digits.
    context.registers[8] = 0x10;
    EXPECT_EQ(std::string(GetCrashFaultText(&context)),
              ProgramName() + " caused an EXCEPTION_ACCESS_VIOLATION in module <UNKNOWN> at 0033:00000010");

    // A known function, 3 bytes in and at its start; its source follows
    // where the build has line tables.
    const uintptr_t function = reinterpret_cast<uintptr_t>(&GetExceptionName);
    char address[32];
    std::snprintf(address, sizeof address, "%08lX", static_cast<unsigned long>(function + 3));
    context.registers[8] = function + 3;
    const std::string inside = GetCrashFaultText(&context);
    const std::string expected = ProgramName() + " caused an EXCEPTION_ACCESS_VIOLATION in module " + ProgramName()
                                 + " at 0033:" + address + ", GetExceptionName()+0003 byte(s)";
    // Only the start is compared, because builds with line tables add the source position after
    // it.
    EXPECT_EQ(inside.substr(0, expected.size()), expected);
    context.registers[8] = function;
    const std::string atStart = GetCrashFaultText(&context);
    EXPECT_NE(atStart.find(", GetExceptionName "), std::string::npos) << atStart;
#if !defined(NDEBUG)
    // Three bytes in may lie past the start of a line's code, so a byte offset may follow the line
    // number; at the function's first byte there is none.
    EXPECT_THAT(inside.substr(expected.size()),
                testing::MatchesRegex(", .*/core/ZCrashHandler\\.cpp, line [0-9]{4}(\\+[0-9]{4} byte\\(s\\))?"));
    EXPECT_THAT(atStart, testing::MatchesRegex(".*GetExceptionName , .*/core/ZCrashHandler\\.cpp, line [0-9]{4}"));
#endif

    context.frameCount = 2;
    context.frames[0].programCounter = function + 3;
    context.frames[1].programCounter = 0x10;  // no module: the walk ends there
    ASSERT_NE(GetFirstStackLine(kStackLineModule | kStackLineSymbol, &context), nullptr);
    EXPECT_NE(std::string(GetFirstStackLine(kStackLineModule, &context)).find(std::string(" ").append(ProgramName())), std::string::npos);
    // The walk keeps its place between calls. The GetFirstStackLine call above started it again at
    // frame 0, so this one reaches frame 1, whose address has no module.
    EXPECT_EQ(GetNextStackLine(15, &context), nullptr);
}
