#include "viewer_control/ScenovaChannelgroupDecoder.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "archive/ZValueEncoding.h"
#include "core/ZErrorReport.h"

namespace {

// A new or enlarged table reaches this far past the channel, so that the
// neighbouring channels of a group register without growing it again.
constexpr size_t kTableSlack = 99;

// The header's fixed fields: mask, name length, group number, channel count.
constexpr size_t kFixedHeaderBytes = 2 + 2 + 4 + 2;

// A little-endian field at at; the wire and every platform of ours are little-endian.
template <class T>
T LoadField(const uint8_t* at)
{
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

// A table's callbacks by channel, null beyond its end.
template <class Callback>
struct ChannelgroupCallbacks {
    Callback* const* at = nullptr;
    size_t size = 0;
    Callback* operator[](size_t channel) const { return channel < size ? at[channel] : nullptr; }
};

template <class Table>
auto ChannelgroupCallbacksOf(const Table* table)
{
    using Callback = std::remove_pointer_t<typename decltype(table->callbacks)::value_type>;
    if (table == nullptr) return ChannelgroupCallbacks<Callback>{};
    return ChannelgroupCallbacks<Callback>{table->callbacks.data(), table->callbacks.size()};
}

// Group names are a few letters ("std"): compared in line, without a
// library call for every group.
bool IsSameName(const std::string& known, std::string_view name)
{
    if (known.size() != name.size()) return false;
    const char* const a = known.data();
    const char* const b = name.data();
    for (size_t i = 0; i < name.size(); ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

template <class Callback, class Table>
Callback* CallbackAt(Table* table, size_t channel)
{
    if (table == nullptr || channel >= table->callbacks.size()) return nullptr;
    return table->callbacks[channel];
}

}  // namespace

ZValueDecodingCallbackInterface::~ZValueDecodingCallbackInterface() = default;

template <class Value>
int ZValueDecodingCallbackInterfaceOf<Value>::AttachToDecoder(const std::string& controlPathName, int groupNumber,
                                                              unsigned int channelNumber,
                                                              ScenovaChannelgroupDecoder* decoder)
{
    int status = 0;
    int code = 0;
    if constexpr (std::is_same_v<Value, ZValue1D>) {
        code = ZVALUEDECODINGCALLBACKINTERFACE1D_ATTACHTODECODER;
        status = decoder == nullptr ? code : decoder->Register1D(controlPathName, groupNumber, channelNumber, this);
    } else if constexpr (std::is_same_v<Value, ZValue3D>) {
        code = ZVALUEDECODINGCALLBACKINTERFACE3D_ATTACHTODECODER;
        status = decoder == nullptr ? code : decoder->Register3D(controlPathName, groupNumber, channelNumber, this);
    } else {
        code = ZVALUEDECODINGCALLBACKINTERFACE6D_ATTACHTODECODER;
        status = decoder == nullptr ? code : decoder->Register6D(controlPathName, groupNumber, channelNumber, this);
    }
    return status == 0 ? 0 : AddCascadedError(code, this);
}

template class ZValueDecodingCallbackInterfaceOf<ZValue1D>;
template class ZValueDecodingCallbackInterfaceOf<ZValue3D>;
template class ZValueDecodingCallbackInterfaceOf<ZValue6D>;

ScenovaChannelgroupDecoder::ScenovaChannelgroupDecoder() = default;
ScenovaChannelgroupDecoder::~ScenovaChannelgroupDecoder() = default;

template <class Callback>
ScenovaChannelgroupDecoder::CallbackTable<Callback>* ScenovaChannelgroupDecoder::FindTable(
    std::vector<CallbackTable<Callback>>& tables, std::string_view name, int groupNumber)
{
    for (CallbackTable<Callback>& table : tables) {
        if (table.groupNumber == groupNumber && table.controlPathName == name) return &table;
    }
    return nullptr;
}

const ScenovaChannelgroupDecoder::RegistrationMask* ScenovaChannelgroupDecoder::FindMask(std::string_view name,
                                                                                          int groupNumber) const
{
    for (const RegistrationMask& mask : m_masks) {
        if (mask.groupNumber == groupNumber && mask.controlPathName == name) return &mask;
    }
    return nullptr;
}

inline const ScenovaChannelgroupDecoder::GroupTables& ScenovaChannelgroupDecoder::FindGroupTables(
    const uint8_t* header, uint16_t nameLength, std::string_view name, int groupNumber)
{
    // The eight bytes that end with the group number: within the header
    // whatever the path's length.
    const uint64_t headerWord = LoadField<uint64_t>(header + nameLength);
    if (nameLength == m_lastGroup.shortNameLength && headerWord == m_lastGroup.headerWord) [[likely]] {
        return m_lastGroup.tables;
    }
    return LookUpGroupTables(headerWord, name, groupNumber);
}

const ScenovaChannelgroupDecoder::GroupTables& ScenovaChannelgroupDecoder::LookUpGroupTables(uint64_t headerWord,
                                                                                              std::string_view name,
                                                                                              int groupNumber)
{
    const RegistrationMask* last = m_lastGroup.tables.mask;
    if (last != nullptr && last->groupNumber == groupNumber && IsSameName(last->controlPathName, name)) {
        return m_lastGroup.tables;
    }
    CallbackTable<ZValueDecodingCallbackInterface3D>* const table3D = FindTable(m_tables3D, name, groupNumber);
    const auto points = ChannelgroupCallbacksOf(table3D);
    m_foundGroup = {FindMask(name, groupNumber), FindTable(m_tables1D, name, groupNumber), table3D,
                    FindTable(m_tables6D, name, groupNumber), points.at, points.size};
    // Every registration marks its channel: a group with tables has a mask.
    if (m_foundGroup.mask != nullptr) {
        // The name's letters lie within the header word only up to four of them.
        const bool shortName = name.size() <= sizeof(headerWord) - sizeof(uint32_t);
        m_lastGroup = {m_foundGroup, headerWord,
                       shortName ? static_cast<uint32_t>(name.size()) : LastGroup::kNoShortName};
    }
    return m_foundGroup;
}

// Whole values of the masks the host sends are read inline; the rest are
// judged out of line in the order the errors are reported. Both give the
// position past the value, or null once the error is set: the cursor never
// goes through memory, so that each value's read does not wait on the last.
template <class Value>
inline const char* ScenovaChannelgroupDecoder::ReadValue(uint16_t mask, const char* at, const char* end, Value& value)
{
    if (const char* next = DecodeWholeValueInto(mask, at, end, value)) [[likely]] return next;
    return ReadValueJudged(mask, at, end, value);
}

template <class Value>
const char* ScenovaChannelgroupDecoder::ReadValueJudged(uint16_t mask, const char* at, const char* end, Value& value)
{
    if (static_cast<size_t>(end - at) < static_cast<size_t>(GetEncodedValueSize(mask, value.GetValueType()))) {
        SetRootErrorFromMap(SCENOVACHANNELGROUPDECODER_DECODECHANNELGROUP_TRUNCATED, this);
        return nullptr;
    }
    const char* cursor = at;
    if (DecodeValueInto(mask, &cursor, end, value) != 0) {
        AddCascadedError(SCENOVACHANNELGROUPDECODER_DECODECHANNELGROUP_TRUNCATED, this);
        return nullptr;
    }
    return cursor;
}

int ScenovaChannelgroupDecoder::ReportShortGroup()
{
    return SetRootErrorFromMap(SCENOVACHANNELGROUPDECODER_DECODECHANNELGROUP_TRUNCATED, this);
}

int ScenovaChannelgroupDecoder::DecodeChannelgroup(const uint8_t* bytes, size_t size)
{
    // Two tests admit the whole header, the second once the name's length is known.
    if (bytes == nullptr || size < kFixedHeaderBytes) [[unlikely]] return ReportShortGroup();
    const uint16_t nameLength = LoadField<uint16_t>(bytes + 2);
    if (size - kFixedHeaderBytes < nameLength) [[unlikely]] return ReportShortGroup();
    const uint16_t mask = LoadField<uint16_t>(bytes);
    const std::string_view name(reinterpret_cast<const char*>(bytes + 4), nameLength);
    const uint32_t group = LoadField<uint32_t>(bytes + 4 + nameLength);
    const uint16_t count = LoadField<uint16_t>(bytes + 8 + nameLength);
    if ((mask & kValueFieldPayload) == 0) return 0;

    // Group numbers travel as u32; routes name them as signed numbers.
    // Looked up once per group: the callbacks are scene mappings, which never
    // change the registrations while the decoder calls them, nor does the
    // decoding (the tables stay where they are).
    const GroupTables& tables = FindGroupTables(bytes, nameLength, name, static_cast<int>(group));
    const char* const at = reinterpret_cast<const char*>(bytes) + kFixedHeaderBytes + nameLength;
    const char* const end = reinterpret_cast<const char*>(bytes) + size;
    // The two masks the host sends get a loop of their own, in which the
    // mask is known and every test of it drops out.
    if (mask == kValueFieldsPayloadAndStatus) {
        return DecodeGroupValues<kValueFieldsPayloadAndStatus>(at, end, count, tables);
    }
    if (mask == kValueFieldsAll) return DecodeGroupValues<kValueFieldsAll>(at, end, count, tables);
    return DecodeValues<0>(mask, at, end, 0, count, tables);
}

// A group of the host's whose values are all whole points on channels with
// mappings ends here: nothing else of the decoding (its frame, its tables)
// is set up for it.
template <uint16_t kMask>
inline int ScenovaChannelgroupDecoder::DecodeGroupValues(const char* at, const char* const end, size_t count,
                                                         const GroupTables& tables)
{
    const size_t channel = DeliverWholePoints<kMask>(at, end, std::min(count, tables.pointCount), tables.points);
    if (channel == count) [[likely]] return 0;
    return DecodeValues<kMask>(kMask, at, end, channel, count, tables);
}

// The host's groups for the viewer are whole points, each channel with its
// mapping: they go through a loop of their own, which keeps everything it
// needs in registers across the mappings' calls, up to the first value that
// is not such a point (DecodeValues takes it from there).
template <uint16_t kMask>
[[gnu::always_inline]] inline size_t ScenovaChannelgroupDecoder::DeliverWholePoints(
    const char*& at, const char* const end, size_t limit, ZValueDecodingCallbackInterface3D* const* callbacks)
{
    // The bytes are checked once for the whole run: each point is then read
    // as one that ends where its size says.
    constexpr size_t kPointBytes = GetEncodedValueSize(kMask, kValueType3D);
    const size_t bytes = static_cast<size_t>(end - at);
    if (limit * kPointBytes > bytes) [[unlikely]] limit = bytes / kPointBytes;   // no overflow: limit < 65536
    const char* cursor = at;
    ZValueDecodingCallbackInterface3D* const* slot = callbacks;
    ZValueDecodingCallbackInterface3D* const* const last = callbacks + limit;
    for (; slot != last; ++slot, cursor += kPointBytes) {
        ZValueDecodingCallbackInterface3D* const callback = *slot;
        if (callback == nullptr || DecodeWholeValueInto(kMask, cursor, cursor + kPointBytes, m_value3D) == nullptr)
            [[unlikely]] {
            break;
        }
        callback->OnValue(&m_value3D);
    }
    at = cursor;
    return static_cast<size_t>(slot - callbacks);
}

template <uint16_t kMask>
int ScenovaChannelgroupDecoder::DecodeValues(uint16_t anyMask, const char* at, const char* const end, size_t channel,
                                             size_t count, const GroupTables& tables)
{
    const uint16_t mask = kMask != 0 ? kMask : anyMask;
    const auto callbacks3D = ChannelgroupCallbacksOf(tables.table3D);
    const auto callbacks1D = ChannelgroupCallbacksOf(tables.table1D);
    const auto callbacks6D = ChannelgroupCallbacksOf(tables.table6D);
    const RegistrationMask* registered = tables.mask;

    // Reads the value at at and hands it to the channel's callback, when
    // there is one: whether it was handed on (at is null once the group
    // proved short).
    auto deliver = [&](auto& value, auto* callback) {
        at = ReadValue(mask, at, end, value);
        if (at == nullptr || callback == nullptr) return false;
        callback->OnValue(&value);
        return true;
    };
    for (; channel < count; ++channel) {
        if (at == end) return SetRootErrorFromMap(SCENOVACHANNELGROUPDECODER_DECODECHANNELGROUP_TRUNCATED, this);
        bool delivered = false;
        switch (static_cast<uint8_t>(*at)) {
        case kValueType1D:
            delivered = deliver(m_value1D, callbacks1D[channel]);
            break;
        case kValueType3D:
            delivered = deliver(m_value3D, callbacks3D[channel]);
            break;
        case kValueType6D:
            delivered = deliver(m_value6D, callbacks6D[channel]);
            break;
        case kValueTypeTime:
            at = ReadValue(mask, at, end, m_valueTime);
            break;
        default:
            // Older viewers passed an unknown type over without reading it, so
            // every later channel of the group was silently lost; a type the
            // viewer does not know is now refused by name.
            return SetRootErrorFromMap(SCENOVACHANNELGROUPDECODER_DECODECHANNELGROUP_UNKNOWNVALUETYPE, this);
        }
        if (at == nullptr) return SCENOVACHANNELGROUPDECODER_DECODECHANNELGROUP_TRUNCATED;
        if (delivered) continue;
        // Not delivered: a value of another type than the channel's callback takes.
        if (registered != nullptr && channel < registered->channels.size() && registered->channels[channel]) {
            return SetRootErrorFromMap(SCENOVACHANNELGROUPDECODER_DECODECHANNELGROUP_TYPEMISMATCH, this);
        }
    }
    return 0;
}

int ScenovaChannelgroupDecoder::Register(const std::string& controlPathName, int groupNumber,
                                         unsigned int channelNumber, ZValueDecodingCallbackInterface* decodingCallback)
{
    if (decodingCallback == nullptr) return 0;
    if (decodingCallback->AttachToDecoder(controlPathName, groupNumber, channelNumber, this) != 0) {
        return AddCascadedError(SCENOVACHANNELGROUPDECODER_REGISTER, this);
    }
    return 0;
}

template <class Callback>
void ScenovaChannelgroupDecoder::PassThresholds(Callback* callback) const
{
    if (callback == nullptr) return;
    callback->SetMeaningfulThreshold(m_meaningfulThreshold);
    callback->SetNominalThreshold(m_nominalThreshold);
}

template <class Callback>
int ScenovaChannelgroupDecoder::RegisterTyped(std::vector<CallbackTable<Callback>>& tables,
                                              const std::string& controlPathName, int groupNumber,
                                              unsigned int channelNumber, Callback* callback, bool refuseAnyHolder,
                                              int occupiedCode)
{
    // A number from a description would otherwise size the tables: channel
    // 4294967295 asked for as many entries.
    if (channelNumber > kMaxChannelNumber) {
        return SetRootErrorFromMap(SCENOVACHANNELGROUPDECODER_REGISTER_CHANNELOUTOFRANGE, this,
                                   ErrorParameter("$channelNumber", std::to_string(channelNumber)));
    }
    CallbackTable<Callback>* table = FindTable(tables, controlPathName, groupNumber);
    const bool occupied = refuseAnyHolder ? IsChannelRegistered(controlPathName, groupNumber, channelNumber)
                                          : CallbackAt<Callback>(table, channelNumber) != nullptr;
    if (occupied) return SetRootErrorFromMap(occupiedCode, this);
    if (table == nullptr) {
        m_lastGroup = {};   // the tables may move
        tables.push_back(CallbackTable<Callback>{controlPathName, groupNumber, {}});
        table = &tables.back();
    }
    if (channelNumber >= table->callbacks.size()) {
        m_lastGroup = {};   // the callbacks move
        table->callbacks.resize(channelNumber + kTableSlack, nullptr);
    }
    table->callbacks[channelNumber] = callback;
    MarkChannelRegistered(controlPathName, groupNumber, channelNumber);
    PassThresholds(callback);
    return 0;
}

int ScenovaChannelgroupDecoder::Register1D(const std::string& controlPathName, int groupNumber,
                                           unsigned int channelNumber, ZValueDecodingCallbackInterface1D* decodingCallback)
{
    return RegisterTyped(m_tables1D, controlPathName, groupNumber, channelNumber, decodingCallback, true,
                         SCENOVACHANNELGROUPDECODER_REGISTER1D_CHANNELALREADYREGISTERED);
}

int ScenovaChannelgroupDecoder::Register3D(const std::string& controlPathName, int groupNumber,
                                           unsigned int channelNumber, ZValueDecodingCallbackInterface3D* decodingCallback)
{
    return RegisterTyped(m_tables3D, controlPathName, groupNumber, channelNumber, decodingCallback, false,
                         SCENOVACHANNELGROUPDECODER_REGISTER3D_CHANNELALREADYREGISTERED);
}

int ScenovaChannelgroupDecoder::Register6D(const std::string& controlPathName, int groupNumber,
                                           unsigned int channelNumber, ZValueDecodingCallbackInterface6D* decodingCallback)
{
    return RegisterTyped(m_tables6D, controlPathName, groupNumber, channelNumber, decodingCallback, false,
                         SCENOVACHANNELGROUPDECODER_REGISTER6D_CHANNELALREADYREGISTERED);
}

bool ScenovaChannelgroupDecoder::IsChannelRegistered(std::string_view controlPathName, int groupNumber,
                                                     unsigned int channelNumber) const
{
    const RegistrationMask* mask = FindMask(controlPathName, groupNumber);
    return mask != nullptr && channelNumber < mask->channels.size() && mask->channels[channelNumber];
}

void ScenovaChannelgroupDecoder::MarkChannelRegistered(const std::string& controlPathName, int groupNumber,
                                                       unsigned int channelNumber)
{
    if (channelNumber > kMaxChannelNumber) return;
    auto found = std::find_if(m_masks.begin(), m_masks.end(), [&](const RegistrationMask& mask) {
        return mask.groupNumber == groupNumber && mask.controlPathName == controlPathName;
    });
    if (found == m_masks.end()) {
        m_lastGroup = {};   // the masks may move
        m_masks.push_back(RegistrationMask{controlPathName, groupNumber, {}});
        found = m_masks.end() - 1;
    }
    if (channelNumber >= found->channels.size()) found->channels.resize(channelNumber + kTableSlack, false);
    found->channels[channelNumber] = true;
}

void ScenovaChannelgroupDecoder::ClearRegistrations()
{
    m_tables1D.clear();
    m_tables3D.clear();
    m_tables6D.clear();
    m_masks.clear();
    m_lastGroup = {};
}

namespace {
template <class Tables, class Set>
void ForEveryCallback(Tables& tables, Set set)
{
    for (auto& table : tables) {
        for (auto* callback : table.callbacks) {
            if (callback != nullptr) set(*callback);
        }
    }
}
}  // namespace

void ScenovaChannelgroupDecoder::SetMeaningfulThreshold(float threshold)
{
    m_meaningfulThreshold = threshold;
    auto set = [threshold](auto& callback) { callback.SetMeaningfulThreshold(threshold); };
    ForEveryCallback(m_tables1D, set);
    ForEveryCallback(m_tables3D, set);
    ForEveryCallback(m_tables6D, set);
}

void ScenovaChannelgroupDecoder::SetNominalThreshold(float threshold)
{
    m_nominalThreshold = threshold;
    auto set = [threshold](auto& callback) { callback.SetNominalThreshold(threshold); };
    ForEveryCallback(m_tables1D, set);
    ForEveryCallback(m_tables3D, set);
    ForEveryCallback(m_tables6D, set);
}
