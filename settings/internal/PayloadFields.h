#pragma once
// One list of a camera-system settings object's fields, from which its
// payload size, encoding, decoding, comparison, copying and archive keys all
// come: the settings-side counterpart of net/WireFields.h, for objects that
// are settings-file objects and wire payloads at once.
//
//   const auto& ZProbeTiming::FieldList()                   // names made up
//   {
//       using T = ZProbeTiming;
//       static constexpr auto fields = std::make_tuple(
//           payload_fields::Number<unsigned long>(&T::m_period, {"Period", 7001, 7011}),
//           payload_fields::Number(&T::m_mode, {"Mode", 7000, 7010, 0}),   // first in the file
//           payload_fields::Number(&T::m_delay, payload_fields::kNotArchived));
//       return fields;
//   }
//   uint32_t ZProbeTiming::GetEncodedSize() const { return payload_fields::SizeOf(*this, FieldList()); }
//
// The list is in wire order. Each field names its archive key (the element
// name and the codes its read and write report) and, where the file's order
// differs from the wire's, its position among the keys. A field type takes
// part by these members (see Number for the plain case):
//
//   Key key;
//   uint32_t Size(const Owner&) const;
//   int Put(WireWriter&, const Owner&) const;                 // 0 or a reported code
//   using Staged = ...;  Staged Stage(const Owner&) const;
//   int Get(WireReader&, Staged&) const;                      // into the staged copy
//   void Commit(Owner&, Staged&) const;
//   bool Equal(const Owner&, const Owner&) const;
//   void Copy(Owner& to, const Owner& from) const;
//   int Read(ZArchive&, Owner&) const;    // 0, the archive's code, or kWrongClass
//   int Write(ZArchive&, Owner&) const;   // 0 or the archive's code
//
// Decoding reads every field into staged copies and hands them to the object
// only when the payload held them all, so a short payload changes nothing.
// Archive reads go straight into the object and stop at the first key that
// fails: the keys read before it keep their new values.

#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "archive/ZArchive.h"
#include "core/ZErrorReport.h"
#include "net/WireCursor.h"
#include "net/WireFields.h"

namespace payload_fields {

// An archive key: the element name, the codes its failed read and write
// report, and its position among the keys (-1: its place in the list).
struct Key {
    const char* name = nullptr;   // null: not stored in settings files
    int readCode = 0;
    int writeCode = 0;
    int position = -1;
};
inline constexpr Key kNotArchived{};

// A field's Read answers this for an object element of a class the key does
// not take; the key's read code is then reported as a new root error.
inline constexpr int kWrongClass = -1;
// GetAll's answer for a payload that ran out before the last field.
inline constexpr int kRanOut = -2;

// A number (or flag) at the member's width in settings files as ArchiveAs
// and on the wire as WireAs (nothing on the wire when onWire is false).
template <class Owner, class Member, class ArchiveAs, class WireAs>
struct Scalar {
    Member Owner::*member;
    Key key;
    bool onWire = true;

