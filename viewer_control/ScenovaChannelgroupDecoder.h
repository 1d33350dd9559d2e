#pragma once
// Unpacks the channel groups the host streams to the viewer and hands every
// value to the scene mapping registered for its channel. A channel is known
// by its group's control path name, the group number and its position in the
// group (from 0). The bytes, little-endian, as the host's encoder writes them:
//
//   u16 field mask (1 payload, 4 status, 8 time stamp) | u16 name length | name
//   | u32 group number | u16 channel count | per channel: u8 type (1 1D, 2 3D,
//   3 6D, 4 Time), payload, i32 status, i32 time stamp (as the mask selects)
//
//   ScenovaChannelgroupDecoder decoder;
//   BestEffort(decoder.Register1D("Out", 0, 2, &mapping));   // mapping outlives its registration
//   if (decoder.DecodeChannelgroup(bytes.data(), bytes.size()) != 0) { /* the thread's error tree says why */ }
//
// The decoder reads only the bytes it is given: a group that announces more
// than arrived, or a value type the viewer does not know, stops decoding with
// an error after the channels before it were delivered. The callbacks are not
// owned: the component clears the registrations before it deletes them.
// Values reach a callback in the decoder's own reused value objects, valid
// during the call. One thread (the viewer's); no lock.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/ZValue.h"
#include "viewer_control/ZValueDecodingCallbackInterface.h"

inline constexpr int SCENOVACHANNELGROUPDECODER_DECODECHANNELGROUP_TYPEMISMATCH = 1290100;
inline constexpr int SCENOVACHANNELGROUPDECODER_REGISTER = 1290101;
inline constexpr int SCENOVACHANNELGROUPDECODER_REGISTER1D_CHANNELALREADYREGISTERED = 1290102;
inline constexpr int SCENOVACHANNELGROUPDECODER_REGISTER3D_CHANNELALREADYREGISTERED = 1290103;
inline constexpr int SCENOVACHANNELGROUPDECODER_REGISTER6D_CHANNELALREADYREGISTERED = 1290104;
inline constexpr int SCENOVACHANNELGROUPDECODER_REGISTERTIME_CHANNELALREADYREGISTERED = 1290105;
inline constexpr int SCENOVACHANNELGROUPDECODER_REGISTER_CHANNELOUTOFRANGE = 1290106;
inline constexpr int SCENOVACHANNELGROUPDECODER_DECODECHANNELGROUP_TRUNCATED = 1290107;
inline constexpr int SCENOVACHANNELGROUPDECODER_DECODECHANNELGROUP_UNKNOWNVALUETYPE = 1290108;
inline constexpr int ZVALUEDECODINGCALLBACKINTERFACE1D_ATTACHTODECODER = 1290400;
inline constexpr int ZVALUEDECODINGCALLBACKINTERFACE3D_ATTACHTODECODER = 1290500;
inline constexpr int ZVALUEDECODINGCALLBACKINTERFACE6D_ATTACHTODECODER = 1290600;
inline constexpr int ZVALUEDECODINGCALLBACKINTERFACETIME_ATTACHTODECODER = 1290700;

class ScenovaChannelgroupDecoder {
public:
    // The last channel a group can carry: the channel count travels as 16 bits.
    static constexpr unsigned int kMaxChannelNumber = 65534;

    ScenovaChannelgroupDecoder();
    virtual ~ScenovaChannelgroupDecoder();
    ScenovaChannelgroupDecoder(const ScenovaChannelgroupDecoder&) = delete;
    ScenovaChannelgroupDecoder& operator=(const ScenovaChannelgroupDecoder&) = delete;

    // Delivers the group's values: 0, or the root error that stopped it
    // (a value on a channel registered for another type, a short group, an
    // unknown value type). A group without the payload bit delivers nothing.
    [[nodiscard]] int DecodeChannelgroup(const uint8_t* bytes, size_t size);

    // Has the callback attach itself: 0, or its error with this cascade on top.
    [[nodiscard]] int Register(const std::string& controlPathName, int groupNumber, unsigned int channelNumber,
                               ZValueDecodingCallbackInterface* decodingCallback);
    // Registers the callback for the channel and gives it the thresholds. A 1D
    // callback is refused on a channel that any callback holds; a 3D or 6D one
    // only on a channel that a callback of its own type holds. Channels beyond
    // kMaxChannelNumber are refused.
    [[nodiscard]] int Register1D(const std::string& controlPathName, int groupNumber, unsigned int channelNumber,
                                 ZValueDecodingCallbackInterface1D* decodingCallback);
    [[nodiscard]] int Register3D(const std::string& controlPathName, int groupNumber, unsigned int channelNumber,
                                 ZValueDecodingCallbackInterface3D* decodingCallback);
    [[nodiscard]] int Register6D(const std::string& controlPathName, int groupNumber, unsigned int channelNumber,
                                 ZValueDecodingCallbackInterface6D* decodingCallback);

