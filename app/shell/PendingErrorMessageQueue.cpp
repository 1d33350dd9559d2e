#include "app/shell/PendingErrorMessageQueue.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace {

constexpr const char* kPendingErrorTextsName = "error texts";
constexpr const char* kDropOrder = "the newest first";

// The note that tells the user, under the next text shown, how many texts
// that came after it never reached the window.
std::string DroppedTextsNote(size_t dropped)
{
    return "\r\n\r\n(" + std::to_string(dropped) +
           (dropped == 1 ? " later error message was" : " later error messages were") +
           " dropped: they came faster than they could be shown.)";
}

// The note that tells the user, under a text shown, how many times more the
// same text came while it waited.
std::string RepeatedTextNote(size_t repeats)
{
    return "\r\n\r\n(repeated " + std::to_string(repeats) + (repeats == 1 ? " time)" : " times)");
}

}  // namespace

PendingErrorMessageQueue::~PendingErrorMessageQueue()
{
    ReportDropEnd(m_fullCode, kPendingErrorTextsName, kDropOrder, m_drops.End());
}

void PendingErrorMessageQueue::PushBack(const std::string& text)
{
    // The copy and its hash are made before the lock: nothing but list
    // moves and comparisons under it.
    std::string copy(text.data(), text.size());
    const size_t hash = std::hash<std::string>{}(copy);
    bool firstDrop = false;
    {
        ZScopedLock lock(m_section);
        const auto equal = std::find_if(m_texts.begin(), m_texts.end(), [&](const WaitingText& waiting) {
            return waiting.hash == hash && waiting.text == copy;
        });
        if (equal != m_texts.end()) {
            // Folded even into a full queue: it takes no room.
            ++equal->repeats;
        } else if (m_texts.size() >= kCapacity) {
            // The waiting texts stay: the oldest name the cause of a spell
            // of failures, and those that come after them mostly repeat it.
            ++m_dropped;
            ++m_droppedUntold;
            firstDrop = m_drops.NoteDrop();
        } else {
            m_texts.push_back(WaitingText{std::move(copy), hash, 0});
        }
    }
    if (firstDrop) ReportDropStart(m_fullCode, this);
}

int PendingErrorMessageQueue::GetCount() const
{
    ZScopedLock lock(m_section);
    return static_cast<int>(m_texts.size());
}

std::string PendingErrorMessageQueue::GetFront() const
{
    ZScopedLock lock(m_section);
    return m_texts.empty() ? std::string() : m_texts.front().text;
}

size_t PendingErrorMessageQueue::EndDropsIfEmpty()
{
    return m_texts.empty() ? m_drops.End() : 0;
}

bool PendingErrorMessageQueue::PopFront()
{
    size_t dropped = 0;
    {
        ZScopedLock lock(m_section);
        if (m_texts.empty()) return false;
        m_texts.pop_front();
        dropped = EndDropsIfEmpty();
    }
    ReportDropEnd(m_fullCode, kPendingErrorTextsName, kDropOrder, dropped);
    return true;
}

bool PendingErrorMessageQueue::TakeFront(std::string& out)
{
    size_t dropped = 0;
    size_t untold = 0;
    size_t repeats = 0;
    {
        ZScopedLock lock(m_section);
        if (m_texts.empty()) return false;
        out = std::move(m_texts.front().text);
        repeats = m_texts.front().repeats;
        m_texts.pop_front();
        untold = std::exchange(m_droppedUntold, 0);
        dropped = EndDropsIfEmpty();
    }
    if (repeats > 0) out += RepeatedTextNote(repeats);
    if (untold > 0) out += DroppedTextsNote(untold);
    ReportDropEnd(m_fullCode, kPendingErrorTextsName, kDropOrder, dropped);
    return true;
}

size_t PendingErrorMessageQueue::GetDroppedCount() const
{
    ZScopedLock lock(m_section);
    return m_dropped;
}
