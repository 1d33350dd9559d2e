#pragma once
// The user's presses that a calibration's companion program (Ostrel, Dovan)
// has yet to take, oldest first: the samples of each position the user
// held, one block each, the user's deletes and confirms. They reach the
// companion one at a time in the order pressed: the channel refuses a press
// the companion would take before (or together with) one it has not taken
// yet, and the refused press stays first in line for a later step; nothing
// pressed later goes before it. One queue per calibration state, emptied
// when a new calibration begins. Worker thread only.
//
//   OwedPresses<VectorArray> presses;
//   presses.AddPosition(frames.begin(), frames.end());
//   presses.Add(SharedMemoryCode::Confirm);
//   int stoppedAt = SharedMemoryCode::None;
//   const int sent = presses.Send(link, [&](const VectorArray& frame) { link.SetPoints(frame); }, stoppedAt);

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>

#include "reference/ZSharedMemoryCommunication.h"

template <class Sample>
class OwedPresses {
public:
    // What taking back positions found of them.
    struct TakenBack {
        int whole = 0;        // positions none of whose samples had gone
        bool begun = false;   // the oldest of them had begun in the companion
    };

    // A position's samples, oldest first.
    template <class Iterator>
    void AddPosition(Iterator first, Iterator last)
    {
        for (bool opens = true; first != last; ++first, opens = false) {
            m_presses.push_back({SharedMemoryCode::NewData, opens, std::move(*first)});
        }
    }
    // A delete or a confirm.
    void Add(int code) { m_presses.push_back({code, false, Sample()}); }
    // Takes back what is still owed of the positions pressed since the last
    // delete or confirm; the samples that went stay with the companion.
    TakenBack TakeBackPositions() { return TakeBack(SIZE_MAX); }
    // The same for the last position pressed only, when nothing was
    // pressed after it.
    TakenBack TakeBackLastPosition() { return TakeBack(1); }
    void Clear() { m_presses.clear(); }
    bool IsEmpty() const { return m_presses.empty(); }
    // The positions owed whole (none of their samples went).
    size_t WholePositions() const
    {
        size_t whole = 0;
        for (const Press& press : m_presses) whole += press.opensPosition ? 1 : 0;
        return whole;
    }
    // Whether a sample is among the presses owed.
    bool HoldsSample() const
    {
        for (const Press& press : m_presses) {
            if (press.code == SharedMemoryCode::NewData) return true;
        }
        return false;
    }

    // Sends the presses owed, oldest first, a sample through load (which
    // puts it into the link's payload), and stops at one that does not go:
    // 0 when none is left, else that send's result, with the press's code in
    // stoppedAt. A refused press (kSendRefused) stays owed; one signalled
    // but not acknowledged in time (3) is no longer owed, as the companion
    // takes it when it runs again; nor is a sample that could not be
    // written (2). With holdSamples it stops before a sample, returning
    // kSendRefused.
    template <class Load>
    [[nodiscard]] int Send(ZSharedMemoryCommunication& link, Load&& load, int& stoppedAt, bool holdSamples = false)
    {
        stoppedAt = SharedMemoryCode::None;
        while (!m_presses.empty()) {
            const Press& press = m_presses.front();
            stoppedAt = press.code;
            if (press.code == SharedMemoryCode::NewData) {
                if (holdSamples) return ZSharedMemoryCommunication::kSendRefused;
                load(press.sample);
            }
            const int sent = link.Send(press.code);
            if (sent == ZSharedMemoryCommunication::kSendRefused) return sent;
            m_presses.pop_front();
            if (sent != 0) return sent;
        }
        stoppedAt = SharedMemoryCode::None;
        return 0;
    }

private:
    TakenBack TakeBack(size_t positions)
    {
        TakenBack back;
        while (positions > 0 && !m_presses.empty() && m_presses.back().code == SharedMemoryCode::NewData) {
            // Whole when its first sample is still owed: only the oldest
            // press owed can have lost the samples that went before it.
            const bool opens = m_presses.back().opensPosition;
            back.whole += opens ? 1 : 0;
            back.begun = !opens;
            m_presses.pop_back();
            if (opens) --positions;
        }
        return back;
    }

    struct Press {
        int code;             // SharedMemoryCode: NewData (a sample), Delete or Confirm
        bool opensPosition;   // the first sample of a position
        Sample sample;
    };
    std::deque<Press> m_presses;
};
