#include "settings/ZZ740CycleSettings.h"

#include <algorithm>
#include <numeric>
#include <ostream>

#include "archive/ZArchive.h"
#include "archive/ZArchiveXML.h"
#include "core/ZErrorReport.h"
#include "settings/ZThingsToObserve.h"

VORN_DEFINE_CLASS(ZZ740CycleSettings, ZMessage, 83)

namespace {

constexpr uint16_t kFixedPayloadBytes = 48;

// Reads a value stored in the archive's type Stored into a field of another
// width; the field stays as it was when the read fails.
template <class Stored, class Field>
int ReadAs(ZArchive& archive, const char* key, Field& field)
{
    Stored value{};
    const int status = archive.ReadObject(key, &value);
    if (status == 0) field = static_cast<Field>(value);
    return status;
}

std::unique_ptr<ZControllerInterfaceSettings> CopyOf(const ZControllerInterfaceSettings* board)
{
    if (board == nullptr) return nullptr;
    std::unique_ptr<ZAnyObject> created = board->CreateObject();
    created->Assign(*board);
    return std::unique_ptr<ZControllerInterfaceSettings>(static_cast<ZControllerInterfaceSettings*>(created.release()));
}

// The mask bits and the ZThingsToObserve fields they stand for.
constexpr uint16_t kPixels = 1;
constexpr uint16_t kPixelsMode2 = 2;
constexpr uint16_t kCentroids = 4;
constexpr uint16_t kCameraTemperatures = 8;
constexpr uint16_t kXYZ = 16;
constexpr uint16_t kXYZMode2 = 32;

}  // namespace

ZZ740CycleSettings::ZZ740CycleSettings() : ZMessage(0) {}

ZZ740CycleSettings::ZZ740CycleSettings(const ZZ740CycleSettings& other) : ZMessage(other)
{
    Assign(other);
}

ZZ740CycleSettings& ZZ740CycleSettings::operator=(const ZZ740CycleSettings& other)
{
    Assign(other);
    return *this;
}

ZZ740CycleSettings::~ZZ740CycleSettings() = default;

void ZZ740CycleSettings::Assign(const ZAnyObject& source)
{
    const auto* other = dynamic_cast<const ZZ740CycleSettings*>(&source);
    if (other == nullptr || other == this) return;
    m_fields = other->m_fields;
    SetDataExchangeModeCode(other->GetDataExchangeModeCode());
    m_board = CopyOf(other->m_board.get());
}

uint16_t ZZ740CycleSettings::GetPulsesToSendToStroberPort(size_t index) const
{
    return m_fields.pulsesToSendToStroberPort[std::min(index, kStroberPorts - 1)];
}

void ZZ740CycleSettings::SetPulsesToSendToStroberPort(size_t index, uint16_t value)
{
    m_fields.pulsesToSendToStroberPort[std::min(index, kStroberPorts - 1)] = value;
}

uint16_t ZZ740CycleSettings::GetDataExchangeModeCode() const
{
    if (m_dataExchangeMode.IsStreamAll()) return 1;
    if (m_dataExchangeMode.IsStreamLatest()) return 2;
    if (m_dataExchangeMode.IsBufferedLinear()) return 4;
    if (m_dataExchangeMode.IsBufferedRing()) return 8;
    return 1;
}

void ZZ740CycleSettings::SetDataExchangeModeCode(uint16_t code)
{
    switch (code) {
    case 1: m_dataExchangeMode.SetStreamAll(true); break;
    case 2: m_dataExchangeMode.SetStreamLatest(true); break;
    case 4: m_dataExchangeMode.SetBufferedLinear(true); break;
    case 8: m_dataExchangeMode.SetBufferedRing(true); break;
    default: break;
    }
}

void ZZ740CycleSettings::SetControllerInterfaceSettings(std::unique_ptr<ZControllerInterfaceSettings> board)
{
    m_board = std::move(board);
}

uint32_t ZZ740CycleSettings::GetNumberOfPulses() const
{
    const auto& pulses = m_fields.pulsesToSendToStroberPort;
    return std::accumulate(pulses.begin(), pulses.end(), uint32_t{0});
}

uint32_t ZZ740CycleSettings::GetExposureInactiveInterval() const
{
    return m_fields.exposurePeriod - m_fields.exposureActiveInterval;
}

