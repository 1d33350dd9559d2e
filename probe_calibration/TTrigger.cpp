/*
 * Decides, poll by poll, whether a trigger fires, and reads and writes triggers in the library's
 * text format. GetSignal yields a signal, IsOn compares it with the active level and IsTriggered
 * answers the poll; the classes override the steps in which they differ. Key triggers share one
 * installed KeySource and one locked list, so polling one of them may hand presses to others. The
 * ReadMembers methods leave a failure in the stream, where the reader of the whole object finds it
 * and discards the half-read clone.
 */
#include "probe_calibration/TTrigger.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iostream>
#include <istream>
#include <limits>
#include <mutex>
#include <ostream>
#include <vector>

#include "core/NoDestructor.h"
#include "core/Status.h"
#include "core/ZErrorReport.h"
#include "math/InputLiteral.h"
#include "probe_calibration/KeySource.h"
#include "probe_calibration/ProbeCalibrationErrors.h"
#include "probe_calibration/ProcessClock.h"
#include "probe_calibration/internal/IndirectionText.h"

namespace {

// Announces an extended key in what a KeySource delivers, and stands before such a key's code in a
// trigger's key text.
constexpr int kExtendedKeyPrefix = 0xE0;

// Initialized at compile time, so a source may be installed even while other static objects are
// being constructed.
constinit std::atomic<KeySource*> g_keySource{nullptr};

// Every listed key trigger in order of construction. Built before the first
// key trigger (the prototype) and so destroyed after the last one.
std::vector<TKeyTrigger*>& KeyTriggerList()
{
    static std::vector<TKeyTrigger*> list;
    return list;
}

// Held while the list is changed or a poll hands out the keys: triggers may
// be made, polled and destroyed on several threads (Ostrel's calibration
// thread beside its window). Never destroyed, like the prototype's list.
std::mutex& KeyTriggerSection()
{
    static NoDestructor<std::mutex> section;
    return *section;
}

// A text cut to the established limit, never silently.
std::string WithinLimit(const std::string& text, int limit)
{
    // A text of exactly limit characters passes unchanged; a longer one raises
    // PROBELIB_TEXTTOOLONG and keeps its first limit characters.
    if (text.size() <= static_cast<size_t>(limit)) return text;
    SetRootErrorFromMap(PROBELIB_TEXTTOOLONG, nullptr, ErrorParameter("$LIMIT", std::to_string(limit)));
    return text.substr(0, static_cast<size_t>(limit));
}

}  // namespace

// Stores the bare pointer; ownership stays with the caller. A poll loads it once and uses it until
// the keys are drained, so a replaced source must outlive the polls already running.
void SetKeySource(KeySource* source)
{
    g_keySource.store(source);
}

KeySource* GetKeySource()
{
    return g_keySource.load();
}

// Class records and prototypes.

TOBJECT_FAMILY_RECORD(TTrigger, "NONE", TObject, 1, "")
TOBJECT_CLASS_RECORD(TConstantTrigger, "CONSTANTTRIGGER", TTrigger, TTrigger, 1)
TOBJECT_CLASS_RECORD(TPeriodicTrigger, "PERIODICTRIGGER", TTrigger, TTrigger, 0.0, 1)
TOBJECT_CLASS_RECORD(TKeyTrigger, "KEYTRIGGER", TTrigger, TTrigger, "", 1)
TOBJECT_CLASS_RECORD(TRepeatingTrigger, "REPEATINGTRIGGER", TTrigger, TTrigger, 1, nullptr)
TOBJECT_CLASS_RECORD(TIndirectedTrigger, "TRIGGER", TTrigger, TTrigger, "")

// TTrigger

TTrigger::TTrigger(int activeHigh, const std::string& description)
    : m_activeHigh(activeHigh), m_description(description)
{
}

TTrigger::TTrigger(const TTrigger& other)
    : TObject(other), m_activeHigh(other.m_activeHigh), m_description(other.m_description)
{
}

// A plain trigger's signal stays 0: with an active level of 1 it is never on, with 0 it is on at
// every poll.
int TTrigger::GetSignal()
{
    return 0;
}

// Asking is not free of effects: for a periodic trigger GetSignal uses up the periods that have
// passed, so a second call right after a 1 normally finds signal 0.
int TTrigger::IsOn()
{
    return GetSignal() == m_activeHigh ? 1 : 0;
}

