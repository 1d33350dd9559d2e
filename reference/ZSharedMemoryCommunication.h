#pragma once

// The link between Vorn and its companion programs Ostrel and Dovan: one
// 16384-byte block of shared memory that holds one payload at a time, and
// short codes that each side signals to the other and acknowledges.
//
// The companion creates the channel (creator role), Vorn opens it (opener
// role). The signals, named events on Windows, are flag words in a
// small control area after the block: setting a signal stores its flag and
// wakes the other side; taking an auto-reset signal tests and clears its flag;
// Complete and Abort stay set until the sender resets them after their own
// acknowledgement. Each signal carries a number, counted on by its sender in
// the control area, and the acknowledgement names the number it answers, so
// that a late acknowledgement of an earlier signal never answers a later
// one (a companion that takes a waiting block before an abort acknowledges
// the block, not the abort). The block's layout belongs to the payload
// classes derived from this one (ZOstrelCommunication, DovanCommunication).
//
// Each side uses its object from one thread: Open, any number of Send and
// Receive, then Close. Destroying the object releases the shared objects but
// runs no backup; the owner calls Close first.
//
//   DovanCommunication link;
//   if (!link.Open(false, diagnosticMode)) return;   // companion not started yet: retry
//   link.Send(SharedMemoryCode::NewData);            // 0 acknowledged, 2 nothing to send, 3 no answer,
//                                                    // 4 refused: the companion has the last block,
//                                                    // delete or confirm still

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "core/Clock.h"
#include "platform/NamedEvent.h"
#include "platform/SharedMemory.h"

namespace SharedMemoryCode {
constexpr int None = -1;
constexpr int NewData = 0;
constexpr int Delete = 1;
constexpr int Confirm = 2;
constexpr int Complete = 3;
constexpr int DovanConfirm = 4;
constexpr int Abort = 5;
constexpr int LifeTick = 6;
}  // namespace SharedMemoryCode

class ZSharedMemoryCommunication {
public:
    // The names every program of the system uses; Open adds the scope of
    // the runtime folder (see platform/InstanceLock.h), so that each running
    // Vorn and the companions it starts have a channel of their own.
    static constexpr const char* kDefaultBaseName = "Vorn_CFDF6338_7DFB_43d9_905D_D309496FFD66_";
    static constexpr size_t kBlockSize = 16384;
    static constexpr int kSendTimeoutMs = 500;
    static constexpr int kReceiveTimeoutMs = 250;
    // Send's result for a NewData, Delete or Confirm refused unsignalled (see Send).
    static constexpr int kSendRefused = 4;

    // Closed. baseName prefixes the shared objects' names (tests use their
    // own, taken as they stand).
    explicit ZSharedMemoryCommunication(std::string baseName = kDefaultBaseName);
    ZSharedMemoryCommunication(const ZSharedMemoryCommunication&) = delete;
    ZSharedMemoryCommunication& operator=(const ZSharedMemoryCommunication&) = delete;
    virtual ~ZSharedMemoryCommunication();

    // Creates (creator) or opens (opener) the channel. False when the block
    // cannot be created or opened (the opener retries until the companion has
    // created it) or a shared object is missing or not the user's own. A
    // creator never takes over the names of one that still runs; why it
    // failed (the process holding the names, or their owner) goes to the user
    // message handler.
    [[nodiscard]] bool Open(bool creator, bool backupOnClose);
    bool IsOpen() const { return m_block.IsOpen(); }
    // Writes the backup when asked to at Open (a failure goes to the user
    // message handler), releases everything; always true.
    bool Close();

