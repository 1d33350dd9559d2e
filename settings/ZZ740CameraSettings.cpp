/*
 * Holds a camera's digital lines, temperature compensation and three sensor objects, and moves
 * them between memory, the wire and settings files. One field list drives copying, comparing,
 * sizing, encoding, decoding and file access, so a field added there takes part in all of them,
 * while Print names its fields itself. Single values use the shared field types; the lines replace
 * only the file access, and the sensors bring their own full set of operations. The constructors
 * create the sensor objects, and later copies assign into them, so the other methods rely on the
 * pointers being set.
 */
#include "settings/ZZ740CameraSettings.h"

#include <algorithm>
#include <ostream>

#include "settings/ZZ740SensorSettings.h"
#include "settings/internal/PayloadFields.h"

// Registered below the sensor settings, not its C++ base ZMessage: every
// version's registry has it so, and a kind test by class id (84) answers
// for the camera settings too.
VORN_DEFINE_CLASS(ZZ740CameraSettings, ZZ740SensorSettings, 85)

namespace {

constexpr size_t kDigitalLines = 4;
using Camera = ZZ740CameraSettings;
using SensorArray = std::array<std::unique_ptr<ZZ740SensorSettings>, Camera::kSensorCount>;

// The DigitalIO byte: one byte on the wire, four cells in settings files,
// cell i holding line i's bit value (0/1, 0/2, 0/4, 0/8).
struct DigitalLines : payload_fields::Scalar<Camera, uint8_t, uint8_t, uint8_t> {
    [[nodiscard]] int Read(ZArchive& archive, Camera& camera) const
    {
        std::array<uint16_t, kDigitalLines> cells{};
        // The camera's byte is assigned only after the whole array has been read, so a failed read
        // leaves it as it was.
        if (const int status = archive.ReadFixedArray(key.name, cells.data(), static_cast<int>(kDigitalLines))) {
            return status;
        }
        // Each cell is one line's switch: any non-zero cell switches its
        // line on, so lines 1 to 3 keep their state through a save and load.
        uint8_t lines = 0;
        // Cells 1, 0, 4, 0 give 1 | 4 = 5. The cell's position decides the bit, not its value, so
        // 1, 1, 0, 0 gives 3.
        for (size_t i = 0; i < kDigitalLines; ++i) {
            if (cells[i] != 0) lines |= static_cast<uint8_t>(1u << i);
        }
        camera.*member = lines;
        return 0;
    }
    [[nodiscard]] int Write(ZArchive& archive, const Camera& camera) const
    {
        std::array<uint8_t, kDigitalLines> cells{};
        // Each cell keeps the bit's own value and not just 0 or 1: a byte of 5 is stored as 1, 0,
        // 4, 0. The upper four bits have no cell and are not stored.
        for (size_t i = 0; i < kDigitalLines; ++i) cells[i] = static_cast<uint8_t>((camera.*member) & (1u << i));
        return archive.WriteArray(key.name, cells.data(), static_cast<int>(kDigitalLines));
    }
};

// The three sensors: in order by their own payloads on the wire, an array of
// three object cells in settings files, each read by the sensor of its
// position (none is replaced).
struct Sensors {
    SensorArray Camera::*member;
    payload_fields::Key key;

    using Staged = std::array<ZZ740SensorSettings, Camera::kSensorCount>;
    // Decoding works on these full copies, so a payload that fails at the second or third sensor
    // has not yet touched the camera's own sensors.
    Staged Stage(const Camera& camera) const
    {
        const SensorArray& sensors = camera.*member;
        return {*sensors[0], *sensors[1], *sensors[2]};
    }
    // Must agree with what Put writes, so both go through the same sensors and leave size and
    // content to each of them.
    uint32_t Size(const Camera& camera) const
    {
        uint32_t size = 0;
        for (const auto& sensor : camera.*member) size += sensor->GetEncodedSize();
        return size;
    }
    [[nodiscard]] int Put(WireWriter& cursor, const Camera& camera) const
    {
        for (const auto& sensor : camera.*member) {
            if (const int status = sensor->Encode(cursor)) return status;
        }
        return 0;
    }
    [[nodiscard]] int Get(WireReader& cursor, Staged& staged) const
    {
        // No index or length is read between the sensors: each one starts where the one before it
        // left the cursor, so their order is fixed.
        for (ZZ740SensorSettings& sensor : staged) {
            if (const int status = sensor.Decode(cursor)) return status;
        }
        return 0;
    }
    void Commit(Camera& camera, Staged& staged) const
    {
        // Assigns into the existing objects instead of replacing them, so pointers handed out by
        // GetSensorSettings stay valid.
        for (size_t i = 0; i < staged.size(); ++i) (camera.*member)[i]->Assign(staged[i]);
    }
    bool Equal(const Camera& a, const Camera& b) const
    {
        for (size_t i = 0; i < Camera::kSensorCount; ++i) {
            // Compares the sensors by content; the pointers themselves differ between any two
            // cameras.
            if (!(a.*member)[i]->IsEqual(*(b.*member)[i])) return false;
        }
        return true;
    }
    void Copy(Camera& to, const Camera& from) const
    {
        for (size_t i = 0; i < Camera::kSensorCount; ++i) (to.*member)[i]->Assign(*(from.*member)[i]);
    }
    [[nodiscard]] int Read(ZArchive& archive, Camera& camera) const
    {
        std::array<ZAnyObject*, Camera::kSensorCount> cells = Cells(camera);
        return archive.ReadObject(key.name, cells.data(), static_cast<int>(cells.size()));
    }
    [[nodiscard]] int Write(ZArchive& archive, Camera& camera) const
    {
        std::array<ZAnyObject*, Camera::kSensorCount> cells = Cells(camera);
        return archive.WriteObject(key.name, cells.data(), static_cast<int>(cells.size()));
    }

private:
    // The pointers are only lent to the archive for one call; the camera goes on owning the
    // sensors.
    std::array<ZAnyObject*, Camera::kSensorCount> Cells(Camera& camera) const
    {
        std::array<ZAnyObject*, Camera::kSensorCount> cells{};
        for (size_t i = 0; i < cells.size(); ++i) cells[i] = (camera.*member)[i].get();
        return cells;
    }
};

}  // namespace