int ZZ740CycleSettings::ReadObject(ZArchive& archive)
{
    std::unique_ptr<ZAnyObject> read;
    if (archive.ReadObject("ThingsToObserve", read) != 0) {
        return AddCascadedError(Z740CYCLESETTINGS_READOBJECT_THINGSTOOBSERVE, this);
    }
    const auto* things = dynamic_cast<const ZThingsToObserve*>(read.get());
    if (things == nullptr) return SetRootErrorFromMap(Z740CYCLESETTINGS_READOBJECT_THINGSTOOBSERVE, this);
    uint16_t mask = things->GetPixels() + kPixelsMode2 * things->GetPixelsMode2() +
                    kCentroids * things->GetCentroids() + kCameraTemperatures * things->GetCameraTemperatures();
    mask += things->GetXYZMode2() != 0 ? kXYZMode2 : kXYZ * things->GetXYZ();
    m_fields.thingsToObserve = mask;

    if (const int status = ReadScalars(archive); status != 0) return status;

    read.reset();
    if (archive.ReadObject("DataExchangeMode", read) != 0) {
        return AddCascadedError(Z740CYCLESETTINGS_READOBJECT_DATAEXCHANGEMODE, this);
    }
    const auto* mode = dynamic_cast<const ZDataExchangeMode*>(read.get());
    // Another class keeps the mode held before.
    if (mode == nullptr) return SetRootErrorFromMap(Z740CYCLESETTINGS_READOBJECT_DATAEXCHANGEMODE, this);
    m_dataExchangeMode = *mode;
    m_fields.getAllCyclesAtNextCall = m_dataExchangeMode.IsStreamAll() ? 0 : 1;

    // The board settings are the first child of the board's class or below,
    // whatever its element name. Cycle settings without a board are written
    // without the element; older versions refused to read them back, and an
    // application settings file holding such a set kept the program from
    // starting. No such child now reads as no board.
    std::unique_ptr<ZAnyObject> board = std::make_unique<ZControllerInterfaceSettings>();
    const int boardStatus = archive.ReadPolymorfObject(board, ZControllerInterfaceSettings::ClassInfo().m_classId);
    if (boardStatus == ZARCHIVEXML_READOBJECT_ANYOBJECT_OBJECTNOTFOUND) {
        m_board.reset();
        return 0;
    }
    if (boardStatus != 0) {
        return AddCascadedError(Z740CYCLESETTINGS_READOBJECT_CONTROLLERINTERFACESETTINGS, this);
    }
    auto* readBoard = dynamic_cast<ZControllerInterfaceSettings*>(board.get());
    if (readBoard == nullptr) {
        return SetRootErrorFromMap(Z740CYCLESETTINGS_READOBJECT_CONTROLLERINTERFACESETTINGS, this);
    }
    board.release();
    m_board.reset(readBoard);
    return 0;
}

int ZZ740CycleSettings::ReadScalars(ZArchive& archive)
{
    Fields& f = m_fields;
    if (ReadAs<unsigned long>(archive, "ExposurePeriod", f.exposurePeriod) != 0) {
        return AddCascadedError(Z740CYCLESETTINGS_READOBJECT_EXPOSUREPERIOD, this);
    }
    if (ReadAs<unsigned long>(archive, "ExposureActiveInterval", f.exposureActiveInterval) != 0) {
        return AddCascadedError(Z740CYCLESETTINGS_READOBJECT_EXPOSUREACTIVEINTERVAL, this);
    }
    if (ReadAs<uint16_t>(archive, "TimeInterpolationMode", f.timeInterpolationMode) != 0) {
        return AddCascadedError(Z740CYCLESETTINGS_READOBJECT_TIMEINTERPOLATIONMODE, this);
    }
    if (ReadAs<long>(archive, "TimeInterpolationOffset", f.timeInterpolationOffset) != 0) {
        return AddCascadedError(Z740CYCLESETTINGS_READOBJECT_TIMEINTERPOLATIONOFFSET, this);
    }
    if (ReadAs<unsigned long>(archive, "CyclePeriod", f.cyclePeriod) != 0) {
        return AddCascadedError(Z740CYCLESETTINGS_READOBJECT_CYCLEPERIOD, this);
    }
    if (ReadAs<uint8_t>(archive, "MeasureMode", f.measureMode) != 0) {
        return AddCascadedError(Z740CYCLESETTINGS_READOBJECT_MEASUREMODE, this);
    }
    if (ReadAs<uint16_t>(archive, "TargetPeakIntensity", f.targetPeakIntensity) != 0) {
        return AddCascadedError(Z740CYCLESETTINGS_READOBJECT_TARGETPEAKINTENSITY, this);
    }
    if (ReadAs<uint8_t>(archive, "Voltage", f.voltage) != 0) {
        return AddCascadedError(Z740CYCLESETTINGS_READOBJECT_VOLTAGE, this);
    }
    if (ReadAs<uint16_t>(archive, "UseTimeStamp", f.useTimeStamp) != 0) {
        return AddCascadedError(Z740CYCLESETTINGS_READOBJECT_USETIMESTAMP, this);
    }
    if (archive.ReadFixedArray("PulsesToSendToStroberPort", f.pulsesToSendToStroberPort.data(),
                               static_cast<int>(kStroberPorts)) != 0) {
        return AddCascadedError(Z740CYCLESETTINGS_READOBJECT_PULSESTOSENDTOSTROBERPORT, this);
    }
    if (ReadAs<uint16_t>(archive, "GetAllCyclesAtNextCall", f.getAllCyclesAtNextCall) != 0) {
        return AddCascadedError(Z740CYCLESETTINGS_READOBJECT_GETALLCYCLESATNEXTCALL, this);
    }
    return 0;
}