    using Staged = Member;
    Member Stage(const Owner& owner) const { return owner.*member; }
    uint32_t Size(const Owner&) const { return onWire ? wirefields::WireSize(WireAs{}) : 0; }
    [[nodiscard]] int Put(WireWriter& cursor, const Owner& owner) const
    {
        if (onWire) wirefields::WirePut(cursor, static_cast<WireAs>(owner.*member));
        return 0;
    }
    [[nodiscard]] int Get(WireReader& cursor, Member& staged) const
    {
        if (!onWire) return 0;
        WireAs value = static_cast<WireAs>(staged);
        wirefields::WireGet(cursor, value);
        staged = static_cast<Member>(value);
        return 0;
    }
    void Commit(Owner& owner, Member& staged) const { owner.*member = staged; }
    bool Equal(const Owner& a, const Owner& b) const { return a.*member == b.*member; }
    void Copy(Owner& to, const Owner& from) const { to.*member = from.*member; }
    [[nodiscard]] int Read(ZArchive& archive, Owner& owner) const
    {
        ArchiveAs value{};
        const int status = archive.ReadObject(key.name, &value);
        if (status == 0) owner.*member = static_cast<Member>(value);
        return status;
    }
    [[nodiscard]] int Write(ZArchive& archive, const Owner& owner) const
    {
        return archive.WriteObject(key.name, static_cast<ArchiveAs>(owner.*member));
    }
};

// Number(&Owner::m_member, key): stored at the member's own width in both
// forms; Number<unsigned long>(...) names the archive type (ULONG), and
// Number<int32_t, int8_t>(...) the wire type as well.
template <class ArchiveAs = void, class WireAs = void, class Owner, class Member>
constexpr auto Number(Member Owner::*member, Key key)
{
    using Archived = std::conditional_t<std::is_void_v<ArchiveAs>, Member, ArchiveAs>;
    using Wired = std::conditional_t<std::is_void_v<WireAs>, Member, WireAs>;
    return Scalar<Owner, Member, Archived, Wired>{member, key};
}

// A value compared and copied only: neither stored nor sent.
template <class Owner, class Member>
constexpr auto CompareOnly(Member Owner::*member)
{
    return Scalar<Owner, Member, Member, Member>{member, kNotArchived, false};
}

// Entry `index` of an array member, stored as a number of its own.
template <class Owner, class T, size_t N>
struct Element {
    std::array<T, N> Owner::*member;
    size_t index;
    Key key;

    using Staged = T;
    T Stage(const Owner& owner) const { return (owner.*member)[index]; }
    uint32_t Size(const Owner&) const { return wirefields::WireSize(T{}); }
    [[nodiscard]] int Put(WireWriter& cursor, const Owner& owner) const
    {
        wirefields::WirePut(cursor, (owner.*member)[index]);
        return 0;
    }
    [[nodiscard]] int Get(WireReader& cursor, T& staged) const
    {
        wirefields::WireGet(cursor, staged);
        return 0;
    }
    void Commit(Owner& owner, T& staged) const { (owner.*member)[index] = staged; }
    bool Equal(const Owner& a, const Owner& b) const { return (a.*member)[index] == (b.*member)[index]; }
    void Copy(Owner& to, const Owner& from) const { (to.*member)[index] = (from.*member)[index]; }
    [[nodiscard]] int Read(ZArchive& archive, Owner& owner) const
    {
        return archive.ReadObject(key.name, &(owner.*member)[index]);
    }
    [[nodiscard]] int Write(ZArchive& archive, const Owner& owner) const
    {
        return archive.WriteObject(key.name, (owner.*member)[index]);
    }
};

// A whole array: its entries in order on the wire, one array element of
// exactly N cells in settings files.
template <class Owner, class T, size_t N>
struct Array {
    std::array<T, N> Owner::*member;
    Key key;

