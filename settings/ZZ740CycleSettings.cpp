/*
 * Moves the cycle settings between the object, its wire payload and the settings file, and copies,
 * compares and prints them. One field list drives the copying, comparing, sizing, encoding,
 * decoding and archive work: the payload_fields helpers are handed that list and the object. The
 * observation mask, the exchange mode and the board settings need more than a plain number and
 * bring their own field types. Decoding fills staged values that a separate commit step moves into
 * the object, while archive reading writes into it directly. IsCompatible and Print name their
 * fields by hand, so a new list entry does not reach them.
 */
#include "settings/ZZ740CycleSettings.h"

#include <algorithm>
#include <numeric>
#include <ostream>

#include "archive/ZArchiveXML.h"
#include "settings/ZThingsToObserve.h"
#include "settings/internal/PayloadFields.h"

VORN_DEFINE_CLASS(ZZ740CycleSettings, ZMessage, 83)

namespace {

using Cycle = ZZ740CycleSettings;
using Board = std::unique_ptr<ZControllerInterfaceSettings>;

// Makes a deep copy that keeps the board's derived class: the board creates the new object itself
// and Assign then fills it. The static_cast is unchecked, so CreateObject has to give an object
// below ZControllerInterfaceSettings. No board gives no copy.
Board CopyOf(const ZControllerInterfaceSettings* board)
{
    if (board == nullptr) return nullptr;
    std::unique_ptr<ZAnyObject> created = board->CreateObject();
    created->Assign(*board);
    return Board(static_cast<ZControllerInterfaceSettings*>(created.release()));
}

// The mask bits and the ZThingsToObserve fields they stand for.
constexpr uint16_t kPixels = 1;
constexpr uint16_t kPixelsMode2 = 2;
constexpr uint16_t kCentroids = 4;
constexpr uint16_t kCameraTemperatures = 8;
constexpr uint16_t kXYZ = 16;
// When a settings file is read, this bit and kXYZ exclude each other, and this one wins.
constexpr uint16_t kXYZMode2 = 32;

// The observation mask: a u16 on the wire, a ZThingsToObserve object in
// settings files.
struct ObservationMask : payload_fields::Scalar<Cycle, uint16_t, uint16_t, uint16_t> {
    // Builds the mask from the object's separate fields. The cycle is written only at the end, so
    // a failed read or an object of another class leaves the old mask in place.
    [[nodiscard]] int Read(ZArchive& archive, Cycle& cycle) const
    {
        std::unique_ptr<ZAnyObject> read;
        if (const int status = archive.ReadObject(key.name, read)) return status;
        const auto* things = dynamic_cast<const ZThingsToObserve*>(read.get());
        if (things == nullptr) return payload_fields::kWrongClass;
        // The sum equals the mask only while each field is 0 or 1. Pixels, centroids and camera
        // temperatures on give 1 + 4 + 8 = 13.
        uint16_t mask = things->GetPixels() + kPixelsMode2 * things->GetPixelsMode2() +
                        kCentroids * things->GetCentroids() + kCameraTemperatures * things->GetCameraTemperatures();
        // XYZ is added only while XYZMode2 is off. With the 13 from above and both of them on, the
        // result is 13 + 32 = 45, without the 16.
        mask += things->GetXYZMode2() != 0 ? kXYZMode2 : kXYZ * things->GetXYZ();
        cycle.*member = mask;
        return 0;
    }
    [[nodiscard]] int Write(ZArchive& archive, const Cycle& cycle) const
    {
        // Each known bit becomes a field of 0 or 1, which is the range that Read counts on. Bits
        // above 32 have no field and do not reach the file. A mask of 48 is written with both XYZ
        // fields on and reads back as 32.
        const uint16_t mask = cycle.*member;
        ZThingsToObserve things;
        things.SetPixels((mask & kPixels) != 0 ? 1 : 0);
        things.SetPixelsMode2((mask & kPixelsMode2) != 0 ? 1 : 0);
        things.SetCentroids((mask & kCentroids) != 0 ? 1 : 0);
        things.SetCameraTemperatures((mask & kCameraTemperatures) != 0 ? 1 : 0);
        things.SetXYZ((mask & kXYZ) != 0 ? 1 : 0);
        things.SetXYZMode2((mask & kXYZMode2) != 0 ? 1 : 0);
        return archive.WriteObject(key.name, static_cast<ZAnyObject&>(things));
    }
};

// The data-exchange mode: its four bytes on the wire, an object element in
// settings files. Copies take it by its code; reading it sets the all-cycles
// flag from it.
struct ExchangeMode {
    ZDataExchangeMode Cycle::*member;
    payload_fields::Key key;

