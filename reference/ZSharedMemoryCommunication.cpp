#include "reference/ZSharedMemoryCommunication.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <utility>

#include "platform/InstanceLock.h"

namespace {

constexpr size_t kControlBytes = 64;

// Signal numbers run on and wrap: one reaches another when it is not more
// than half the range behind it.
bool Reached(uint32_t number, uint32_t wanted)
{
    return static_cast<int32_t>(number - wanted) >= 0;
}

}  // namespace

ZSharedMemoryCommunication::ZSharedMemoryCommunication(std::string baseName) : m_baseName(std::move(baseName)) {}

ZSharedMemoryCommunication::~ZSharedMemoryCommunication()
{
    Release();
}

void ZSharedMemoryCommunication::SetUserMessageHandler(std::function<void(const std::string&)> handler)
{
    m_userMessage = std::move(handler);
}

bool ZSharedMemoryCommunication::Open(bool creator, bool backupOnClose)
{
    static_assert(kFlagCount * sizeof(uint32_t) <= kControlBytes);
    Release();
    m_creator = creator;
    // The system's channel is one per running Vorn, scoped as Vorn's
    // single-instance lock is, to the runtime folder, which the companions
    // inherit with Vorn's environment. Scoped to the user alone, two Vorns
    // of one user with different runtime folders (two installations under
    // test) met each other's Ostrel and Dovan. Tests' own names stand as given.
    const std::string base =
        m_baseName == kDefaultBaseName ? m_baseName + InstanceLock::ScopeTag() + "_" : m_baseName;
    const std::string blockName = UserScopedName(base + "SharedMem");
    const std::string creatorWake = UserScopedName(base + "WakeCompanion");
    const std::string openerWake = UserScopedName(base + "WakeVorn");
    const size_t size = kBlockSize + kControlBytes;
    if (creator) {
        // The wake-ups first and the block last: an opener that finds the block
        // finds everything.
        const char* failure = nullptr;
        if (m_wakeCreator.Create(creatorWake) != 0) {
            failure = m_wakeCreator.LastFailure().c_str();
        } else if (m_wakeOpener.Create(openerWake) != 0) {
            failure = m_wakeOpener.LastFailure().c_str();
        } else if (m_block.Create(blockName, size) != 0) {
            failure = m_block.LastFailure().c_str();
        }
        if (failure != nullptr) {
            // Another companion that still runs, or names planted by another
            // account: the user must learn which, as nothing else will work.
            if (m_userMessage) m_userMessage(std::string("The link to Vorn cannot be set up: ") + failure);
            Release();
            return false;
        }
    } else {
        if (m_block.Open(blockName, size) != 0 || m_wakeCreator.Open(creatorWake) != 0 ||
            m_wakeOpener.Open(openerWake) != 0) {
            Release();
            return false;
        }
    }
    // A Complete left by an earlier run must not end the new one at once.
    ResetFlag(kComplete);
    m_backupOnClose = backupOnClose;
    return true;
}

bool ZSharedMemoryCommunication::Close()
{
    if (m_backupOnClose && !WriteBackup() && m_userMessage) {
        m_userMessage("An error occured writing the backup data.");
    }
    Release();
    return true;
}

void ZSharedMemoryCommunication::Release()
{
    m_block.Close();
    m_wakeCreator.Close();
    m_wakeOpener.Close();
}

uint32_t* ZSharedMemoryCommunication::FlagWord(Flag flag) const
{
    return reinterpret_cast<uint32_t*>(Block() + kBlockSize) + flag;
}

uint32_t ZSharedMemoryCommunication::SetFlag(Flag flag)
{
    // The count lives in the control area, so that a side that opens the
    // channel again goes on from the numbers its predecessor used.
    std::atomic_ref<uint32_t> last(*FlagWord(m_creator ? kLastFromCreator : kLastFromOpener));
    uint32_t number = 0;
    while (number == 0) number = last.fetch_add(1) + 1;   // 0 is a flag not set
    std::atomic_ref<uint32_t>(*FlagWord(flag)).store(number);
    // The other side's wake-up: every flag one side sets is for the other.
    (m_creator ? m_wakeOpener : m_wakeCreator).Post();
    return number;
}

bool ZSharedMemoryCommunication::TestFlag(Flag flag) const
{
    return ReadFlag(flag) != 0;
}

uint32_t ZSharedMemoryCommunication::ReadFlag(Flag flag) const
{
    return std::atomic_ref<uint32_t>(*FlagWord(flag)).load();
}

uint32_t ZSharedMemoryCommunication::TakeFlag(Flag flag)
{
    return std::atomic_ref<uint32_t>(*FlagWord(flag)).exchange(0);
}

void ZSharedMemoryCommunication::ResetFlag(Flag flag)
{
    if (IsOpen()) std::atomic_ref<uint32_t>(*FlagWord(flag)).store(0);
}

// Each side waits for its own acknowledgement word. With one Ack for both
// directions, a companion that acknowledged a payload and then sent Complete
// would take its own acknowledgement: its Complete would pass as acknowledged
// and be reset before Vorn saw it, and Vorn's payload would go
// unacknowledged. The word keeps the highest number acknowledged: the other
// side takes signals by kind, not in the order sent, and an older signal
// acknowledged after a newer one must not hide the newer one's answer.
void ZSharedMemoryCommunication::Acknowledge(uint32_t signal)
{
    std::atomic_ref<uint32_t> acknowledged(*FlagWord(m_creator ? kAckToOpener : kAckToCreator));
    uint32_t current = acknowledged.load();
    while (!Reached(current, signal) && !acknowledged.compare_exchange_weak(current, signal)) {
    }
    (m_creator ? m_wakeOpener : m_wakeCreator).Post();
}