    using Staged = std::array<T, N>;
    Staged Stage(const Owner& owner) const { return owner.*member; }
    uint32_t Size(const Owner&) const { return static_cast<uint32_t>(N) * wirefields::WireSize(T{}); }
    [[nodiscard]] int Put(WireWriter& cursor, const Owner& owner) const
    {
        for (const T& value : owner.*member) wirefields::WirePut(cursor, value);
        return 0;
    }
    [[nodiscard]] int Get(WireReader& cursor, Staged& staged) const
    {
        for (T& value : staged) wirefields::WireGet(cursor, value);
        return 0;
    }
    void Commit(Owner& owner, Staged& staged) const { owner.*member = staged; }
    bool Equal(const Owner& a, const Owner& b) const { return a.*member == b.*member; }
    void Copy(Owner& to, const Owner& from) const { to.*member = from.*member; }
    [[nodiscard]] int Read(ZArchive& archive, Owner& owner) const
    {
        return archive.ReadFixedArray(key.name, (owner.*member).data(), static_cast<int>(N));
    }
    [[nodiscard]] int Write(ZArchive& archive, const Owner& owner) const
    {
        return archive.WriteArray(key.name, (owner.*member).data(), static_cast<int>(N));
    }
};

namespace detail {

template <class Fields, class Visit, size_t... I>
void ForEach(const Fields& fields, Visit&& visit, std::index_sequence<I...>)
{
    (visit(std::integral_constant<size_t, I>{}, std::get<I>(fields)), ...);
}

// Calls visit(index, field) for every field in list order.
template <class... F, class Visit>
void ForEach(const std::tuple<F...>& fields, Visit&& visit)
{
    ForEach(fields, visit, std::index_sequence_for<F...>{});
}

// Calls visit(field) for every archived field in key order, until it
// returns a non-zero status; returns that status or 0.
template <class... F, class Visit>
[[nodiscard]] int ForEachKey(const std::tuple<F...>& fields, Visit&& visit)
{
    int status = 0;
    for (int position = 0; status == 0 && position < static_cast<int>(sizeof...(F)); ++position) {
        ForEach(fields, [&](size_t index, const auto& field) {
            const int fieldPosition = field.key.position >= 0 ? field.key.position : static_cast<int>(index);
            if (status == 0 && field.key.name != nullptr && fieldPosition == position) status = visit(field);
        });
    }
    return status;
}

template <class Owner, class... F, size_t... I>
[[nodiscard]] int GetAll(WireReader& cursor, Owner& owner, const std::tuple<F...>& fields, std::index_sequence<I...>)
{
    std::tuple<typename F::Staged...> staged{std::get<I>(fields).Stage(owner)...};
    int status = 0;
    (void)(((status = std::get<I>(fields).Get(cursor, std::get<I>(staged))) == 0) && ...);
    if (status != 0) return status;
    if (cursor.Overrun()) return kRanOut;
    (std::get<I>(fields).Commit(owner, std::get<I>(staged)), ...);
    return 0;
}

}  // namespace detail

template <class Owner, class... F>
uint32_t SizeOf(const Owner& owner, const std::tuple<F...>& fields)
{
    return std::apply([&](const F&... field) { return (0u + ... + field.Size(owner)); }, fields);
}

// 0, or the first field's non-zero status (the later fields unwritten).
template <class Owner, class... F>
[[nodiscard]] int PutAll(WireWriter& cursor, const Owner& owner, const std::tuple<F...>& fields)
{
    int status = 0;
    std::apply([&](const F&... field) { (void)(((status = field.Put(cursor, owner)) == 0) && ...); }, fields);
    return status;
}

// 0 when every field was decoded and taken over; kRanOut when the payload
// ran out, or the first field's non-zero status: the object then unchanged.
template <class Owner, class... F>
[[nodiscard]] int GetAll(WireReader& cursor, Owner& owner, const std::tuple<F...>& fields)
{
    return detail::GetAll(cursor, owner, fields, std::index_sequence_for<F...>{});
}

template <class Owner, class... F>
bool EqualAll(const Owner& a, const Owner& b, const std::tuple<F...>& fields)
{
    return std::apply([&](const F&... field) { return (true && ... && field.Equal(a, b)); }, fields);
}

template <class Owner, class... F>
void CopyAll(Owner& to, const Owner& from, const std::tuple<F...>& fields)
{
    std::apply([&](const F&... field) { (field.Copy(to, from), ...); }, fields);
}

// Reads the archived fields in key order and stops at the first that fails:
// its read code is cascaded above the archive's error (or reported as a new
// root error for an object of another class) and returned. 0 otherwise.
template <class Owner, class... F>
[[nodiscard]] int ReadAll(ZArchive& archive, Owner& owner, const std::tuple<F...>& fields)
{
    return detail::ForEachKey(fields, [&](const auto& field) {
        const int status = field.Read(archive, owner);
        if (status == kWrongClass) return SetRootErrorFromMap(field.key.readCode, &owner);
        return status == 0 ? 0 : AddCascadedError(field.key.readCode, &owner);
    });
}

// Writes them likewise; the first failure cascades its write code.
template <class Owner, class... F>
[[nodiscard]] int WriteAll(ZArchive& archive, Owner& owner, const std::tuple<F...>& fields)
{
    return detail::ForEachKey(fields, [&](const auto& field) {
        return field.Write(archive, owner) == 0 ? 0 : AddCascadedError(field.key.writeCode, &owner);
    });
}

}  // namespace payload_fields