int ZZ740CycleSettings::WriteObject(ZArchive& archive)
{
    const uint16_t mask = m_fields.thingsToObserve;
    ZThingsToObserve things;
    things.SetPixels((mask & kPixels) != 0 ? 1 : 0);
    things.SetPixelsMode2((mask & kPixelsMode2) != 0 ? 1 : 0);
    things.SetCentroids((mask & kCentroids) != 0 ? 1 : 0);
    things.SetCameraTemperatures((mask & kCameraTemperatures) != 0 ? 1 : 0);
    things.SetXYZ((mask & kXYZ) != 0 ? 1 : 0);
    things.SetXYZMode2((mask & kXYZMode2) != 0 ? 1 : 0);
    if (archive.WriteObject("ThingsToObserve", static_cast<ZAnyObject&>(things)) != 0) {
        return AddCascadedError(Z740CYCLESETTINGS_WRITEOBJECT_THINGSTOOBSERVE, this);
    }
    if (const int status = WriteScalars(archive); status != 0) return status;
    if (archive.WriteObject("DataExchangeMode", static_cast<ZAnyObject&>(m_dataExchangeMode)) != 0) {
        return AddCascadedError(Z740CYCLESETTINGS_WRITEOBJECT_DATAEXCHANGEMODE, this);
    }
    if (m_board != nullptr &&
        archive.WriteObject("ControllerInterfaceSettings", static_cast<ZAnyObject&>(*m_board)) != 0) {
        return AddCascadedError(Z740CYCLESETTINGS_WRITEOBJECT_CONTROLLERINTERFACESETTINGS, this);
    }
    return 0;
}

int ZZ740CycleSettings::WriteScalars(ZArchive& archive)
{
    const Fields& f = m_fields;
    if (archive.WriteObject("ExposurePeriod", static_cast<unsigned long>(f.exposurePeriod)) != 0) {
        return AddCascadedError(Z740CYCLESETTINGS_WRITEOBJECT_EXPOSUREPERIOD, this);
    }
    if (archive.WriteObject("ExposureActiveInterval", static_cast<unsigned long>(f.exposureActiveInterval)) != 0) {
        return AddCascadedError(Z740CYCLESETTINGS_WRITEOBJECT_EXPOSUREACTIVEINTERVAL, this);
    }
    if (archive.WriteObject("TimeInterpolationMode", f.timeInterpolationMode) != 0) {
        return AddCascadedError(Z740CYCLESETTINGS_WRITEOBJECT_TIMEINTERPOLATIONMODE, this);
    }
    if (archive.WriteObject("TimeInterpolationOffset", static_cast<long>(f.timeInterpolationOffset)) != 0) {
        return AddCascadedError(Z740CYCLESETTINGS_WRITEOBJECT_TIMEINTERPOLATIONOFFSET, this);
    }
    if (archive.WriteObject("CyclePeriod", static_cast<unsigned long>(f.cyclePeriod)) != 0) {
        return AddCascadedError(Z740CYCLESETTINGS_WRITEOBJECT_CYCLEPERIOD, this);
    }
    if (archive.WriteObject("MeasureMode", f.measureMode) != 0) {
        return AddCascadedError(Z740CYCLESETTINGS_WRITEOBJECT_MEASUREMODE, this);
    }
    if (archive.WriteObject("TargetPeakIntensity", f.targetPeakIntensity) != 0) {
        return AddCascadedError(Z740CYCLESETTINGS_WRITEOBJECT_TARGETPEAKINTENSITY, this);
    }
    if (archive.WriteObject("Voltage", f.voltage) != 0) {
        return AddCascadedError(Z740CYCLESETTINGS_WRITEOBJECT_VOLTAGE, this);
    }
    if (archive.WriteObject("UseTimeStamp", f.useTimeStamp) != 0) {
        return AddCascadedError(Z740CYCLESETTINGS_WRITEOBJECT_USETIMESTAMP, this);
    }
    if (archive.WriteArray("PulsesToSendToStroberPort", f.pulsesToSendToStroberPort.data(),
                           static_cast<int>(kStroberPorts)) != 0) {
        return AddCascadedError(Z740CYCLESETTINGS_WRITEOBJECT_PULSESTOSENDTOSTROBERPORT, this);
    }
    if (archive.WriteObject("GetAllCyclesAtNextCall", f.getAllCyclesAtNextCall) != 0) {
        return AddCascadedError(Z740CYCLESETTINGS_WRITEOBJECT_GETALLCYCLESATNEXTCALL, this);
    }
    return 0;
}

