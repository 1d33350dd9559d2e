#pragma once

// Crash reports. When a processor fault (invalid memory access, division by
// zero, illegal instruction, stack overflow) strikes a main thread (GUI,
// worker, command processor), the program does not simply vanish: the thread
// has installed the translator, the fault reaches its outermost level as a
// CSEHException, and the catch site appends a report to "crashdump.txt" beside
// the program before it tells the user.
//
//   InstallSEHTranslator();                  // first thing in the thread
//   try {
//       RunLoop();
//   } catch (const CSEHException& fault) {
//       WriteCrashReport(fault.GetPointers());
//       ...tell the user, end the thread
//   }
//
// A stack overflow leaves no stack to go on with: the report is written at the
// fault and the process ends. A fault in a thread without the translator goes
// on to whatever handled it before (normally the end of the process).
//
// The report: a line of 94 '-', "TIME OF CRASH : Wed Jan 02 02:03:55 1980",
// "Last error <errno>", the fault text ("Vorn caused an
// EXCEPTION_ACCESS_VIOLATION in module Vorn at 0033:0000555555555F3A,
// ZPathTokenList::GetAt()+0033 byte(s), .../ZPathTokenList.cpp, line 0030"),
// the registers and one line per stack frame with module, function and source
// line where known (source lines need a build with debug information). Once
// the file holds more than 1000000 bytes it becomes "crashdumpold.txt" and
// the next report starts anew.
//
// Everything that runs at the fault itself is async-signal-safe: the report
// writer uses static buffers and plain system calls only. One report is
// written at a time; the texts below share one buffer and stay valid until
// the next text is built.
//
// Code that may fault must be built with -fnon-call-exceptions (core passes
// it on to everything that links it), so that the faulting instruction can
// throw.

#include <cstddef>
#include <cstdint>
#include <string>

// Exception codes, as the reports of every version name them.
constexpr uint32_t kExceptionAccessViolation = 0xC0000005;
constexpr uint32_t kExceptionIntDivideByZero = 0xC0000094;
constexpr uint32_t kExceptionStackOverflow = 0xC00000FD;

// What a fault leaves for the report: its code, the registers and the frames
// of the stack from the faulting instruction outwards. Filled at the fault;
// each thread has its own, valid until the thread's next fault.
struct CrashContext {
    static constexpr size_t kMaxFrames = 64;
    struct Frame {
        uintptr_t programCounter = 0;
        uintptr_t parameters[4] = {};  // the four stack words above the frame
    };
    uint32_t code = 0;
    int signalNumber = 0;
    uintptr_t faultAddress = 0;
    // rax rbx rcx rdx rsi rdi rbp rsp rip flags (or what the processor has)
    uint64_t registers[10] = {};
    uint16_t segments[6] = {};  // cs ds ss es fs gs
    size_t frameCount = 0;
    Frame frames[kMaxFrames];
};

// Bits of the stack-line options; the report uses all four.
enum ZStackLineOption : int {
    kStackLineParameters = 1,
    kStackLineModule = 2,
    kStackLineSymbol = 4,
    kStackLineSource = 8,
};

// The exception a translated fault arrives as; thrown and caught by value.
class CSEHException {
public:
    CSEHException(uint32_t code, const CrashContext* pointers);
    uint32_t GetCode() const;
    // Valid until the thread's next fault.
    const CrashContext* GetPointers() const;

private:
    uint32_t m_code;
    const CrashContext* m_pointers;
};

// Makes faults of the calling thread arrive as CSEHException; lasts for the
// thread's life. Also computes the report paths.
void InstallSEHTranslator();
// Throws CSEHException(code, pointers).
[[noreturn]] void TranslateSEHException(uint32_t code, const CrashContext* pointers);

// "crashdump.txt" and "crashdumpold.txt" in the report folder (the program's
// folder unless set).
std::string GetCrashDumpPath();
std::string GetOldCrashDumpPath();
// Puts the reports into folder; empty returns to the program's folder. Call
// before threads install the translator.
void SetCrashDumpFolder(const std::string& folder);
// Moves a report file of more than 1000000 bytes to the old report.
void RotateCrashDump();

// Appends a report for the fault; always 0. Nothing is written when the file
// cannot be opened.
int WriteCrashReport(const CrashContext* pointers);
// The same, after a line naming the function and module that caught it.
int WriteCrashReportForFunction(const char* moduleName, const char* functionName, const CrashContext* pointers);
// The same, after a line with the message.
int WriteCrashReportWithMessage(const char* message, const CrashContext* pointers);
// Appends the message and the time only; always 0.
int WriteCrashInfoMessage(const char* message);

// The texts of a report, built in one shared buffer; null for a null context
// (and a stack line also at the end of the stack).
const char* GetCrashFaultText(const CrashContext* pointers);
const char* GetRegisterText(const CrashContext* pointers);
const char* GetFirstStackLine(int options, const CrashContext* pointers);
const char* GetNextStackLine(int options, const CrashContext* pointers);
// The same texts copied into buffer, cut to size - 1 characters; false for a
// missing buffer or text.
bool CopyCrashFaultText(const CrashContext* pointers, char* buffer, size_t size);
bool CopyRegisterText(const CrashContext* pointers, char* buffer, size_t size);
bool CopyFirstStackLine(int options, const CrashContext* pointers, char* buffer, size_t size);
bool CopyNextStackLine(int options, const CrashContext* pointers, char* buffer, size_t size);

// "EXCEPTION_ACCESS_VIOLATION" and the like; null for a code without a name.
const char* GetExceptionName(uint32_t code);