int TTrigger::IsTriggered()
{
    return IsOn();
}

// Reads into a local, so a failed read keeps the old level. Any nonzero number becomes 1, because
// a stored 5 would never equal a signal of 0 or 1. The brackets are left to the caller.
void TTrigger::ReadActiveHigh(std::istream& stream)
{
    int activeHigh = m_activeHigh;
    stream >> InputLiteral("ActiveHigh=", 1);
    ReadTextNumber(stream, activeHigh);
    if (!stream.fail()) m_activeHigh = activeHigh != 0 ? 1 : 0;
}

// TConstantTrigger

TConstantTrigger::TConstantTrigger(int activeHigh) : TTrigger(activeHigh, "Auto triggering constantly")
{
}

void TConstantTrigger::WriteMembers(std::ostream& stream) const
{
    stream << "(ActiveHigh=";
    WriteTextNumber(stream, m_activeHigh) << ")" << '\n';
}

void TConstantTrigger::ReadMembers(std::istream& stream)
{
    stream >> InputLiteral('(');
    ReadActiveHigh(stream);
    stream >> InputLiteral(')');
}

// TPeriodicTrigger

TPeriodicTrigger::TPeriodicTrigger(double period, int activeHigh)
    : TTrigger(activeHigh, "Auto triggering every %3.1f second(s)"), m_period(period), m_periodMs(period * 1000.0)
{
    Reset();
}

// The copy starts its own schedule now. Taking over the start time of a prototype built long ago
// would make a new clone fire at once.
TPeriodicTrigger::TPeriodicTrigger(const TPeriodicTrigger& other)
    : TTrigger(other), m_period(other.m_period), m_periodMs(other.m_periodMs)
{
    Reset();
}

// m_nextTime holds the start of the running period, not the moment of the next signal; that falls
// due m_periodMs later.
void TPeriodicTrigger::Reset()
{
    m_nextTime = ProcessClockTicks();
}

int TPeriodicTrigger::GetSignal()
{
    // Written as a negation so that NaN is caught along with zero and negative periods. Such a
    // trigger signals at every poll and never reaches the division below.
    if (!(m_periodMs > 0.0)) return 1;
    // Example of a wrap at 2147483648: with a start of 2147483000 and a count of 352 now, the
    // start moves to -648 and the elapsed time comes out as 1000.
    const double now = ProcessClockTicks();
    // The tick count wrapped since the schedule's start: count from its old
    // place one span below (the constant 2^31).
    if (now < m_nextTime) m_nextTime -= kClockSpan;
    // Counts whole periods, and the start advances by just those, so late polls do not shift the
    // schedule. With a period of 1000, a start of 5000 and a count of 7300, two periods have
    // passed: one signal is given, the start becomes 7000 and the next signal is due at 8000.
    const double periods = std::trunc((now - m_nextTime) / m_periodMs);
    if (periods < 1.0) return 0;
    m_nextTime += periods * m_periodMs;
    return 1;
}

void TPeriodicTrigger::WriteMembers(std::ostream& stream) const
{
    stream << "(" << '\n' << "Period=";
    WriteTextNumber(stream, m_period) << '\n' << "ActiveHigh=";
    WriteTextNumber(stream, m_activeHigh) << ")" << '\n';
}

void TPeriodicTrigger::ReadMembers(std::istream& stream)
{
    stream >> InputLiteral('(') >> InputLiteral("Period=", 1);
    double period = m_period;
    ReadTextNumber(stream, period);
    // The period in seconds, which is written back, and the one in milliseconds, which is compared
    // with the clock, must change together.
    if (!stream.fail()) {
        m_period = period;
        m_periodMs = period * 1000.0;
    }
    ReadActiveHigh(stream);
    stream >> InputLiteral(')');
    Reset();
}

// TKeyTrigger

TKeyTrigger::TKeyTrigger(const std::string& keys, int activeHigh)
    : TTrigger(activeHigh, "Press any key out of %s to trigger"), m_keys(WithinLimit(keys, kMaxTextLength))
{
    Enlist();
    Reset();
}

// The list holds addresses, so a copy has to enlist itself to receive keys. A press waiting in the
// original is not copied.
TKeyTrigger::TKeyTrigger(const TKeyTrigger& other) : TTrigger(other), m_keys(other.m_keys)
{
    Enlist();
    Reset();
}

