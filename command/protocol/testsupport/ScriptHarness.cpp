/*
 * Assembles a complete script runtime for tests and drives it by hand. The constructor puts
 * pointers to the harness's own members into runtime and variables, and the debug callback
 * captures the harness itself, so the object must stay at one address while in use. Parse fills
 * events, Initialise prepares them and RunCycle tests and executes them, so the calls belong in
 * that order.
 */
#include <filesystem>

#include "command/protocol/CEventClass.h"
#include "core/Status.h"
#include "command/protocol/testsupport/ScriptRecorders.h"

ScriptHarness::ScriptHarness()
{
    std::filesystem::create_directories(folder / "data");
    std::filesystem::create_directories(folder / "script");
    logFile = folder / "data/log.log";
    runtime.shared = &shared;
    runtime.variables = &variables;
    runtime.triggerFrame = &triggerFrame;
    runtime.folders = ScriptFolders{folder / "data", folder / "script"};
    runtime.clock = clock.Clock();
    shared.serialPort = &serial;
    shared.tcpConnection = &tcp;
    shared.SetDebugOutput([this](const std::string& text) { debugLines.push_back(text); });

    BestEffort(RegisterPredefinedString(variables, "StartString", &shared.StartString));
    BestEffort(RegisterPredefinedString(variables, "EndString", &shared.EndString));
    BestEffort(RegisterPredefinedVector(variables, "Origin", &engine.Origin));
    BestEffort(RegisterPredefinedVector(variables, "Gradient", &engine.Gradient));
    BestEffort(RegisterPredefinedVector(variables, "RotationEulerZYZ", &engine.RotationEulerZYZ));
    BestEffort(RegisterPredefinedBoolean(variables, "LedNumber", &engine.LedNumber));
    BestEffort(RegisterPredefinedNumber(variables, "Button", &engine.Button));
    // The Trigger names point into triggerFrame and not into engine, so a test can set
    // TriggerOrigin and Origin apart.
    BestEffort(RegisterPredefinedVector(variables, "TriggerOrigin", &triggerFrame.Origin));
    BestEffort(RegisterPredefinedVector(variables, "TriggerGradient", &triggerFrame.Gradient));
    BestEffort(RegisterPredefinedVector(variables, "TriggerRotationEulerZYZ", &triggerFrame.RotationEulerZYZ));
    BestEffort(RegisterPredefinedBoolean(variables, "TriggerLedNumber", &triggerFrame.LedNumber));
    BestEffort(RegisterPredefinedBoolean(variables, "BufferEnable", &engine.BufferEnable));
    BestEffort(RegisterPredefinedBoolean(variables, "Scanning", &engine.Scanning));
    BestEffort(RegisterPredefinedNumber(variables, "ScaleFactor", &engine.ScaleFactor));
    BestEffort(RegisterPredefinedBoolean(variables, "ImageModeSendInvisibles", &engine.ImageModeSendInvisibles));
    BestEffort(RegisterPredefinedNumber(variables, "ImageModeInvisibleValue", &engine.ImageModeInvisibleValue));
    BestEffort(RegisterPredefinedNumber(variables, "TipRadius", &engine.TipRadius));
    BestEffort(RegisterPredefinedBoolean(variables, "AerotipActive", &engine.AerotipActive));
    BestEffort(RegisterPredefinedString(variables, "Log", &logFile));
    // Both calls act on the class, not on engine, so they also clear what an earlier test in the
    // same process left behind.
    VornThreadInterface::ClearProbeFrames();
    VornThreadInterface::SetDialogReservation(0);
}

ScriptHarness::~ScriptHarness()
{
    events.clear();  // before the shared state their receive events count in
    VornThreadInterface::ClearProbeFrames();
}

int ScriptHarness::Parse(const std::string& script)
{
    // The parser lives for this call only; the runtime and the event list it works on belong to
    // the harness and outlive it.
    AYaccClass parser(runtime, events);
    parseResult = parser.Parse(script);
    return parseResult;
}

void ScriptHarness::Initialise()
{
    for (const auto& event : events) BestEffort(event->Initialise());
}

void ScriptHarness::RunCycle()
{
    // Two passes keep the count complete: each Test runs before the first Execute, so with three
    // events of which two test true, firedEventCount is 2 when executing starts. Execute is called
    // whatever Test returned.
    shared.firedEventCount = 0;
    for (const auto& event : events) {
        if (event->Test()) ++shared.firedEventCount;
    }
    for (const auto& event : events) event->Execute();
}
