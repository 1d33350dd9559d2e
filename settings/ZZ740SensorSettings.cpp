/*
 * Moves one sensor's settings between the object, a settings archive and a wire payload. Reading,
 * writing, sizing, encoding, decoding and comparing walk the single tuple from FieldList, so a
 * change to that tuple changes them together. Assign and Print stand apart: a new member is copied
 * by the defaulted assignment but has to be added to Print by hand.
 */
#include "settings/ZZ740SensorSettings.h"

#include <ostream>

#include "settings/internal/PayloadFields.h"

VORN_DEFINE_CLASS(ZZ740SensorSettings, ZMessage, 84)

ZZ740SensorSettings::ZZ740SensorSettings(uint32_t sensorIndex, const std::string&)
    : ZMessage(0), m_sensorIndex(sensorIndex)
{
}

void ZZ740SensorSettings::Assign(const ZAnyObject& source)
{
    // A source of another class gives null here and is ignored without an error, leaving this
    // object as it was.
    const auto* other = dynamic_cast<const ZZ740SensorSettings*>(&source);
    if (other == nullptr || other == this) return;
    *this = *other;
}

// The return type is deduced, so this definition must stay above the methods that call it. The
// signed archive type loses nothing: 200 is stored as -56 and reads back as 200, while the wire
// carries the member's own unsigned byte.
const auto& ZZ740SensorSettings::FieldList()
{
    using S = ZZ740SensorSettings;
    using payload_fields::Number;
    // AutoWindowSelection has always been stored as a signed byte (CHAR).
    static constexpr auto fields = std::make_tuple(
        Number<int8_t>(&S::m_autoWindowSelection, {"AutoWindowSelection", 8400, 8409}),
        Number(&S::m_firstPixelIndex, {"FirstPixelIndex", 8401, 8410}),
        Number(&S::m_windowSize, {"WindowSize", 8402, 8411}),
        Number<unsigned long>(&S::m_exposureTime, {"ExposureTime", 8403, 8412}),
        Number(&S::m_minIntensityFullWindow, {"MinIntensityFullWindow", 8404, 8413}),
        Number(&S::m_maxIntensityFullWindow, {"MaxIntensityFullWindow", 8405, 8414}),
        Number(&S::m_maxIntensitySelectedWindow, {"MaxIntensitySelectedWindow", 8406, 8415}),
        Number(&S::m_minPeakHeightSelectedWindow, {"MinPeakHeightSelectedWindow", 8407, 8416}),
        Number(&S::m_maxSecondPeakRatio, {"MaxSecondPeakRatio", 8408, 8417}),
        payload_fields::CompareOnly(&S::m_sensorIndex));
    return fields;
}

int ZZ740SensorSettings::ReadObject(ZArchive& archive)
{
    return payload_fields::ReadAll(archive, *this, FieldList());
}

int ZZ740SensorSettings::WriteObject(ZArchive& archive)
{
    return payload_fields::WriteAll(archive, *this, FieldList());
}

uint32_t ZZ740SensorSettings::GetEncodedSize() const
{
    return payload_fields::SizeOf(*this, FieldList());
}

int ZZ740SensorSettings::Encode(WireWriter& cursor)
{
    return payload_fields::PutAll(cursor, *this, FieldList());
}

int ZZ740SensorSettings::Decode(WireReader& cursor)
{
    const int status = payload_fields::GetAll(cursor, *this, FieldList());
    // GetAll commits no field when it answers kRanOut, so the 0 returned here goes with an
    // unchanged object.
    return status == payload_fields::kRanOut ? 0 : status;
}

bool ZZ740SensorSettings::IsEqual(const ZZ740SensorSettings& other) const
{
    // The ratio is compared with ==, so a NaN there makes an object unequal even to itself.
    return payload_fields::EqualAll(*this, other, FieldList());
}

void ZZ740SensorSettings::Print(std::ostream& stream) const
{
    // Two labels have never had a blank before their equals sign.
    stream << "\n\tAuto window selection = " << static_cast<int>(static_cast<int8_t>(m_autoWindowSelection))
           << "\n\tFirst pixel index = " << m_firstPixelIndex
           << "\n\tWindow size = " << m_windowSize
           << "\n\tExposure time = " << m_exposureTime
           << "\n\tMinimum intensity full window = " << m_minIntensityFullWindow
           << "\n\tMaximum intensity full window= " << m_maxIntensityFullWindow
           << "\n\tMaximum intensity selected window= " << m_maxIntensitySelectedWindow
           << "\n\tMinimum peak height = " << m_minPeakHeightSelectedWindow
           << "\n\tMaximum second peak ratio = " << m_maxSecondPeakRatio;
}
