#pragma once

// The entries a bounded queue drops while its reader is away (a stalled
// window, a dialog), counted per episode so that the log holds two lines per
// episode instead of one per entry: its start, as a dismissed error with the
// queue's code, and its end, when the reader has emptied the queue, with the
// number dropped. The queue counts under its own lock and reports after it:
//
//   bool first = false;
//   { ZScopedLock lock(m_section); ... first = m_drops.NoteDrop(); }
//   if (first) ReportDropStart(kFullCode, this);
//   ...
//   size_t dropped = 0;
//   { ZScopedLock lock(m_section); ... if (m_texts.empty()) dropped = m_drops.End(); }
//   ReportDropEnd(kFullCode, "error texts", dropped);
//
// Not locked itself: the owner's lock guards it.

#include <cstddef>
#include <utility>

class DropEpisode {
public:
    // One more entry dropped; true for the first of an episode.
    bool NoteDrop() { return m_dropped++ == 0; }
    // The reader has emptied the queue: the episode's count (0 when nothing
    // was dropped); the next drop starts a new episode.
    size_t End() { return std::exchange(m_dropped, 0); }
    // Dropped since the episode started.
    size_t GetCount() const { return m_dropped; }

private:
    size_t m_dropped = 0;
};

// Logs the first drop of an episode as a dismissed error with the queue's
// full code.
void ReportDropStart(int fullCode, const void* queue);
// Logs the end of an episode with the number dropped; nothing for 0. what
// names the entries ("error texts"), order which of them a full queue drops
// ("the oldest first", the default, or "the newest first").
void ReportDropEnd(int fullCode, const char* what, size_t dropped);
void ReportDropEnd(int fullCode, const char* what, const char* order, size_t dropped);
