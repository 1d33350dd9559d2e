#pragma once
// The connection to the Quenlo application, an older client program that
// drives the machine through a short text protocol. Here the main program is
// the TCP client: it connects to the Quenlo command port (Script settings:
// ConnectionType 0 and a QuenloCmdPort other than -1, at IPAddress), takes
// control of the command processor for good and turns the commands it
// receives into requests. When the Quenlo application closes the connection
// or sends "quit", the whole program ends (the quit function is called, in
// every pass once the connection has ended).
//
// The wire carries plain 8-bit text without line ends. Commands end with ";"
// and are compared as a whole, without regard to case: "start", "stop",
// "quit", "show", "hide", or "imagemode(a,b,c,d)". Answers: "ready;", the
// settings-lock refusal or an error's user message.
//
// What arrives is taken exactly as received, however it is split over reads.
// Text that has grown beyond kMaxPendingBytes without a complete command is
// dropped with a log entry (160304): a peer cannot make the buffer grow
// without bound.
//
// The command processor owns it (source index 4) and calls it only in the
// command-processor thread. Every wait is bounded: 10 ms for a connection
// attempt (at most one per 500 ms), 100 microseconds for data.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "command/VornMonitorSource.h"
#include "core/Clock.h"
#include "settings/VornSettings.h"

class ZSocketTCP;

constexpr int ZLEGACYQUENLOCLIENT_HANDLEEVENTS_ERROR_OPENING_CLIENT_SOCKET = 160300;
constexpr int ZLEGACYQUENLOCLIENT_HANDLEEVENTS = 160301;
constexpr int ZLEGACYQUENLOCLIENT_HANDLEEVENTS_WAITFORINCOMINGDATA = 160302;
constexpr int ZLEGACYQUENLOCLIENT_HANDLEEVENTS_CONNECTION_CLOSED = 160303;
constexpr int ZLEGACYQUENLOCLIENT_COMMAND_TOO_LONG = 160304;

// The answer to a command while another source holds the settings lock.
inline constexpr const char* kQuenloSettingsLockedText = "error: Close Vorn settings dialog first.";

class ZLegacyQuenloClient : public VornMonitorSource {
public:
    enum ConnectionState : int {
        kNotConfigured = 0,
        kDisabled = 1,
        kConnecting = 2,
        kConnected = 3,  // control not yet held
        kReading = 4,    // in control
        kEnded = 5,      // asks the application to quit in every pass
    };
    static constexpr size_t kMaxPendingBytes = 4096;
    static constexpr size_t kReceiveBufferBytes = 256;

    // quitApplication ends the program (the application's main thread is
    // told to quit); empty does nothing.
    explicit ZLegacyQuenloClient(std::function<void()> quitApplication = {}, Clock clock = {});
    ~ZLegacyQuenloClient() override;

    // 0, or 160301 on top of a socket that cannot be made non-blocking or a
    // refused control request.
    [[nodiscard]] int HandleEvents() override;
    [[nodiscard]] int OnVornStateChange(int processorState) override;
    [[nodiscard]] int OnVornSettingsChange() override;
    [[nodiscard]] int OnError(const std::string& errorTree) override;
    // Answers the result of a start or stop it queued, once: "ready;", or
    // the failure's user message. Nothing is answered before the first
    // start's own result, nor after an error until the next start; results of
    // its RESUMEs and settings changes are never answered.
    [[nodiscard]] int OnResult(uint32_t requestNumber, const std::string& result) override;
    // Takes control with its own settings.
    [[nodiscard]] int GrantControl(VornSettings** settings) override;

    int GetConnectionState() const { return m_connectionState; }

    enum QuenloCommand : int { kUnknown = 0, kStart, kStop, kQuit, kShow, kHide, kImageMode };

private:
    friend class QuenloClientTestAccess;   // command/testsupport: ParseCommand for the fuzz target

    // One command of the peer, without its ";": a keyword compared whole
    // without regard to case, or "imagemode" (any case) followed somewhere by
    // "(" and ")", whose parameter is the text between the first "(" and the
    // first ")" (empty when the ")" comes first).
    static QuenloCommand ParseCommand(const std::string& command, std::string& parameter);
    void ReadConnectionSettings();
    [[nodiscard]] int Connect();
    [[nodiscard]] int TakeControl();
    void Read();
    void HandleReceivedText(const char* text, size_t length);
    void HandleCommand(const std::string& command);
    void SetImageMode(const std::string& parameter);
    void SwitchImageModeOff();
    void Send(const std::string& text);
    void SendUserMessage();
    // A request number whose result answers the Quenlo application.
    uint16_t AwaitAnswer();
    void QueueStartWithAnswer();
    void QuitApplication();

    int m_lastProcessorState = kNoProcessorState;
    int m_connectionState = kNotConfigured;
    std::unique_ptr<ZSocketTCP> m_socket;  // null while not connected
    static constexpr size_t kMaxAwaitedAnswers = 64;
    uint16_t m_startRequestNumber = 0;     // the start whose result opens the answers
    bool m_answering = false;              // from that result until an error
    std::vector<uint16_t> m_awaitedAnswers;  // oldest first
    Clock m_clock;
    Clock::TimePoint m_lastAttempt{};
    bool m_attempted = false;
    VornSettings m_settings;  // the processor's current settings while in control
    int m_port = -1;
    std::string m_address;
    std::string m_received;  // text of commands not yet complete
    std::function<void()> m_quitApplication;
};
