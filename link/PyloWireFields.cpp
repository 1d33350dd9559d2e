#include "link/PyloWireFields.h"

#include <array>

#include "archive/ZValue.h"
#include "archive/ZValueEncoding.h"
#include "core/ZAnyObject.h"
#include "core/ZErrorReport.h"
#include "link/ZCoreEvent.h"
#include "net/ZCodec.h"

namespace {

constexpr int kEventNotDecodable = 137202;     // ZMESSAGEPYLOSERVER2PYLOCLIENT_EVENTNOTIFICATION_DECODE_NOTEVENT
constexpr int kEventNotCreatable = 137203;     // ..._DECODE_INSTANCE
constexpr size_t kLargestEncodedValue = 1 + 96 + 4 + 4;   // a 6D value with every field

// Marks the cursor as run past its span, so that the connection refuses the frame.
void MarkOverrun(WireReader& cursor)
{
    cursor.Skip(cursor.Remaining() + 1);
}

// The fewest bytes one value can take under the mask: its type byte, the
// smallest payload and the status and time stamp the mask selects.
size_t SmallestValueSize(uint16_t mask)
{
    size_t size = 1;
    if (mask & kValueFieldPayload) size += 8;
    if (mask & kValueFieldStatus) size += 4;
    if (mask & kValueFieldTimestamp) size += 4;
    return size;
}

}  // namespace

int PyloCompressedText::Compress(const std::string& plain)
{
    text = plain;
    return CompressBlock(plain);
}

int PyloCompressedText::CompressBlock(const std::string& plain)
{
    ZCodecZLib codec(-1);
    status = static_cast<int>(codec.Encode(block, plain));
    if (status != 0) block.clear();
    return status;
}

uint32_t WireSize(const PyloCompressedText& field)
{
    return static_cast<uint32_t>(2 + field.block.size());
}

void WirePut(WireWriter& cursor, const PyloCompressedText& field)
{
    cursor.PutText(field.block);
}

void WireGet(WireReader& cursor, PyloCompressedText& field)
{
    field.status = 0;
    if (!cursor.GetText(field.block)) return;
    ZCodecZLib codec(-1);
    field.status = static_cast<int>(codec.Decode(field.text, field.block));
    // The message object is kept for the next frame of its class: a refused
    // block must not leave the room it grew (or the last text's) behind.
    if (field.status != 0) std::string().swap(field.text);
}

PyloCycleTable::PyloCycleTable() = default;
PyloCycleTable::~PyloCycleTable() = default;
PyloCycleTable::PyloCycleTable(PyloCycleTable&&) noexcept = default;
PyloCycleTable& PyloCycleTable::operator=(PyloCycleTable&&) noexcept = default;

uint32_t WireSize(const PyloCycleTable& field)
{
    uint32_t size = 6;
    for (const PyloCycleTable::Sample& sample : field.samples) {
        for (const std::unique_ptr<ZValue>& value : sample) {
            if (value) size += static_cast<uint32_t>(GetEncodedSizeOfValue(field.fieldMask, *value));
        }
    }
    return size;
}

void WirePut(WireWriter& cursor, const PyloCycleTable& field)
{
    cursor.PutU16(field.sampleCount);
    cursor.PutU16(field.valueCount);
    cursor.PutU16(field.fieldMask);
    // Each value straight into the frame, in the room its type and the mask take.
    for (const PyloCycleTable::Sample& sample : field.samples) {
        for (const std::unique_ptr<ZValue>& value : sample) {
            if (!value) continue;
            const auto room = static_cast<size_t>(GetEncodedSizeOfValue(field.fieldMask, *value));
            auto* out = reinterpret_cast<char*>(cursor.Reserve(room));
            if (out == nullptr) return;   // the cursor says it overran
            EncodeValue(field.fieldMask, value.get(), &out);
        }
    }
}

void PyloCycleTable::KeepForReuse()
{
    for (Sample& row : samples) {
        for (std::unique_ptr<ZValue>& value : row) {
            if (!value) continue;
            const auto type = static_cast<size_t>(value->GetValueType());
            if (type < spareValues.size() && spareValues[type].size() < kMaxSpareValues) {
                spareValues[type].push_back(std::move(value));
            }
        }
        row.clear();
        if (spareRows.size() < kMaxSpareValues) spareRows.push_back(std::move(row));
    }
    samples.clear();
}