    using Staged = ZDataExchangeMode;
    // Decoding starts from a copy of the mode held, so a payload that fails halfway has changed
    // only that copy; the cycle gets the mode in Commit.
    ZDataExchangeMode Stage(const Cycle& cycle) const { return cycle.*member; }
    uint32_t Size(const Cycle& cycle) const { return (cycle.*member).GetEncodedSize(); }
    [[nodiscard]] int Put(WireWriter& cursor, const Cycle& cycle) const { return (cycle.*member).Encode(cursor); }
    [[nodiscard]] int Get(WireReader& cursor, ZDataExchangeMode& staged) const { return staged.Decode(cursor); }
    void Commit(Cycle& cycle, ZDataExchangeMode& staged) const { cycle.*member = staged; }
    bool Equal(const Cycle& a, const Cycle& b) const { return (a.*member).IsEqual(b.*member); }
    // Goes through the cycle's own code methods, so only the choice among the four modes is
    // carried over. Commit and Read assign the whole object instead.
    void Copy(Cycle& to, const Cycle& from) const { to.SetDataExchangeModeCode(from.GetDataExchangeModeCode()); }
    [[nodiscard]] int Read(ZArchive& archive, Cycle& cycle) const
    {
        std::unique_ptr<ZAnyObject> read;
        if (const int status = archive.ReadObject(key.name, read)) return status;
        const auto* mode = dynamic_cast<const ZDataExchangeMode*>(read.get());
        // Another class keeps the mode held before.
        if (mode == nullptr) return payload_fields::kWrongClass;
        cycle.*member = *mode;
        // The file's mode decides the flag: stream-all sets it to 0, each other mode to 1. This
        // runs only after the class check, so mode and flag change together or not at all.
        cycle.SetGetAllCyclesAtNextCall(mode->IsStreamAll() ? 0 : 1);
        return 0;
    }
    // The cycle is not const here because WriteObject takes a non-const object and the mode is a
    // direct member. The mask's Write hands over a local object and the board's Write a pointee,
    // so those two can take a const cycle.
    [[nodiscard]] int Write(ZArchive& archive, Cycle& cycle) const
    {
        return archive.WriteObject(key.name, static_cast<ZAnyObject&>(cycle.*member));
    }
};

// The board settings, of any class below ZControllerInterfaceSettings: on
// the wire its class id (0: none) and its own payload; in settings files the
// first child of such a class, whatever its element name.
struct BoardSettings {
    Board Cycle::*member;
    payload_fields::Key key;

