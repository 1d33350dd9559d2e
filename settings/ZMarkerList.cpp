/*
 * Keeps (marker index, amount) entries in the order they were added and turns them into text and
 * back. Add is the gate for new entries: it checks the sum of the amounts' sizes first, so that
 * m_total cannot overflow. Parse fills a second list through the same gate and takes it over at
 * the end, so a malformed or refused text leaves this list empty. The stream operators build on
 * ToText and Parse.
 */
#include "settings/ZMarkerList.h"

#include <cstdlib>
#include <istream>
#include <ostream>
#include <sstream>

#include "core/Status.h"
#include "math/InputLiteral.h"

ZMarkerList::ZMarkerList(int count, const int* amounts)
{
    if (amounts == nullptr) return;
    // A refused amount is skipped and the loop goes on: {2147483647, 1, 0} gives entries for
    // markers 0 and 2.
    for (int i = 0; i < count; ++i) BestEffort(Add(i, amounts[i]));
}

bool ZMarkerList::FitsSum(int64_t sizes, int amount)
{
    // Widened before std::abs, as -2147483648 has no positive int; its size, 2147483648, is one
    // past the limit.
    return sizes + std::abs(static_cast<int64_t>(amount)) <= kMaxAmountSum;
}

bool ZMarkerList::Add(int markerIndex, int amount)
{
    if (!FitsSum(m_sizes, amount)) return false;
    m_entries.push_back(Entry{markerIndex, amount});
    m_total += amount;
    m_sizes += std::abs(static_cast<int64_t>(amount));
    return true;
}

void ZMarkerList::Remove(int markerIndex)
{
    std::erase_if(m_entries, [markerIndex](const Entry& entry) { return entry.markerIndex == markerIndex; });
    m_total = 0;
    m_sizes = 0;
    // Summed afresh over what is left. The sizes left are part of the old m_sizes, so no partial
    // total can leave the int range.
    for (const Entry& entry : m_entries) {
        m_total += entry.amount;
        m_sizes += std::abs(static_cast<int64_t>(entry.amount));
    }
}

void ZMarkerList::Clear()
{
    m_entries.clear();
    m_total = 0;
    m_sizes = 0;
}

bool ZMarkerList::GetEntry(int index, int* markerIndex, int* amount) const
{
    const bool inside = index >= 0 && index < GetCount();
    if (markerIndex != nullptr) *markerIndex = inside ? m_entries[index].markerIndex : 0;
    if (amount != nullptr) *amount = inside ? m_entries[index].amount : 0;
    return inside;
}

int ZMarkerList::GetAmount(int markerIndex) const
{
    int amount = 0;
    for (const Entry& entry : m_entries) {
        if (entry.markerIndex == markerIndex) amount += entry.amount;
    }
    return amount;
}

std::string ZMarkerList::ToText() const
{
    if (m_entries.empty()) return {};
    std::string text = "(";
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(m_entries[i].markerIndex + 1) + ":" + std::to_string(m_entries[i].amount);
    }
    return text + ")";
}

bool ZMarkerList::Parse(std::istream& stream)
{
    Clear();
    if (!stream.good()) return true;
    ZMarkerList collected;
    if (NextIs(stream, InputLiteral('('))) {
        stream >> InputLiteral('(');
        if (NextIs(stream, InputLiteral(')'))) {
            stream >> InputLiteral(')');
            return true;
        }
        while (stream.good()) {
            int marker = 0;
            int amount = 0;
            stream >> marker;
            // Text marker 3 is index 2. Zero and negative numbers stay as they are: "(0:3)" names
            // index 0, "(-2:3)" index -2.
            if (marker > 0) --marker;
            if (!stream.good() || NextIsNot(stream, InputLiteral(':'))) return true;
            stream >> InputLiteral(':') >> amount;
            if (stream.fail()) return true;
            // The 256th entry costs the 255 before it as well, since collected is not taken over.
            if (collected.GetCount() == kMaxEntries) return true;   // more than a list may hold
            if (!collected.Add(marker, amount)) {
                stream.setstate(std::ios::failbit);
                return false;
            }
            if (NextIs(stream, InputLiteral(','))) stream >> InputLiteral(',');
            if (stream.fail()) return true;
            if (NextIs(stream, InputLiteral(')'))) {
                stream >> InputLiteral(')');
                break;
            }
        }
        if (stream.fail()) return true;
    } else {
        // A bare number is an amount for marker 0: "7" becomes "(1:7)".
        int amount = 0;
        stream >> amount;
        if (stream.fail()) return true;
        if (!collected.Add(0, amount)) {
            stream.setstate(std::ios::failbit);
            return false;
        }
    }
    *this = std::move(collected);
    return true;
}

std::ostream& operator<<(std::ostream& stream, const ZMarkerList& list)
{
    return stream << list.ToText();
}

std::ostream& operator<<(std::ostream& stream, const ZMarkerList* list)
{
    if (list != nullptr) stream << *list;
    return stream;
}

std::istream& operator>>(std::istream& stream, ZMarkerList& list)
{
    BestEffort(list.Parse(stream));   // a refused list has set the stream's failbit
    return stream;
}
