// The output protocol's script language: a user's script file through the
// lexer and the parser, then the events it built initialised and run for a
// few cycles against a recording host, on a clock that never sleeps.
//
// Checks: a parse ends with 0 or one of the parser's three codes; a failure
// has a text and a success none; the variable table holds every constant;
// nothing a script writes reaches the host longer than an output command
// may send.

#include <cstddef>
#include <cstdint>
#include <string>

#include "command/protocol/AYaccClass.h"
#include "command/protocol/ProtocolErrors.h"
#include "command/protocol/ProtocolRegistration.h"
#include "command/protocol/ScriptMessages.h"
#include "command/protocol/ScriptRuntime.h"
#include "core/Status.h"
#include "fuzz/FuzzSupport.h"

namespace {

class FuzzHostPort : public ScriptHostPort {
public:
    bool Write(const std::string& bytes) override
    {
        FUZZ_CHECK(bytes.size() <= kMaxScriptOutputChars);
        return true;
    }
    bool ReadAvailable(std::string& received, size_t maxBytes) override
    {
        received.append(std::min<size_t>(maxBytes, 3), 'A');
        return true;
    }
    bool IsConnected() const override { return true; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (fuzzsupport::RegisterLibraries(), RegisterProtocolLibrary(), true);
    (void)registered;
    const std::string script(reinterpret_cast<const char*>(data), size);

    ScopedScriptMessageSink quiet([](const std::string&) {});
    ProtocolSharedState shared;
    FuzzHostPort host;
    shared.serialPort = &host;
    shared.tcpConnection = &host;
    shared.tcpMode = size % 2 == 0 ? 0 : 1;
    ScriptVariableTable variables;
    CProbeFrame triggerFrame;
    double button = 3.0;
    std::string log = fuzzsupport::Scratch() / "data/log.log";
    BestEffort(RegisterPredefinedNumber(variables, "Button", &button));
    BestEffort(RegisterPredefinedString(variables, "Log", &log));
    BestEffort(RegisterPredefinedString(variables, "StartString", &shared.StartString));
    BestEffort(RegisterPredefinedString(variables, "EndString", &shared.EndString));
    BestEffort(RegisterPredefinedVector(variables, "TriggerOrigin", &triggerFrame.Origin));

    ScriptRuntime runtime;
    runtime.shared = &shared;
    runtime.variables = &variables;
    runtime.triggerFrame = &triggerFrame;
    runtime.folders = ScriptFolders{fuzzsupport::Scratch() / "data", fuzzsupport::Scratch() / "script"};
    Clock::TimePoint now{};
    runtime.clock.now = [&now] { return now; };
    runtime.clock.sleepMs = [&now](uint32_t ms) { now += std::chrono::milliseconds(ms); };
    // A script's wait lasts as long as it says, however long, until the user
    // stops the protocol; here the user does so after a minute on the clock.
    runtime.stopRequested = [&now] { return now - Clock::TimePoint{} > std::chrono::minutes(1); };

    const uint64_t firstConstant = AYaccClass::GetConstantCounter();
    ScriptEventList events;
    AYaccClass parser(runtime, events);
    const int result = parser.Parse(script);
    FUZZ_CHECK(result == 0 || result == AYACCCLASS_PARSE_FATAL || result == AYACCCLASS_PARSE_SYNTAX ||
               result == AYACCCLASS_PARSE_LIMIT);
    FUZZ_CHECK((result == 0) == parser.GetFailureText().empty() || result == AYACCCLASS_PARSE_FATAL);
    for (uint64_t n = firstConstant; n < AYaccClass::GetConstantCounter(); ++n) {
        FUZZ_CHECK(variables.Find("@CONST" + std::to_string(n)) != nullptr);
    }
    if (result != 0) return 0;
    for (const auto& event : events) BestEffort(event->Initialise());
    for (int cycle = 0; cycle < 3; ++cycle) {
        shared.firedEventCount = 0;
        for (const auto& event : events) {
            if (event->Test()) ++shared.firedEventCount;
        }
        for (const auto& event : events) event->Execute();
        now += std::chrono::milliseconds(10);
    }
    return 0;
}