    using Staged = Board;   // null: keep the board held
    Board Stage(const Cycle&) const { return nullptr; }
    // Has to agree with what Put writes. Without a board that is the two bytes of the class id; a
    // board with a payload of 40 bytes gives 42.
    uint32_t Size(const Cycle& cycle) const
    {
        const Board& board = cycle.*member;
        return wirefields::WireSize(uint16_t{}) + (board != nullptr ? board->GetEncodedSize() : 0);
    }
    [[nodiscard]] int Put(WireWriter& cursor, const Cycle& cycle) const
    {
        const Board& board = cycle.*member;
        cursor.PutU16(board != nullptr ? static_cast<uint16_t>(board->GetClassID()) : 0);
        return board != nullptr ? board->Encode(cursor) : 0;
    }
    // kWrongClass for a class id that names no board settings.
    [[nodiscard]] int Get(WireReader& cursor, Board& staged) const
    {
        // The id decides what follows. 0 means that no payload comes, and staged stays null, so
        // Commit leaves the present board alone: a message cannot remove a board, whereas a
        // settings file without one does.
        uint16_t classId = 0;
        cursor.GetU16(classId);
        if (classId == 0) return 0;
        // Only board settings may stand here: the rest of the class treats
        // the object as one, whatever class id a peer sends.
        const ZClassInfo* info = ZAnyObject::FindClassInfo(classId);
        // The class is checked before an object is created, so an unknown id or a class outside
        // the board family constructs nothing.
        if (info == nullptr || info->IsKindOf(ZControllerInterfaceSettings::ClassInfo().m_classId) == 0) {
            return payload_fields::kWrongClass;
        }
        std::unique_ptr<ZAnyObject> created = info->CreateObject();
        auto* board = dynamic_cast<ZControllerInterfaceSettings*>(created.get());
        if (board == nullptr) return payload_fields::kWrongClass;
        // Ownership is given up only after the cast has succeeded; until then the unique_ptr
        // deletes the object on an early return. Staged owns the board before its payload is
        // decoded, so a failing Decode leaks nothing either.
        created.release();
        staged.reset(board);
        return staged->Decode(cursor);
    }
    void Commit(Cycle& cycle, Board& staged) const
    {
        // A null staged board means the message carried none. Without this test, such a message
        // would delete the board held.
        if (staged != nullptr) cycle.*member = std::move(staged);
    }
    // The boards are compared only when both are there; two missing ones
    // are equal.
    bool Equal(const Cycle& a, const Cycle& b) const
    {
        const Board& first = a.*member;
        const Board& second = b.*member;
        if (first == nullptr || second == nullptr) return first == nullptr && second == nullptr;
        return first->IsEqual(*second);
    }
    // The target gets a board of its own, so a later change to one cycle's board does not show in
    // the other. A source without a board clears the target's.
    void Copy(Cycle& to, const Cycle& from) const { to.*member = CopyOf((from.*member).get()); }
    [[nodiscard]] int Read(ZArchive& archive, Cycle& cycle) const
    {
        std::unique_ptr<ZAnyObject> read = std::make_unique<ZControllerInterfaceSettings>();
        const int status = archive.ReadPolymorfObject(read, ZControllerInterfaceSettings::ClassInfo().m_classId);
        // Cycle settings without a board are written without the element;
        // they read back, so an application settings file holding such a
        // set does not keep the program from starting.
        if (status == ZARCHIVEXML_READOBJECT_ANYOBJECT_OBJECTNOTFOUND) {
            (cycle.*member).reset();
            // Success with the board removed: the object then matches the file, even if it held a
            // board before the read.
            return 0;
        }
        if (status != 0) return status;
        auto* board = dynamic_cast<ZControllerInterfaceSettings*>(read.get());
        if (board == nullptr) return payload_fields::kWrongClass;
        // Released only once the class is known to fit. On the error return above, the unique_ptr
        // deletes the object and the cycle keeps its former board.
        read.release();
        (cycle.*member).reset(board);
        return 0;
    }
    [[nodiscard]] int Write(ZArchive& archive, const Cycle& cycle) const
    {
        const Board& board = cycle.*member;
        // Without a board no element is written and the result is still 0; Read takes the absence
        // as "no board".
        return board != nullptr ? archive.WriteObject(key.name, static_cast<ZAnyObject&>(*board)) : 0;
    }
};

}  // namespace