    bool IsChannelRegistered(std::string_view controlPathName, int groupNumber, unsigned int channelNumber) const;
    void MarkChannelRegistered(const std::string& controlPathName, int groupNumber, unsigned int channelNumber);
    // Forgets every registration; thresholds stay.
    virtual void ClearRegistrations();

    // Stored and passed to every registered callback.
    void SetMeaningfulThreshold(float threshold);
    void SetNominalThreshold(float threshold);

private:
    template <class Callback>
    struct CallbackTable {
        std::string controlPathName;
        int groupNumber = 0;
        std::vector<Callback*> callbacks;   // by channel number; null where none
    };
    struct RegistrationMask {
        std::string controlPathName;
        int groupNumber = 0;
        std::vector<bool> channels;
    };

    // The tables of one group's channels; mask null for a group none registered.
    struct GroupTables {
        const RegistrationMask* mask = nullptr;
        CallbackTable<ZValueDecodingCallbackInterface1D>* table1D = nullptr;
        CallbackTable<ZValueDecodingCallbackInterface3D>* table3D = nullptr;
        CallbackTable<ZValueDecodingCallbackInterface6D>* table6D = nullptr;
        // table3D's callbacks, none without it: the run of points starts from them.
        ZValueDecodingCallbackInterface3D* const* points = nullptr;
        size_t pointCount = 0;
    };

    // The group decoded last, kept until a registration changes (its tables
    // and their callbacks stay where they are until then). A control path of
    // up to four letters and the group number lie within the eight header
    // bytes before the channel count: with the path's length they know the
    // group again in one compare. A longer path (or a short one whose word
    // took in another mask) is compared letter by letter.
    struct LastGroup {
        static constexpr uint32_t kNoShortName = 0xFFFFFFFF;   // no wire length is this
        GroupTables tables;
        uint64_t headerWord = 0;
        uint32_t shortNameLength = kNoShortName;
    };

    // header: the group's bytes, at least the whole header of a path of
    // nameLength letters.
    const GroupTables& FindGroupTables(const uint8_t* header, uint16_t nameLength, std::string_view name,
                                       int groupNumber);
    const GroupTables& LookUpGroupTables(uint64_t headerWord, std::string_view name, int groupNumber);
    template <class Callback>
    static CallbackTable<Callback>* FindTable(std::vector<CallbackTable<Callback>>& tables, std::string_view name,
                                              int groupNumber);
    const RegistrationMask* FindMask(std::string_view name, int groupNumber) const;
    template <class Callback>
    int RegisterTyped(std::vector<CallbackTable<Callback>>& tables, const std::string& controlPathName,
                      int groupNumber, unsigned int channelNumber, Callback* callback, bool refuseAnyHolder,
                      int occupiedCode);
    template <class Callback>
    void PassThresholds(Callback* callback) const;
    // The short group's root error: its code.
    [[gnu::cold, gnu::noinline]] int ReportShortGroup();
    // Delivers the count values from at of a group with one of the host's masks.
    template <uint16_t kMask>
    int DecodeGroupValues(const char* at, const char* end, size_t count, const GroupTables& tables);
    // Delivers the values of channels channel to count from at; kMask the
    // group's mask when it is one of the host's, 0 for any other (then anyMask).
    template <uint16_t kMask>
    [[gnu::noinline]] int DecodeValues(uint16_t anyMask, const char* at, const char* end, size_t channel,
                                       size_t count, const GroupTables& tables);
    // Hands the whole points at at to the callbacks of channels 0 on, up to
    // limit or the first channel without one or value that is not such a
    // point: the channel reached, at moved past what was read.
    template <uint16_t kMask>
    size_t DeliverWholePoints(const char*& at, const char* end, size_t limit,
                              ZValueDecodingCallbackInterface3D* const* callbacks);
    // Reads one value of the value's type at at: the position past it, or
    // null once the error that stops the group is set (always a short group).
    template <class Value>
    const char* ReadValue(uint16_t mask, const char* at, const char* end, Value& value);
    // ReadValue's part for a value the inline decode left.
    template <class Value>
    const char* ReadValueJudged(uint16_t mask, const char* at, const char* end, Value& value);

    ZValue1D m_value1D;
    ZValue3D m_value3D;
    ZValue6D m_value6D;
    ZValueTime m_valueTime;
    std::vector<CallbackTable<ZValueDecodingCallbackInterface1D>> m_tables1D;
    std::vector<CallbackTable<ZValueDecodingCallbackInterface3D>> m_tables3D;
    std::vector<CallbackTable<ZValueDecodingCallbackInterface6D>> m_tables6D;
    std::vector<RegistrationMask> m_masks;
    LastGroup m_lastGroup;      // emptied whenever a table, mask or callback table grows or all go
    GroupTables m_foundGroup;   // the last group looked up, registered or not
    float m_nominalThreshold = 0.0f;
    float m_meaningfulThreshold = 100.0f;
};