uint32_t ZZ740CycleSettings::GetEncodedSize() const
{
    return kFixedPayloadBytes + (m_board != nullptr ? m_board->GetEncodedSize() : 0);
}

int ZZ740CycleSettings::Encode(WireWriter& cursor)
{
    const Fields& f = m_fields;
    cursor.PutU16(f.thingsToObserve);
    cursor.PutU16(f.timeInterpolationMode);
    cursor.PutI32(f.timeInterpolationOffset);
    cursor.PutU32(f.exposurePeriod);
    cursor.PutU32(f.exposureActiveInterval);
    cursor.PutU32(f.cyclePeriod);
    cursor.PutU8(f.measureMode);
    cursor.PutU16(f.targetPeakIntensity);
    cursor.PutU8(f.voltage);
    cursor.PutU32(f.markerActivationDelay);
    cursor.PutU16(f.useTimeStamp);
    for (uint16_t pulses : f.pulsesToSendToStroberPort) cursor.PutU16(pulses);
    cursor.PutU16(f.getAllCyclesAtNextCall);
    if (m_dataExchangeMode.Encode(cursor) != 0) return AddCascadedError(Z740CYCLESETTINGS_ENCODE, this);
    cursor.PutU16(m_board != nullptr ? static_cast<uint16_t>(m_board->GetClassID()) : 0);
    if (m_board != nullptr && m_board->Encode(cursor) != 0) {
        return AddCascadedError(Z740CYCLESETTINGS_ENCODE, this);
    }
    return 0;
}

int ZZ740CycleSettings::Decode(WireReader& cursor)
{
    // Decoded into copies first: a payload that runs out changes nothing.
    Fields f = m_fields;
    cursor.GetU16(f.thingsToObserve);
    cursor.GetU16(f.timeInterpolationMode);
    cursor.GetI32(f.timeInterpolationOffset);
    cursor.GetU32(f.exposurePeriod);
    cursor.GetU32(f.exposureActiveInterval);
    cursor.GetU32(f.cyclePeriod);
    cursor.GetU8(f.measureMode);
    cursor.GetU16(f.targetPeakIntensity);
    cursor.GetU8(f.voltage);
    cursor.GetU32(f.markerActivationDelay);
    cursor.GetU16(f.useTimeStamp);
    for (uint16_t& pulses : f.pulsesToSendToStroberPort) cursor.GetU16(pulses);
    cursor.GetU16(f.getAllCyclesAtNextCall);
    ZDataExchangeMode mode;
    if (mode.Decode(cursor) != 0) return AddCascadedError(Z740CYCLESETTINGS_DECODE, this);
    uint16_t classId = 0;
    cursor.GetU16(classId);
    if (cursor.Overrun()) return SetRootErrorFromMap(Z740CYCLESETTINGS_DECODE, this);

    std::unique_ptr<ZControllerInterfaceSettings> board;
    if (classId != 0) {
        // Only board settings may stand here: the rest of the class treats
        // the object as one, whatever class id a peer sends.
        if (ZAnyObject::IsKindOf(classId, ZControllerInterfaceSettings::ClassInfo().m_classId) == 0) {
            return SetRootErrorFromMap(Z740CYCLESETTINGS_DECODE_CONTROLLERINTERFACESETTINGS, this);
        }
        std::unique_ptr<ZAnyObject> created = ZAnyObject::CreateObject(classId);
        auto* createdBoard = dynamic_cast<ZControllerInterfaceSettings*>(created.get());
        if (createdBoard == nullptr) {
            return SetRootErrorFromMap(Z740CYCLESETTINGS_DECODE_CONTROLLERINTERFACESETTINGS, this);
        }
        created.release();
        board.reset(createdBoard);
        if (board->Decode(cursor) != 0) return AddCascadedError(Z740CYCLESETTINGS_DECODE, this);
        if (cursor.Overrun()) return SetRootErrorFromMap(Z740CYCLESETTINGS_DECODE, this);
    }
    m_fields = f;
    m_dataExchangeMode = mode;
    if (board != nullptr) m_board = std::move(board);
    return 0;
}