void ZSharedMemoryCommunication::WaitForWake(NamedEvent& wake, Clock::TimePoint deadline) const
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - m_clock.Now()).count();
    if (left <= 0) return;
    if (m_clock.IsSteady()) {
        wake.Wait(static_cast<int>(left));
    } else {
        m_clock.SleepUntil(deadline);
    }
}

bool ZSharedMemoryCommunication::WaitForAck(uint32_t signal)
{
    const Clock::TimePoint deadline = m_clock.Now() + std::chrono::milliseconds(kSendTimeoutMs);
    NamedEvent& wake = m_creator ? m_wakeCreator : m_wakeOpener;
    // This side sends one signal at a time: no number after this one exists
    // while it waits, so only this signal's own acknowledgement reaches it.
    const Flag acknowledged = m_creator ? kAckToCreator : kAckToOpener;
    for (;;) {
        if (Reached(ReadFlag(acknowledged), signal)) return true;
        if (m_clock.Now() >= deadline) return false;
        if (m_whileWaiting) {
            m_whileWaiting();
            // In slices, so that what the waiting thread notes stays close
            // to when it came.
            const Clock::TimePoint slice = m_clock.Now() + std::chrono::milliseconds(1);
            WaitForWake(wake, std::min(slice, deadline));
            continue;
        }
        // A wake-up may belong to another signal; the number decides.
        WaitForWake(wake, deadline);
    }
}

int ZSharedMemoryCommunication::Send(int code)
{
    if (!IsOpen()) return 3;
    Flag flag;
    if (m_creator) {
        if (code == SharedMemoryCode::Complete) {
            flag = kComplete;
        } else if (code == SharedMemoryCode::DovanConfirm) {
            flag = kDovanConfirm;
        } else {
            return -1;
        }
    } else {
        switch (code) {
        // The companion takes a waiting block before a delete and a delete
        // before a confirm, and two signals of one kind as one: each of these
        // goes only when the companion has taken every one sent before that
        // it would take after it, so that it takes them in the order sent.
        case SharedMemoryCode::NewData:
            // After a time-out the companion may still be reading the previous
            // block; writing over it would hand it a torn payload.
            if (TestFlag(kPayloadPending)) return kSendRefused;
            // A block written while an earlier delete or confirm waits would
            // be taken first (and deleted with the delete).
            if (TestFlag(kDelete) || TestFlag(kConfirm)) return kSendRefused;
            if (WritePayload() != 0) return 2;
            std::atomic_ref<uint32_t>(*FlagWord(kPayloadPending)).store(1);
            flag = kNewData;
            break;
        case SharedMemoryCode::Delete:
            // A delete signalled over one the companion has not taken yet
            // would be taken as one, and over a waiting confirm before it.
            if (TestFlag(kDelete) || TestFlag(kConfirm)) return kSendRefused;
            flag = kDelete;
            break;
        case SharedMemoryCode::Confirm:
            // Two confirms signalled at once would be taken as one.
            if (TestFlag(kConfirm)) return kSendRefused;
            flag = kConfirm;
            break;
        case SharedMemoryCode::Abort: flag = kAbort; break;
        case SharedMemoryCode::LifeTick: flag = kLifeTick; break;
        default: return -1;
        }
    }
    const uint32_t signal = SetFlag(flag);
    if (flag == kDelete) DiscardLastGroup();
    if (!WaitForAck(signal)) return 3;
    // Withdrawn only once the other side has taken this very signal: until
    // then it stays for it to find whenever it runs again.
    if (flag == kComplete || flag == kAbort) ResetFlag(flag);
    return 0;
}

int ZSharedMemoryCommunication::Receive(int& code)
{
    code = SharedMemoryCode::None;
    if (!IsOpen()) return 3;
    if (!m_creator) {
        // Complete first: a companion that confirms and completes at once is
        // seen completing. Complete stays set until the companion resets it.
        uint32_t signal = ReadFlag(kComplete);
        if (signal != 0) {
            code = SharedMemoryCode::Complete;
        } else if ((signal = TakeFlag(kDovanConfirm)) != 0) {
            code = SharedMemoryCode::DovanConfirm;
        } else {
            return 3;
        }
        Acknowledge(signal);
        return 0;
    }

    const Clock::TimePoint deadline = m_clock.Now() + std::chrono::milliseconds(kReceiveTimeoutMs);
    for (;;) {
        if (const uint32_t signal = TakeFlag(kNewData)) {
            code = SharedMemoryCode::NewData;
            const int read = ReadPayload();
            std::atomic_ref<uint32_t>(*FlagWord(kPayloadPending)).store(0);
            Acknowledge(signal);
            return read != 0 ? 1 : 0;
        }
        uint32_t signal = 0;
        if ((signal = TakeFlag(kDelete)) != 0) {
            code = SharedMemoryCode::Delete;
        } else if ((signal = TakeFlag(kConfirm)) != 0) {
            code = SharedMemoryCode::Confirm;
        } else if ((signal = ReadFlag(kAbort)) != 0) {   // stays set until the opener resets it
            code = SharedMemoryCode::Abort;
        } else if ((signal = TakeFlag(kLifeTick)) != 0) {
            code = SharedMemoryCode::LifeTick;
        }
        if (code != SharedMemoryCode::None) {
            Acknowledge(signal);
            return 0;
        }
        if (m_clock.Now() >= deadline) return 3;
        WaitForWake(m_wakeCreator, deadline);
    }
}