// Takes the address out under the lock, so a poll on another thread either finishes first or no
// longer finds this object; otherwise it could store a press into freed memory.
TKeyTrigger::~TKeyTrigger()
{
    if (!m_listed) return;
    std::lock_guard<std::mutex> lock(KeyTriggerSection());
    std::vector<TKeyTrigger*>& list = KeyTriggerList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TKeyTrigger::Enlist()
{
    {
        std::lock_guard<std::mutex> lock(KeyTriggerSection());
        std::vector<TKeyTrigger*>& list = KeyTriggerList();
        if (list.size() < static_cast<size_t>(kMaxKeyTriggers)) {
            list.push_back(this);
            m_listed = true;
            return;
        }
    }
    // Raised after the lock is released. The trigger stays usable as an object, but no poll hands
    // it a key, and m_listed tells the destructor that there is nothing to remove.
    SetRootErrorFromMap(PROBELIB_KEYTRIGGERLIST_FULL, this);
}

bool TKeyTrigger::Takes(int code, bool extended) const
{
    for (size_t i = 0; i < m_keys.size(); ++i) {
        // Without the cast a signed char would turn 0xE0 into -32, which equals no key code. With
        // the keys "ab\xE0H", an extended H matches because the prefix stands before it; an
        // extended a does not.
        const int byte = static_cast<unsigned char>(m_keys[i]);
        const bool behindPrefix = i > 0 && static_cast<unsigned char>(m_keys[i - 1]) == kExtendedKeyPrefix;
        // A plain key is compared with every byte, the prefixes and the codes
        // behind them included: 'H' also fires Up.
        if (byte == code && (!extended || behindPrefix)) return true;
    }
    return false;
}

// Empties the source on behalf of all listed key triggers, then reports this one's press without
// clearing it; IsTriggered does the clearing. The lock is held while the source is called and is
// not recursive, so a KeySource must not create, destroy or poll key triggers from KeyWaiting or
// ReadKey.
int TKeyTrigger::GetSignal()
{
    KeySource* source = GetKeySource();
    // One poll at a time drains the source, so that each key reaches one trigger.
    std::lock_guard<std::mutex> lock(KeyTriggerSection());
    while (source != nullptr && source->KeyWaiting()) {
        int code = source->ReadKey();
        const bool extended = code == 0 || code == kExtendedKeyPrefix;
        if (extended) {
            // A prefix with nothing waiting behind it is dropped, as ReadKey is called only when a
            // key is known to wait.
            if (!source->KeyWaiting()) break;
            code = source->ReadKey();
        }
        for (TKeyTrigger* trigger : KeyTriggerList()) {
            if (trigger->Takes(code, extended)) {
                // The first trigger in order of construction that takes the key gets it; a key
                // nobody takes is lost. The press is a flag, not a count, so two hits between
                // polls give one trigger.
                trigger->m_pressed.store(1);
                break;
            }
        }
    }
    return m_pressed.load();
}

int TKeyTrigger::IsTriggered()
{
    // The poll drains the keyboard first. The press is then read and cleared
    // in one step: a press another thread's poll hands over in between is
    // answered now instead of being cleared unseen.
    GetSignal();
    const int pressed = m_pressed.exchange(0);
    return pressed == m_activeHigh ? 1 : 0;
}

void TKeyTrigger::WriteMembers(std::ostream& stream) const
{
    stream << "(" << '\n' << "Keys=";
    WriteQuotedString(stream, m_keys) << '\n' << "ActiveHigh=";
    WriteTextNumber(stream, m_activeHigh) << ")" << '\n';
}

void TKeyTrigger::ReadMembers(std::istream& stream)
{
    stream >> InputLiteral('(') >> InputLiteral("Keys=", 1);
    std::string keys;
    // The size counts a terminating byte, hence the 1 added to allow kMaxTextLength characters.
    // Unlike in the constructor, a longer text is not cut but fails the stream.
    if (ReadQuotedString(stream, keys, kMaxTextLength + 1)) m_keys = keys;
    ReadActiveHigh(stream);
    stream >> InputLiteral(')');
    Reset();
}

// TRepeatingTrigger

TRepeatingTrigger::TRepeatingTrigger(int repeat, const TTrigger* base)
    : TTrigger(1, ""),
      m_repeat(repeat),
      m_baseTrigger(base != nullptr ? std::unique_ptr<TTrigger>(static_cast<TTrigger*>(base->Clone().release()))
                                    : std::make_unique<TTrigger>(1, ""))
{
    Reset();
}

// Clones the base as well, so the two triggers share no state, and starts with no repetition
// running.
TRepeatingTrigger::TRepeatingTrigger(const TRepeatingTrigger& other)
    : TTrigger(other),
      m_repeat(other.m_repeat),
      m_baseTrigger(static_cast<TTrigger*>(other.m_baseTrigger->Clone().release()))
{
    Reset();
}

void TRepeatingTrigger::Reset()
{
    m_repeatCounter = 0;
    m_baseTrigger->Reset();
}

// One base signal is answered over several polls, and the base is not asked again until they are
// used up. With Repeat=3 the first poll finds the base on and sets the counter to 1, the second
// raises it to 2, the third reaches 3 and resets; all three return 1. The reset includes the base,
// so a periodic base starts its period anew from there.
int TRepeatingTrigger::IsTriggered()
{
    if (m_repeatCounter == 0) {
        if (!m_baseTrigger->IsOn()) return 0;
        m_repeatCounter = 1;
        return 1;
    }
    ++m_repeatCounter;
    if (m_repeatCounter < m_repeat) return 1;
    Reset();
    return 1;
}

void TRepeatingTrigger::WriteMembers(std::ostream& stream) const
{
    stream << "(" << '\n' << "Repeat=";
    WriteTextNumber(stream, m_repeat) << '\n' << "Basetrigger=";
    m_baseTrigger->Write(stream);
    stream << ")" << '\n';
}

void TRepeatingTrigger::ReadMembers(std::istream& stream)
{
    stream >> InputLiteral('(') >> InputLiteral("Repeat=", 1);
    int repeat = m_repeat;
    ReadTextNumber(stream, repeat);
    if (!stream.fail()) m_repeat = repeat;
    stream >> InputLiteral("Basetrigger=", 1);
    // The status can be dropped because a failed read also fails the stream, and m_baseTrigger
    // keeps its old object, so it is never null. Skipping the call on a failed stream avoids a
    // second error for the same cause.
    if (!stream.fail()) BestEffort(ReadObject(stream, TTrigger::Prototype(), m_baseTrigger, 1));
    stream >> InputLiteral(')');
    Reset();
}

// TIndirectedTrigger

TIndirectedTrigger::TIndirectedTrigger(const std::string& fileName) : TTrigger(1, "")
{
    // A name that is too long is refused rather than cut, since a shortened one could name a
    // different file. The target is then a plain trigger.
    if (fileName.size() > static_cast<size_t>(kMaxFileNameLength)) {
        SetRootErrorFromMap(PROBELIB_TEXTTOOLONG, this, ErrorParameter("$LIMIT", std::to_string(kMaxFileNameLength)));
    } else {
        m_fileName = fileName;
    }
    if (m_fileName.empty()) {
        m_target = std::make_unique<TTrigger>(1, "");
        return;
    }
    // ReadObjectFromFile may replace its argument with the path it found; the copy keeps
    // m_fileName as given, which is what WriteMembers stores.
    std::string path = m_fileName;
    // Passing the standard input as the outer stream means there is no enclosing text to fail.
    // Even when the file cannot be read, m_target receives a copy of the prototype and is not
    // null.
    BestEffort(ReadObjectFromFile(path, TTrigger::Prototype(), m_target, 1, std::string(), &std::cin));
}

// Clones the target already read instead of opening the file again, so later changes to the file
// do not reach the copy.
TIndirectedTrigger::TIndirectedTrigger(const TIndirectedTrigger& other)
    : TTrigger(other),
      m_fileName(other.m_fileName),
      m_target(static_cast<TTrigger*>(other.m_target->Clone().release()))
{
}

// Stores the reference to the file, not the target's own text.
void TIndirectedTrigger::WriteMembers(std::ostream& stream) const
{
    WriteIndirection(stream, m_fileName);
}

void TIndirectedTrigger::ReadMembers(std::istream& stream)
{
    if (!ReadIndirection(stream, m_fileName, kMaxFileNameLength)) return;
    std::string path = m_fileName;
    // Here the enclosing stream is the outer one, so a file that cannot be read also fails the
    // text that names it. The previous target stays in place in that case.
    BestEffort(ReadObjectFromFile(path, TTrigger::Prototype(), m_target, 1, std::string(), &stream));
}