namespace {

// A spare value of the type to decode into; null when none is kept.
std::unique_ptr<ZValue> TakeSpare(PyloCycleTable& table, int type)
{
    if (type < 0 || static_cast<size_t>(type) >= table.spareValues.size()) return nullptr;
    PyloCycleTable::Sample& spares = table.spareValues[static_cast<size_t>(type)];
    if (spares.empty()) return nullptr;
    std::unique_ptr<ZValue> value = std::move(spares.back());
    spares.pop_back();
    return value;
}

}  // namespace

void WireGet(WireReader& cursor, PyloCycleTable& field)
{
    field.KeepForReuse();
    field.status = 0;
    if (!cursor.GetU16(field.sampleCount) || !cursor.GetU16(field.valueCount) || !cursor.GetU16(field.fieldMask)) {
        return;
    }
    // N x M values cannot take fewer bytes than this; a count that the frame
    // cannot hold is refused before anything is allocated.
    const uint64_t values = uint64_t{field.sampleCount} * field.valueCount;
    if (values * SmallestValueSize(field.fieldMask) > cursor.Remaining()) {
        MarkOverrun(cursor);
        return;
    }
    field.samples.resize(field.sampleCount);
    std::array<char, kLargestEncodedValue> bytes;
    for (PyloCycleTable::Sample& sample : field.samples) {
        if (!field.spareRows.empty()) {
            sample = std::move(field.spareRows.back());
            field.spareRows.pop_back();
        }
        sample.reserve(field.valueCount);
        for (uint16_t j = 0; j < field.valueCount; ++j) {
            uint8_t type = 0;
            if (!cursor.GetU8(type)) return;
            // A type byte that names no value cannot be sized: nothing after it
            // can be found, so the whole cycle is refused rather than a sample
            // delivered with a hole in it.
            if (type < kValueType1D || type > kValueTypeCentroid) {
                field.status = SetRootErrorFromMap(kErrValueUnknownType, nullptr);
                field.samples.clear();
                return;
            }
            const size_t size = static_cast<size_t>(GetEncodedValueSize(field.fieldMask, type));
            bytes[0] = static_cast<char>(type);
            if (!cursor.GetBytes(bytes.data() + 1, size - 1)) {
                field.samples.clear();
                return;
            }
            const char* in = bytes.data();
            std::unique_ptr<ZValue> value = TakeSpare(field, type);
            if (const int result = DecodeValueReusing(field.fieldMask, &in, bytes.data() + size, &value);
                result != 0) {
                field.status = result;
                field.samples.clear();
                return;
            }
            sample.push_back(std::move(value));
        }
    }
}

PyloEventMember::PyloEventMember() = default;
PyloEventMember::~PyloEventMember() = default;
PyloEventMember::PyloEventMember(PyloEventMember&&) noexcept = default;
PyloEventMember& PyloEventMember::operator=(PyloEventMember&&) noexcept = default;

uint32_t WireSize(const PyloEventMember& field)
{
    return 2 + (field.event ? field.event->GetEncodedSize() : 0);
}

void WirePut(WireWriter& cursor, const PyloEventMember& field)
{
    if (!field.event) {
        cursor.PutU16(0);
        return;
    }
    cursor.PutU16(static_cast<uint16_t>(field.event->GetClassID()));
    field.event->Encode(cursor);
}

void WireGet(WireReader& cursor, PyloEventMember& field)
{
    field.event.reset();
    field.status = 0;
    uint16_t classId = 0;
    if (!cursor.GetU16(classId)) return;
    const ZClassInfo* info = ZAnyObject::FindClassInfo(classId);
    if (info == nullptr || info->IsKindOf(ZCoreEvent::ClassInfo().m_classId) != 1) {
        field.status = SetRootErrorFromMap(kEventNotDecodable, nullptr);
        return;
    }
    std::unique_ptr<ZAnyObject> made = info->CreateObject();
    auto* event = dynamic_cast<ZCoreEvent*>(made.get());
    if (event == nullptr) {
        field.status = SetRootErrorFromMap(kEventNotCreatable, nullptr);
        return;
    }
    made.release();
    field.event.reset(event);
    field.status = event->Decode(cursor);
}
