#pragma once
// What a converter says to its user and how it waits after a failure. The
// converters print on standard output, one flushed line at a time, and after
// an error the console window is held open (a pause, or a prompt for
// Enter) so that a double-clicked converter does not vanish with its
// message. Those waits happen only when a person sits at a terminal: a
// script or test that feeds standard input from elsewhere never waits.
//
//   TerminalConsole console(std::cout);
//   return RunTymbrel(arguments, console);
//
// One thread at a time.

#include <chrono>
#include <iosfwd>
#include <string>

// The version every converter names in its banner and in the calibration
// records it writes.
inline constexpr const char* kConverterVersion = "v6.5.31.46275";

// The first line a converter prints: its name and version ("Tymbrel
// v6.5.31.46275"), the same version text as its calibration records name.
// The version text brings its own "v"; the banner adds none.
inline std::string ConverterBanner(const std::string& program)
{
    return program + " " + kConverterVersion;
}

// Exit codes of the converter programs.
inline constexpr int kConverterSuccess = 0;
inline constexpr int kConverterFailure = 1;

class ConverterConsole {
public:
    // The stream outlives the console.
    explicit ConverterConsole(std::ostream& out) : m_out(out) {}
    virtual ~ConverterConsole() = default;
    ConverterConsole(const ConverterConsole&) = delete;
    ConverterConsole& operator=(const ConverterConsole&) = delete;

    // Writes the text and a line feed, then flushes.
    void Line(const std::string& text);
    // Keeps a message on the screen for a while. Does nothing here.
    virtual void Pause(std::chrono::milliseconds duration);
    // Waits until the user presses Enter. Does nothing here.
    virtual void WaitForEnter();

private:
    std::ostream& m_out;
};

// The console of the programs: pauses and waits only while standard input
// and standard output are both terminals.
class TerminalConsole : public ConverterConsole {
public:
    using ConverterConsole::ConverterConsole;
    void Pause(std::chrono::milliseconds duration) override;
    void WaitForEnter() override;

private:
    static bool IsInteractive();
};