    // Signals code and waits up to 500 ms for its own acknowledgement (one
    // for an earlier send, however late, answers only that send): 0
    // acknowledged; 2 nothing to send (NewData only, nothing signalled); 3
    // not acknowledged (a NewData stays in the block for the companion to
    // take when it runs again; an Abort or Complete stays set for the other
    // side to take, also after Close); kSendRefused, a NewData, Delete or
    // Confirm neither written nor signalled because the companion has not
    // yet taken one sent before that it would take after this one or
    // together with it: it takes a waiting block first, then a delete, then
    // a confirm, and two of a kind signalled at once as one (so a NewData
    // waits for the previous block, a delete and a confirm; a Delete for a
    // delete and a confirm; a Confirm for a confirm; an acknowledgement that
    // crossed a time-out can pass a send whose signal still waits); -1 a
    // code this role does not send.
    [[nodiscard]] int Send(int code);
    // Takes at most one code from the other side and acknowledges it: 0 (1
    // when the creator's ReadPayload refused the block); code -1 and result 3
    // when nothing came. The opener never waits, the creator up to 250 ms.
    [[nodiscard]] int Receive(int& code);

    // Receives the texts meant for the user's message box.
    void SetUserMessageHandler(std::function<void(const std::string&)> handler);
    // The time base of the send and receive time-outs: the steady clock
    // unless a test hands in its own, on which a time-out passes without
    // waiting for the peer's event.
    void SetClock(Clock clock) { m_clock = std::move(clock); }
    // Called at each millisecond, on the channel's clock, that Send waits
    // for an acknowledgement, so that the waiting thread can note what
    // comes meanwhile elsewhere; it must not use this channel.
    void SetWhileWaiting(std::function<void()> whileWaiting) { m_whileWaiting = std::move(whileWaiting); }

protected:
    // Writes the object's data into the block: 0 on success, non-zero when
    // there is nothing (or too much) to send.
    [[nodiscard]] virtual int WritePayload() = 0;
    // Reads the block into the object: 0 on success, non-zero when the block
    // is not of this kind or not sound.
    [[nodiscard]] virtual int ReadPayload() = 0;
    // Writes what was collected while the channel was open; true on success.
    [[nodiscard]] virtual bool WriteBackup() { return true; }
    // Forgets on the sending side the record of the last group sent.
    virtual void DiscardLastGroup() {}

    // The payload block (kBlockSize bytes); null while closed.
    unsigned char* Block() const { return static_cast<unsigned char*>(m_block.Data()); }
    bool GetBackupOnClose() const { return m_backupOnClose; }

private:
    // The control area's words. A signal's flag holds its number while it
    // is set (0 when not); an acknowledgement word holds the highest number
    // acknowledged in its direction.
    enum Flag : int {
        kNewData, kAckToOpener, kDelete, kConfirm, kComplete, kAbort, kDovanConfirm, kLifeTick,
        kAckToCreator,     // the one Ack of the Windows programs, split by direction (see Send)
        kPayloadPending,   // a block was written and the creator has not yet read it
        kLastFromOpener,   // the number of the opener's latest signal
        kLastFromCreator,  // the number of the creator's latest signal
        kFlagCount
    };
    // Sets the flag with the next number of this side's signals; the number.
    uint32_t SetFlag(Flag flag);
    bool TestFlag(Flag flag) const;
    // The number of the signal taken (its flag cleared); 0 when none was set.
    uint32_t TakeFlag(Flag flag);
    uint32_t ReadFlag(Flag flag) const;
    void ResetFlag(Flag flag);
    uint32_t* FlagWord(Flag flag) const;
    void Acknowledge(uint32_t signal);
    [[nodiscard]] bool WaitForAck(uint32_t signal);
    // Waits for the event until the deadline on the clock (see SetClock).
    void WaitForWake(NamedEvent& wake, Clock::TimePoint deadline) const;
    void Release();

    std::string m_baseName;
    bool m_backupOnClose = false;
    bool m_creator = false;
    SharedMemory m_block;      // the payload block, then the flag words
    NamedEvent m_wakeCreator;  // posted after setting a flag the creator waits for
    NamedEvent m_wakeOpener;   // posted after setting a flag the opener waits for
    std::function<void(const std::string&)> m_userMessage;
    Clock m_clock;
    std::function<void()> m_whileWaiting;
};