// In wire order; the file stores the exposure times before the
// interpolation settings, and MarkerActivationDelay not at all.
const auto& ZZ740CycleSettings::FieldList()
{
    using C = ZZ740CycleSettings;
    using payload_fields::Number;
    // The order of the entries is the order of the bytes on the wire, so moving one changes the
    // payload. The number at the end of some keys is the place in the file: the exposure times
    // have 1 and 2, the interpolation settings 3 and 4. The function's return type is deduced from
    // this body, so it has to stay above the methods that call it.
    static constexpr auto fields = std::make_tuple(
        ObservationMask{{&C::m_thingsToObserve,
                         {"ThingsToObserve", Z740CYCLESETTINGS_READOBJECT_THINGSTOOBSERVE,
                          Z740CYCLESETTINGS_WRITEOBJECT_THINGSTOOBSERVE, 0}}},
        Number(&C::m_timeInterpolationMode,
               {"TimeInterpolationMode", Z740CYCLESETTINGS_READOBJECT_TIMEINTERPOLATIONMODE,
                Z740CYCLESETTINGS_WRITEOBJECT_TIMEINTERPOLATIONMODE, 3}),
        Number<long>(&C::m_timeInterpolationOffset,
                     {"TimeInterpolationOffset", Z740CYCLESETTINGS_READOBJECT_TIMEINTERPOLATIONOFFSET,
                      Z740CYCLESETTINGS_WRITEOBJECT_TIMEINTERPOLATIONOFFSET, 4}),
        Number<unsigned long>(&C::m_exposurePeriod,
                              {"ExposurePeriod", Z740CYCLESETTINGS_READOBJECT_EXPOSUREPERIOD,
                               Z740CYCLESETTINGS_WRITEOBJECT_EXPOSUREPERIOD, 1}),
        Number<unsigned long>(&C::m_exposureActiveInterval,
                              {"ExposureActiveInterval", Z740CYCLESETTINGS_READOBJECT_EXPOSUREACTIVEINTERVAL,
                               Z740CYCLESETTINGS_WRITEOBJECT_EXPOSUREACTIVEINTERVAL, 2}),
        Number<unsigned long>(&C::m_cyclePeriod,
                              {"CyclePeriod", Z740CYCLESETTINGS_READOBJECT_CYCLEPERIOD,
                               Z740CYCLESETTINGS_WRITEOBJECT_CYCLEPERIOD}),
        Number(&C::m_measureMode,
               {"MeasureMode", Z740CYCLESETTINGS_READOBJECT_MEASUREMODE, Z740CYCLESETTINGS_WRITEOBJECT_MEASUREMODE}),
        Number(&C::m_targetPeakIntensity,
               {"TargetPeakIntensity", Z740CYCLESETTINGS_READOBJECT_TARGETPEAKINTENSITY,
                Z740CYCLESETTINGS_WRITEOBJECT_TARGETPEAKINTENSITY}),
        Number(&C::m_voltage, {"Voltage", Z740CYCLESETTINGS_READOBJECT_VOLTAGE, Z740CYCLESETTINGS_WRITEOBJECT_VOLTAGE}),
        Number(&C::m_markerActivationDelay, payload_fields::kNotArchived),
        Number(&C::m_useTimeStamp,
               {"UseTimeStamp", Z740CYCLESETTINGS_READOBJECT_USETIMESTAMP, Z740CYCLESETTINGS_WRITEOBJECT_USETIMESTAMP}),
        payload_fields::Array<C, uint16_t, kStroberPorts>{
            &C::m_pulsesToSendToStroberPort,
            {"PulsesToSendToStroberPort", Z740CYCLESETTINGS_READOBJECT_PULSESTOSENDTOSTROBERPORT,
             Z740CYCLESETTINGS_WRITEOBJECT_PULSESTOSENDTOSTROBERPORT}},
        Number(&C::m_getAllCyclesAtNextCall,
               {"GetAllCyclesAtNextCall", Z740CYCLESETTINGS_READOBJECT_GETALLCYCLESATNEXTCALL,
                Z740CYCLESETTINGS_WRITEOBJECT_GETALLCYCLESATNEXTCALL}),
        ExchangeMode{&C::m_dataExchangeMode,
                     {"DataExchangeMode", Z740CYCLESETTINGS_READOBJECT_DATAEXCHANGEMODE,
                      Z740CYCLESETTINGS_WRITEOBJECT_DATAEXCHANGEMODE}},
        BoardSettings{&C::m_board,
                      {"ControllerInterfaceSettings", Z740CYCLESETTINGS_READOBJECT_CONTROLLERINTERFACESETTINGS,
                       Z740CYCLESETTINGS_WRITEOBJECT_CONTROLLERINTERFACESETTINGS}});
    return fields;
}

