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

// Reads little-endian fields from the bytes it was given and nothing beyond.
class GroupCursor {
public:
    GroupCursor(const uint8_t* bytes, size_t size) : m_at(bytes), m_end(bytes + size) {}

    template <class T>
    bool Read(T& value)
    {
        if (Left() < sizeof(T)) return false;
        std::memcpy(&value, m_at, sizeof(T));   // the wire and every platform of ours are little-endian
        m_at += sizeof(T);
        return true;
    }
    bool ReadText(size_t length, std::string_view& text)
    {
        if (Left() < length) return false;
        text = std::string_view(reinterpret_cast<const char*>(m_at), length);
        m_at += length;
        return true;
    }
    size_t Left() const { return static_cast<size_t>(m_end - m_at); }
    const uint8_t* At() const { return m_at; }
    void Skip(size_t count) { m_at += count; }

private:
    const uint8_t* m_at;
    const uint8_t* m_end;
};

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

int ScenovaChannelgroupDecoder::DecodeChannelgroup(const uint8_t* bytes, size_t size)
{
    GroupCursor cursor(bytes, bytes == nullptr ? 0 : size);
    uint16_t mask = 0;
    uint16_t nameLength = 0;
    std::string_view name;
    uint32_t group = 0;
    uint16_t count = 0;
    if (!cursor.Read(mask) || !cursor.Read(nameLength) || !cursor.ReadText(nameLength, name) || !cursor.Read(group) ||
        !cursor.Read(count)) {
        return SetRootErrorFromMap(SCENOVACHANNELGROUPDECODER_DECODECHANNELGROUP_TRUNCATED, this);
    }
    if ((mask & kValueFieldPayload) == 0) return 0;

    // Group numbers travel as u32; routes name them as signed numbers.
    const auto groupNumber = static_cast<int>(group);
    auto* table1D = FindTable(m_tables1D, name, groupNumber);
    auto* table3D = FindTable(m_tables3D, name, groupNumber);
    auto* table6D = FindTable(m_tables6D, name, groupNumber);
    const RegistrationMask* registered = FindMask(name, groupNumber);

    for (size_t channel = 0; channel < count; ++channel) {
        uint8_t type = 0;
        if (cursor.Left() < 1) return SetRootErrorFromMap(SCENOVACHANNELGROUPDECODER_DECODECHANNELGROUP_TRUNCATED, this);
        std::memcpy(&type, cursor.At(), 1);
        // Older viewers passed an unknown type over without reading it, so every
        // later channel of the group was silently lost; a type the viewer does
        // not know is now refused by name.
        if (type < kValueType1D || type > kValueTypeTime) {
            return SetRootErrorFromMap(SCENOVACHANNELGROUPDECODER_DECODECHANNELGROUP_UNKNOWNVALUETYPE, this);
        }
        if (cursor.Left() < static_cast<size_t>(GetEncodedValueSize(mask, type))) {
            return SetRootErrorFromMap(SCENOVACHANNELGROUPDECODER_DECODECHANNELGROUP_TRUNCATED, this);
        }
        const char* at = reinterpret_cast<const char*>(cursor.At());
        const char* end = at + cursor.Left();
        const char* next = at;
        int status = 0;
        bool delivered = false;
        switch (type) {
        case kValueType1D:
            status = DecodeValueInto(mask, &next, end, m_value1D);
            if (auto* callback = CallbackAt<ZValueDecodingCallbackInterface1D>(table1D, channel); status == 0 && callback) {
                callback->OnValue(&m_value1D);
                delivered = true;
            }
            break;
        case kValueType3D:
            status = DecodeValueInto(mask, &next, end, m_value3D);
            if (auto* callback = CallbackAt<ZValueDecodingCallbackInterface3D>(table3D, channel); status == 0 && callback) {
                callback->OnValue(&m_value3D);
                delivered = true;
            }
            break;
        case kValueType6D:
            status = DecodeValueInto(mask, &next, end, m_value6D);
            if (auto* callback = CallbackAt<ZValueDecodingCallbackInterface6D>(table6D, channel); status == 0 && callback) {
                callback->OnValue(&m_value6D);
                delivered = true;
            }
            break;
        default:
            status = DecodeValueInto(mask, &next, end, m_valueTime);
            break;
        }
        if (status != 0) return AddCascadedError(SCENOVACHANNELGROUPDECODER_DECODECHANNELGROUP_TRUNCATED, this);
        if (!delivered && registered != nullptr && channel < registered->channels.size() &&
            registered->channels[channel]) {
            return SetRootErrorFromMap(SCENOVACHANNELGROUPDECODER_DECODECHANNELGROUP_TYPEMISMATCH, this);
        }
        cursor.Skip(static_cast<size_t>(next - at));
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
        tables.push_back(CallbackTable<Callback>{controlPathName, groupNumber, {}});
        table = &tables.back();
    }
    if (channelNumber >= table->callbacks.size()) table->callbacks.resize(channelNumber + kTableSlack, nullptr);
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