bool ZZ740CycleSettings::IsEqual(const ZZ740CycleSettings& other) const
{
    const Fields& a = m_fields;
    const Fields& b = other.m_fields;
    const bool fieldsEqual =
        a.thingsToObserve == b.thingsToObserve && a.exposurePeriod == b.exposurePeriod &&
        a.exposureActiveInterval == b.exposureActiveInterval && a.markerActivationDelay == b.markerActivationDelay &&
        a.cyclePeriod == b.cyclePeriod && a.measureMode == b.measureMode &&
        a.timeInterpolationMode == b.timeInterpolationMode && a.timeInterpolationOffset == b.timeInterpolationOffset &&
        a.targetPeakIntensity == b.targetPeakIntensity && a.voltage == b.voltage &&
        a.pulsesToSendToStroberPort == b.pulsesToSendToStroberPort && a.useTimeStamp == b.useTimeStamp &&
        a.getAllCyclesAtNextCall == b.getAllCyclesAtNextCall;
    if (!fieldsEqual || !m_dataExchangeMode.IsEqual(other.m_dataExchangeMode)) return false;
    // Older versions compared the boards without looking whether both were
    // there, and crashed when one was missing.
    if (m_board == nullptr || other.m_board == nullptr) return m_board == nullptr && other.m_board == nullptr;
    return m_board->IsEqual(*other.m_board);
}

int ZZ740CycleSettings::IsCompatible(const ZZ740CycleSettings& other) const
{
    const Fields& a = m_fields;
    const Fields& b = other.m_fields;
    if (a.cyclePeriod != b.cyclePeriod || a.exposurePeriod != b.exposurePeriod ||
        a.exposureActiveInterval != b.exposureActiveInterval ||
        a.timeInterpolationOffset != b.timeInterpolationOffset || (a.measureMode & 1) != (b.measureMode & 1)) {
        return SetRootErrorFromMap(ZZ740CYCLESETTINGS_ISCOMPATIBLE_STROBERTIMING, this);
    }
    if (a.pulsesToSendToStroberPort != b.pulsesToSendToStroberPort) {
        return SetRootErrorFromMap(ZZ740CYCLESETTINGS_ISCOMPATIBLE_EXPOSURES, this);
    }
    if (a.useTimeStamp != b.useTimeStamp || m_dataExchangeMode.IsDifferent(other.m_dataExchangeMode)) {
        return SetRootErrorFromMap(ZZ740CYCLESETTINGS_ISCOMPATIBLE_DATATRANSFERMODE, this);
    }
    return 0;
}

void ZZ740CycleSettings::Print(std::ostream& stream) const
{
    const Fields& f = m_fields;
    stream << "\nZ740 cycle settings \n=================== \n"
           << "\n\tThingsToObserve = " << f.thingsToObserve
           << "\n\tTimeInterpolationMode = " << f.timeInterpolationMode
           << "\n\tTimeInterpolationOffset = " << f.timeInterpolationOffset
           << "\n\tExposurePeriod = " << f.exposurePeriod
           << "\n\tExposureActiveInterval = " << f.exposureActiveInterval
           << "\n\tCyclePeriod = " << f.cyclePeriod
           << "\n\tMeasureMode = " << static_cast<unsigned>(f.measureMode)
           << "\n\tTargetPeakIntensity = " << f.targetPeakIntensity
           << "\n\tVoltage = " << static_cast<unsigned>(f.voltage)
           << "\n\tMarkerActivationDelay = " << f.markerActivationDelay
           << "\n\tUseTimeStamp = " << f.useTimeStamp;
    m_dataExchangeMode.Print(stream);
    if (m_board != nullptr) m_board->Print(stream);
    for (size_t i = 0; i < kStroberPorts; ++i) {
        stream << "\n\tPulsesToSendToStroberPort" << i << " = " << f.pulsesToSendToStroberPort[i];
    }
    stream << "\n\tGetAllCyclesAtNextCall = " << f.getAllCyclesAtNextCall << "\n";
}