ZZ740CycleSettings::ZZ740CycleSettings() : ZMessage(0) {}

ZZ740CycleSettings::ZZ740CycleSettings(const ZZ740CycleSettings& other) : ZMessage(other)
{
    // A call from a constructor runs this class's own Assign, not an override. The members already
    // have their initial values here, so Assign finds a complete object to fill.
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
    // A source of another class copies nothing and reports nothing.
    if (other == nullptr || other == this) return;
    payload_fields::CopyAll(*this, *other, FieldList());
}

uint16_t ZZ740CycleSettings::GetPulsesToSendToStroberPort(size_t index) const
{
    // An index past the end gives the last port instead of reading outside the array; the setter
    // limits it in the same way, so both meet the same element.
    return m_pulsesToSendToStroberPort[std::min(index, kStroberPorts - 1)];
}

void ZZ740CycleSettings::SetPulsesToSendToStroberPort(size_t index, uint16_t value)
{
    m_pulsesToSendToStroberPort[std::min(index, kStroberPorts - 1)] = value;
}

// The tests run in a fixed order and the first that holds decides. A mode that none of them
// recognises counts as 1, stream-all, and a copy of such a cycle therefore becomes stream-all.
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
    // The codes are single choices, not bits to combine: 3 is not "1 and 2" but falls to the
    // default, which keeps the present mode.
    switch (code) {
    case 1: m_dataExchangeMode.SetStreamAll(true); break;
    case 2: m_dataExchangeMode.SetStreamLatest(true); break;
    case 4: m_dataExchangeMode.SetBufferedLinear(true); break;
    case 8: m_dataExchangeMode.SetBufferedRing(true); break;
    default: break;
    }
}

// Takes over ownership and deletes the board held before; null leaves the cycle without one.
void ZZ740CycleSettings::SetControllerInterfaceSettings(std::unique_ptr<ZControllerInterfaceSettings> board)
{
    m_board = std::move(board);
}

uint32_t ZZ740CycleSettings::GetNumberOfPulses() const
{
    const auto& pulses = m_pulsesToSendToStroberPort;
    // The type of the start value is the type of the sum. With a 16-bit start, two ports of 40000
    // pulses would give 14464 instead of 80000.
    return std::accumulate(pulses.begin(), pulses.end(), uint32_t{0});
}

uint32_t ZZ740CycleSettings::GetExposureInactiveInterval() const
{
    // A period of 1000 with 300 active gives 700. The active interval must not exceed the period,
    // as the unsigned result would wrap to a very large number.
    return m_exposurePeriod - m_exposureActiveInterval;
}

int ZZ740CycleSettings::ReadObject(ZArchive& archive)
{
    // Fields go straight into this object, so when a later key fails, the ones read before it keep
    // their new values.
    return payload_fields::ReadAll(archive, *this, FieldList());
}

int ZZ740CycleSettings::WriteObject(ZArchive& archive)
{
    return payload_fields::WriteAll(archive, *this, FieldList());
}

uint32_t ZZ740CycleSettings::GetEncodedSize() const
{
    return payload_fields::SizeOf(*this, FieldList());
}

int ZZ740CycleSettings::Encode(WireWriter& cursor)
{
    // The code is cascaded, not set as root, so that an error already reported by the mode or the
    // board stays beneath it.
    if (payload_fields::PutAll(cursor, *this, FieldList()) != 0) return AddCascadedError(Z740CYCLESETTINGS_ENCODE, this);
    return 0;
}