// The file has always stored the compensation first, the wire the lines.
const auto& ZZ740CameraSettings::FieldList()
{
    using C = ZZ740CameraSettings;
    static constexpr auto fields = std::make_tuple(
        DigitalLines{{&C::m_digitalIO,
                      {"DigitalIO", ZZ740CAMERASETTINGS_READOBJECT_DIGITALIO, ZZ740CAMERASETTINGS_WRITEOBJECT_DIGITALIO, 1}}},
        payload_fields::Number(&C::m_temperatureCompensation,
                               {"TemperatureCompensation", ZZ740CAMERASETTINGS_READOBJECT_TEMPERATURECOMPENSATION,
                                ZZ740CAMERASETTINGS_WRITEOBJECT_TEMPERATURECOMPENSATION, 0}),
        Sensors{&C::m_sensors,
                {"SensorSettings", ZZ740CAMERASETTINGS_READOBJECT_SENSORSETTINGS,
                 ZZ740CAMERASETTINGS_WRITEOBJECT_SENSORSETTINGS, 2}});
    return fields;
}

ZZ740CameraSettings::ZZ740CameraSettings(const std::string& text) : ZMessage(0)
{
    for (size_t i = 0; i < kSensorCount; ++i) {
        m_sensors[i] = std::make_unique<ZZ740SensorSettings>(static_cast<uint32_t>(i), text);
    }
}

ZZ740CameraSettings::ZZ740CameraSettings(const ZZ740CameraSettings& other) : ZMessage(other)
{
    // The sensors have to exist before CopyAll runs, because copying the sensor field assigns
    // through these pointers.
    for (size_t i = 0; i < kSensorCount; ++i) {
        m_sensors[i] = std::make_unique<ZZ740SensorSettings>(*other.m_sensors[i]);
    }
    payload_fields::CopyAll(*this, other, FieldList());
}

ZZ740CameraSettings& ZZ740CameraSettings::operator=(const ZZ740CameraSettings& other)
{
    Assign(other);
    return *this;
}

ZZ740CameraSettings::~ZZ740CameraSettings() = default;

void ZZ740CameraSettings::Assign(const ZAnyObject& source)
{
    const auto* other = dynamic_cast<const ZZ740CameraSettings*>(&source);
    // An object of another class, or the camera itself, leaves everything unchanged and raises no
    // error.
    if (other == nullptr || other == this) return;
    payload_fields::CopyAll(*this, *other, FieldList());
}

ZZ740SensorSettings* ZZ740CameraSettings::GetSensorSettings(size_t index) const
{
    // An index past the end gives the last sensor, not null: with three sensors, 7 becomes 2. The
    // camera keeps ownership of the object returned.
    return m_sensors[std::min(index, kSensorCount - 1)].get();
}

int ZZ740CameraSettings::ReadObject(ZArchive& archive)
{
    return payload_fields::ReadAll(archive, *this, FieldList());
}

int ZZ740CameraSettings::WriteObject(ZArchive& archive)
{
    return payload_fields::WriteAll(archive, *this, FieldList());
}

uint32_t ZZ740CameraSettings::GetEncodedSize() const
{
    return payload_fields::SizeOf(*this, FieldList());
}

int ZZ740CameraSettings::Encode(WireWriter& cursor)
{
    if (payload_fields::PutAll(cursor, *this, FieldList()) != 0) {
        // The failing field has already reported its cause, so this code is added on top of it.
        return AddCascadedError(ZZ740CAMERASETTINGS_ERROR_ENCODE, this);
    }
    return 0;
}

int ZZ740CameraSettings::Decode(WireReader& cursor)
{
    // Before, a payload that ran out still returned 0, with the fields read
    // so far changed and the rest left over from before.
    const int status = payload_fields::GetAll(cursor, *this, FieldList());
    // A payload that ran out has no error entered yet, so this one becomes the root. For any other
    // failure the cause is already listed and the code below is added to it.
    if (status == payload_fields::kRanOut) return SetRootErrorFromMap(ZZ740CAMERASETTINGS_ERROR_DECODE, this);
    return status == 0 ? 0 : AddCascadedError(ZZ740CAMERASETTINGS_ERROR_DECODE, this);
}

bool ZZ740CameraSettings::IsEqual(const ZZ740CameraSettings& other) const
{
    return payload_fields::EqualAll(*this, other, FieldList());
}

void ZZ740CameraSettings::Print(std::ostream& stream) const
{
    // The lines are printed from the highest to the lowest as bit values, so 5 appears as "0 4 0
    // 1". The & turns the byte into an int, which makes the stream print a number and not a
    // character.
    stream << "\n\n\nZ740 Camera Settings: \n===================== \n"
           << "Digital IO " << (m_digitalIO & 8) << " " << (m_digitalIO & 4) << " " << (m_digitalIO & 2) << " "
           << (m_digitalIO & 1) << "\n"
           << "Temperature compensation " << static_cast<unsigned>(m_temperatureCompensation) << "\n";
    for (size_t i = 0; i < kSensorCount; ++i) {
        stream << "\n\nSensor #" << i << "\n--------";
        m_sensors[i]->Print(stream);
    }
}
