#pragma once
// The probe library's triggers: yes/no event sources that are polled, never
// waited on. IsOn answers the level now; IsTriggered answers whether the
// trigger fires now and may consume the event; Reset restarts the state. A
// trigger is on when its raw signal (GetSignal) equals ActiveHigh.
//
//   TPeriodicTrigger every(0.5, 1);                // fires every half second
//   TKeyTrigger enter("\r", 1);                    // fires on Enter
//   if (enter.IsTriggered()) ...                   // once per press
//
// Kinds: constant, periodic (on the process clock of ProcessClock.h), key (on
// the key source of KeySource.h), repeating (stretches another trigger's firing
// over several polls) and indirected (the real trigger read from a file). All
// belong to the trigger family of the keyword text format (TObject.h), whose
// root keyword is "NONE".
//
// A trigger is polled by one thread at a time, its owner's; several owners
// may poll on several threads. Every key trigger that exists is listed
// process-wide (at most kMaxKeyTriggers at once, the prototype among them): a
// poll of any of them drains the key source and hands each key to the first
// listed trigger that takes it. A key trigger beyond the limit is not listed
// and never fires; its construction raises PROBELIB_KEYTRIGGERLIST_FULL. The
// list is locked: one poll at a time drains the key source.

#include <atomic>
#include <memory>
#include <string>

#include "probe_calibration/TObject.h"

class TTrigger : public TObject {
    TOBJECT_CLASS(TTrigger)

public:
    // Longest description, key list and file name a trigger holds.
    static constexpr int kMaxTextLength = 79;

    TTrigger(int activeHigh, const std::string& description);
    TTrigger(const TTrigger& other);

    virtual int GetSignal();
    virtual void Reset() {}
    virtual int IsOn();
    virtual int IsTriggered();

    int GetActiveHigh() const { return m_activeHigh; }
    const std::string& GetDescription() const { return m_description; }

protected:
    // Reads "ActiveHigh=" and its value (stored as 1 or 0).
    void ReadActiveHigh(std::istream& stream);

    int m_activeHigh;
    std::string m_description;
};

class TConstantTrigger : public TTrigger {
    TOBJECT_CLASS(TConstantTrigger)

public:
    explicit TConstantTrigger(int activeHigh);
    int GetSignal() override { return 1; }
    void WriteMembers(std::ostream& stream) const override;
    void ReadMembers(std::istream& stream) override;
};

class TPeriodicTrigger : public TTrigger {
    TOBJECT_CLASS(TPeriodicTrigger)

public:
    TPeriodicTrigger(double period, int activeHigh);
    TPeriodicTrigger(const TPeriodicTrigger& other);
    // 1 once per whole period of the process clock; periods that passed
    // unpolled are skipped, keeping the schedule's phase. Always 1 for a
    // period of 0 or less.
    int GetSignal() override;
    void Reset() override;
    void WriteMembers(std::ostream& stream) const override;
    void ReadMembers(std::istream& stream) override;

    double GetPeriod() const { return m_period; }
    double GetNextTime() const { return m_nextTime; }

private:
    double m_period;
    double m_periodMs;
    double m_nextTime = 0.0;
};

class TKeyTrigger : public TTrigger {
    TOBJECT_CLASS(TKeyTrigger)

public:
    static constexpr int kMaxKeyTriggers = 10;

    // keys: plain keys by their codes, extended keys as 0xE0 and their second
    // code (Up "\xE0H", Down "\xE0P", Delete "\xE0S"); at most kMaxTextLength
    // bytes (a longer list is cut with PROBELIB_TEXTTOOLONG raised).
    TKeyTrigger(const std::string& keys, int activeHigh);
    TKeyTrigger(const TKeyTrigger& other);
    ~TKeyTrigger() override;

    int GetSignal() override;
    void Reset() override { m_pressed = 0; }
    int IsTriggered() override;
    void WriteMembers(std::ostream& stream) const override;
    void ReadMembers(std::istream& stream) override;

    const std::string& GetKeys() const { return m_keys; }

private:
    void Enlist();
    // Whether a key read from the source belongs to this trigger.
    bool Takes(int code, bool extended) const;

    std::atomic<int> m_pressed{0};   // set by any poll that takes one of its keys
    std::string m_keys;
    bool m_listed = false;
};

class TRepeatingTrigger : public TTrigger {
    TOBJECT_CLASS(TRepeatingTrigger)

public:
    // base: cloned; null gives a default TTrigger (1, "").
    TRepeatingTrigger(int repeat, const TTrigger* base);
    TRepeatingTrigger(const TRepeatingTrigger& other);

    void Reset() override;
    int IsOn() override { return m_baseTrigger->IsOn(); }
    // Answers 1 on max(Repeat, 2) consecutive polls from a firing of the base.
    int IsTriggered() override;
    void WriteMembers(std::ostream& stream) const override;
    void ReadMembers(std::istream& stream) override;

    int GetRepeat() const { return m_repeat; }
    const TTrigger& GetBaseTrigger() const { return *m_baseTrigger; }

private:
    int m_repeat;
    std::unique_ptr<TTrigger> m_baseTrigger;   // owned, never null
    int m_repeatCounter = 0;
};

class TIndirectedTrigger : public TTrigger {
    TOBJECT_CLASS(TIndirectedTrigger)

public:
    // Reads the target from fileName in the working directory; an empty name
    // gives a default TTrigger (1, ""), a file that does not read a default
    // TTrigger as well (reported). Names longer than kMaxFileNameLength are
    // refused the same way.
    explicit TIndirectedTrigger(const std::string& fileName);
    TIndirectedTrigger(const TIndirectedTrigger& other);

    static constexpr int kMaxFileNameLength = 259;

    int GetSignal() override { return m_target->GetSignal(); }
    void Reset() override { m_target->Reset(); }
    int IsOn() override { return m_target->IsOn(); }
    int IsTriggered() override { return m_target->IsTriggered(); }
    void WriteMembers(std::ostream& stream) const override;
    // Reads the file name, then the target from that file; a target that does
    // not read keeps the previous one and fails the stream.
    void ReadMembers(std::istream& stream) override;

    const std::string& GetFileName() const { return m_fileName; }
    const TTrigger& GetTarget() const { return *m_target; }

private:
    std::string m_fileName;
    std::unique_ptr<TTrigger> m_target;   // owned, never null
};