int ZZ740CycleSettings::Decode(WireReader& cursor)
{
    // Running out of bytes and a wrong board class are found by the field code itself, so the root
    // error is set here. Another code comes from a nested object's own Decode and is therefore
    // cascaded.
    switch (payload_fields::GetAll(cursor, *this, FieldList())) {
    case 0: return 0;
    case payload_fields::kRanOut: return SetRootErrorFromMap(Z740CYCLESETTINGS_DECODE, this);
    case payload_fields::kWrongClass: return SetRootErrorFromMap(Z740CYCLESETTINGS_DECODE_CONTROLLERINTERFACESETTINGS, this);
    default: return AddCascadedError(Z740CYCLESETTINGS_DECODE, this);
    }
}

bool ZZ740CycleSettings::IsEqual(const ZZ740CycleSettings& other) const
{
    return payload_fields::EqualAll(*this, other, FieldList());
}

// Checks in three groups and reports only the first that differs: strober timing, pulses per port,
// then data transfer. The observation mask, interpolation mode, target peak intensity, voltage,
// marker delay, all-cycles flag and board are not compared, so compatible cycles need not be
// equal.
int ZZ740CycleSettings::IsCompatible(const ZZ740CycleSettings& other) const
{
    const ZZ740CycleSettings& a = *this;
    const ZZ740CycleSettings& b = other;
    // Only the lowest bit of the measure mode counts: 1 and 3 are compatible, 1 and 2 are not.
    if (a.m_cyclePeriod != b.m_cyclePeriod || a.m_exposurePeriod != b.m_exposurePeriod ||
        a.m_exposureActiveInterval != b.m_exposureActiveInterval ||
        a.m_timeInterpolationOffset != b.m_timeInterpolationOffset || (a.m_measureMode & 1) != (b.m_measureMode & 1)) {
        return SetRootErrorFromMap(ZZ740CYCLESETTINGS_ISCOMPATIBLE_STROBERTIMING, this);
    }
    if (a.m_pulsesToSendToStroberPort != b.m_pulsesToSendToStroberPort) {
        return SetRootErrorFromMap(ZZ740CYCLESETTINGS_ISCOMPATIBLE_EXPOSURES, this);
    }
    if (a.m_useTimeStamp != b.m_useTimeStamp || m_dataExchangeMode.IsDifferent(other.m_dataExchangeMode)) {
        return SetRootErrorFromMap(ZZ740CYCLESETTINGS_ISCOMPATIBLE_DATATRANSFERMODE, this);
    }
    return 0;
}

void ZZ740CycleSettings::Print(std::ostream& stream) const
{
    // The casts make the measure mode and the voltage print as numbers; a uint8_t would go to the
    // stream as a character.
    stream << "\nZ740 cycle settings \n=================== \n"
           << "\n\tThingsToObserve = " << m_thingsToObserve
           << "\n\tTimeInterpolationMode = " << m_timeInterpolationMode
           << "\n\tTimeInterpolationOffset = " << m_timeInterpolationOffset
           << "\n\tExposurePeriod = " << m_exposurePeriod
           << "\n\tExposureActiveInterval = " << m_exposureActiveInterval
           << "\n\tCyclePeriod = " << m_cyclePeriod
           << "\n\tMeasureMode = " << static_cast<unsigned>(m_measureMode)
           << "\n\tTargetPeakIntensity = " << m_targetPeakIntensity
           << "\n\tVoltage = " << static_cast<unsigned>(m_voltage)
           << "\n\tMarkerActivationDelay = " << m_markerActivationDelay
           << "\n\tUseTimeStamp = " << m_useTimeStamp;
    m_dataExchangeMode.Print(stream);
    if (m_board != nullptr) m_board->Print(stream);
    for (size_t i = 0; i < kStroberPorts; ++i) {
        stream << "\n\tPulsesToSendToStroberPort" << i << " = " << m_pulsesToSendToStroberPort[i];
    }
    stream << "\n\tGetAllCyclesAtNextCall = " << m_getAllCyclesAtNextCall << "\n";
}
