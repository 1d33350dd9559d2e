#include "settings/ZMarkerList.h"

#include <istream>
#include <ostream>
#include <sstream>

#include "math/InputLiteral.h"

ZMarkerList::ZMarkerList(int count, const int* amounts)
{
    if (amounts == nullptr) return;
    for (int i = 0; i < count; ++i) Add(i, amounts[i]);
}

void ZMarkerList::Add(int markerIndex, int amount)
{
    m_entries.push_back(Entry{markerIndex, amount});
    m_total += amount;
}

void ZMarkerList::Remove(int markerIndex)
{
    std::erase_if(m_entries, [markerIndex](const Entry& entry) { return entry.markerIndex == markerIndex; });
    m_total = 0;
    for (const Entry& entry : m_entries) m_total += entry.amount;
}

void ZMarkerList::Clear()
{
    m_entries.clear();
    m_total = 0;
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

void ZMarkerList::Parse(std::istream& stream)
{
    Clear();
    if (!stream.good()) return;
    std::vector<Entry> collected;
    int total = 0;
    if (NextIs(stream, InputLiteral('('))) {
        stream >> InputLiteral('(');
        if (NextIs(stream, InputLiteral(')'))) {
            stream >> InputLiteral(')');
            return;
        }
        while (stream.good()) {
            int marker = 0;
            int amount = 0;
            stream >> marker;
            if (marker > 0) --marker;
            if (!stream.good() || NextIsNot(stream, InputLiteral(':'))) return;
            stream >> InputLiteral(':') >> amount;
            if (stream.fail()) return;
            if (static_cast<int>(collected.size()) == kMaxEntries) return;   // more than a list may hold
            collected.push_back(Entry{marker, amount});
            total += amount;
            if (NextIs(stream, InputLiteral(','))) stream >> InputLiteral(',');
            if (stream.fail()) return;
            if (NextIs(stream, InputLiteral(')'))) {
                stream >> InputLiteral(')');
                break;
            }
        }
        if (stream.fail()) return;
    } else {
        int amount = 0;
        stream >> amount;
        if (stream.fail()) return;
        collected.push_back(Entry{0, amount});
        total = amount;
    }
    m_entries = std::move(collected);
    m_total = total;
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
    list.Parse(stream);
    return stream;
}
