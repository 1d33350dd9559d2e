#pragma once
// How the controller service hands camera cycles to its clients: every
// cycle as a stream, only the latest, or through a linear or a ring buffer.
// Held by the cycle settings, which get and set it as one code (1, 2, 4, 8).
//
// Four int flags; the setters keep at most one set, while reading a file or
// decoding a payload stores what it finds. Archive form: the four keys as
// INT elements; reading stops at the first failing key and returns 9100
// (with 9100 + the key's index cascaded), writing returns 9104 + the index.
// Wire form: four bytes, the low byte of each flag, decoded as signed.
// Used by one thread at a time.

#include <cstdint>
#include <iosfwd>

#include "core/ZAnyObject.h"

class WireReader;
class WireWriter;

class ZDataExchangeMode : public ZAnyObject {
    VORN_DECLARE_CLASS(ZDataExchangeMode)
public:
    ZDataExchangeMode() = default;
    ~ZDataExchangeMode() override = default;

    bool IsStreamAll() const { return m_streamAll != 0; }
    bool IsStreamLatest() const { return m_streamLatest != 0; }
    bool IsBufferedLinear() const { return m_bufferedLinear != 0; }
    bool IsBufferedRing() const { return m_bufferedRing != 0; }
    // True selects this mode alone; false clears only this flag.
    void SetStreamAll(bool on) { Select(m_streamAll, on); }
    void SetStreamLatest(bool on) { Select(m_streamLatest, on); }
    void SetBufferedLinear(bool on) { Select(m_bufferedLinear, on); }
    void SetBufferedRing(bool on) { Select(m_bufferedRing, on); }

    // All four flags equal as integers.
    virtual bool IsEqual(const ZDataExchangeMode& other) const;
    virtual bool IsDifferent(const ZDataExchangeMode& other) const { return !IsEqual(other); }

    // 4 bytes; both always 0 (a short payload shows in the cursor's overrun
    // flag and leaves the flags as they were).
    [[nodiscard]] int Encode(WireWriter& cursor) const;
    [[nodiscard]] int Decode(WireReader& cursor);
    uint16_t GetEncodedSize() const;
    // A line end, "\tData Exchange Mode = " and the names of the set flags.
    void Print(std::ostream& stream) const;

    [[nodiscard]] int ReadObject(ZArchive& archive) override;
    [[nodiscard]] int WriteObject(ZArchive& archive) override;

private:
    // The one list of the flags (settings/internal/PayloadFields.h).
    static const auto& FieldList();
    void Select(int32_t& flag, bool on);

    int32_t m_streamAll = 0;
    int32_t m_streamLatest = 1;
    int32_t m_bufferedLinear = 0;
    int32_t m_bufferedRing = 0;
};

enum : int {
    ZDATAEXCHANGEMODE_READOBJECT = 9100,     // 9101..9103: the key that failed
    ZDATAEXCHANGEMODE_WRITEOBJECT = 9104,    // 9104..9107 by key
};
