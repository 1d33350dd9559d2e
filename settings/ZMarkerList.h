#pragma once
// How many LEDs sit on each marker input in image mode: a list of (marker
// index, amount) pairs with their total. Several entries may name one
// marker; their amounts add up. Stored as text: "(1:5, 3:2)" for marker 0
// with 5 and marker 2 with 2 (the text counts markers from 1); an empty
// list is the empty text.
//
// A value type: copies are deep, one thread at a time.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class ZMarkerList {
public:
    // Texts with more entries are refused (the list is left empty).
    static constexpr int kMaxEntries = 255;
    // The amounts of a list, counted without their signs, add up to at most this, so
    // that the total, each marker's amount and every total after a removal fit an int.
    // A settings file can hold any numbers: (1:2147483647, 2:1) would overflow the total.
    static constexpr int64_t kMaxAmountSum = INT32_MAX;

    ZMarkerList() = default;
    // Entries (0, amounts[0]) ... (count-1, amounts[count-1]); null or 0: empty. The
    // amounts past kMaxAmountSum are left out.
    ZMarkerList(int count, const int* amounts);

    // Appends one entry and adds the amount to the total. False, and the list
    // unchanged, when the amounts would add up past kMaxAmountSum.
    [[nodiscard]] bool Add(int markerIndex, int amount);
    // Removes every entry of the marker; the total follows.
    void Remove(int markerIndex);
    void Clear();

    int GetCount() const { return static_cast<int>(m_entries.size()); }
    int GetTotal() const { return m_total; }
    // The entry at the index: true; otherwise 0 into both and false.
    [[nodiscard]] bool GetEntry(int index, int* markerIndex, int* amount) const;
    // The sum of the amounts of every entry of the marker.
    int GetAmount(int markerIndex) const;

    // The text form; empty for an empty list.
    std::string ToText() const;
    // Parses the text form; a malformed text leaves the list empty. False only for a
    // text whose amounts add up past kMaxAmountSum: the list is left empty as well, the
    // stream failed, and the caller reports it.
    [[nodiscard]] bool Parse(std::istream& stream);

private:
    struct Entry {
        int markerIndex;
        int amount;
    };
    // Within kMaxAmountSum, with the sizes of the amounts.
    static bool FitsSum(int64_t sizes, int amount);

    std::vector<Entry> m_entries;
    int m_total = 0;
    int64_t m_sizes = 0;   // the amounts without their signs, added up
};

std::ostream& operator<<(std::ostream& stream, const ZMarkerList& list);
std::ostream& operator<<(std::ostream& stream, const ZMarkerList* list);   // null writes nothing
std::istream& operator>>(std::istream& stream, ZMarkerList& list);
