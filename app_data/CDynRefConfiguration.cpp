/*
 * Holds all values but the initial points in a table of keys, so that reading, writing and copying
 * work on the table as a whole. The initial points and the flag that says whether there are any
 * live beside it; for the InitialDynRef key the table comes back to ReadCustom and WriteCustom.
 * Code that copies or compares a configuration therefore has to deal with both parts.
 */
#include "app_data/CDynRefConfiguration.h"

#include <array>

#include "archive/ZArchive.h"

VORN_DEFINE_CLASS(CDynRefConfiguration, ZAnyObject, 909)

namespace {

using settings_keys::Key;
using settings_keys::Tolerance;

constexpr int32_t kNoLevel = 0;

// File order; no access levels. Files written by earlier releases lack
// PerivoReference and InitialDynRef.
const std::array<Key, 14> kDynRefConfigurationKeys = {{
    {"ReadOnly", false, kNoLevel, Tolerance::Required, true, false},
    {"PerivoReference", false, kNoLevel, Tolerance::Ignored, true, false},
    {"DynRef1Description", std::string("Ref1"), kNoLevel, Tolerance::Required, true, false},
    {"DynRef2Description", std::string("Ref2"), kNoLevel, Tolerance::Required, true, false},
    {"DynRef3Description", std::string("Ref3"), kNoLevel, Tolerance::Required, true, false},
    {"DynRef2Activated", false, kNoLevel, Tolerance::Required, true, false},
    {"DynRef3Activated", false, kNoLevel, Tolerance::Required, true, false},
    {"NumberOfMarkersDynRef1", int32_t{3}, kNoLevel, Tolerance::Required, true, false},
    {"NumberOfMarkersDynRef2", int32_t{0}, kNoLevel, Tolerance::Required, true, false},
    {"NumberOfMarkersDynRef3", int32_t{0}, kNoLevel, Tolerance::Required, true, false},
    {"FirstMarkerDynRef1", int32_t{1}, kNoLevel, Tolerance::Required, true, false},
    {"FirstMarkerDynRef2", int32_t{0}, kNoLevel, Tolerance::Required, true, false},
    {"FirstMarkerDynRef3", int32_t{0}, kNoLevel, Tolerance::Required, true, false},
    {"InitialDynRef", std::string(), kNoLevel, Tolerance::Ignored, true, false, true},
}};

}  // namespace

// The position in the table is the KeyIndex: kPerivoReference is 1 and means the second entry. A
// key inserted in one must go to the same place in the other.
std::span<const settings_keys::Key> CDynRefConfiguration::KeyTable()
{
    return kDynRefConfigurationKeys;
}

CDynRefConfiguration::CDynRefConfiguration() : m_keys(kDynRefConfigurationKeys) {}

// The table is built anew from the constant keys and then takes over the other's values; the
// points and their flag are not part of it and are copied on their own.
CDynRefConfiguration::CDynRefConfiguration(const CDynRefConfiguration& other)
    : ZAnyObject(other),
      m_keys(kDynRefConfigurationKeys),
      m_hasInitialDynRef(other.m_hasInitialDynRef),
      m_initialDynRef(other.m_initialDynRef)
{
    m_keys.CopyFrom(other.m_keys);
}

CDynRefConfiguration& CDynRefConfiguration::operator=(const CDynRefConfiguration& other)
{
    if (&other != this) {
        ZAnyObject::operator=(other);
        m_keys.CopyFrom(other.m_keys);
        m_hasInitialDynRef = other.m_hasInitialDynRef;
        m_initialDynRef = other.m_initialDynRef;
    }
    return *this;
}

CDynRefConfiguration::~CDynRefConfiguration() = default;

// Compares the listed keys one by one, so a new key takes no part until it is added to the list.
bool CDynRefConfiguration::operator==(const CDynRefConfiguration& other) const
{
    for (size_t index : {kReadOnly, kPerivoReference, kDynRef1Description, kDynRef2Description, kDynRef3Description,
                         kDynRef2Activated, kDynRef3Activated, kNumberOfMarkersDynRef1, kNumberOfMarkersDynRef2,
                         kNumberOfMarkersDynRef3}) {
        if (m_keys.ValueAt(index) != other.m_keys.ValueAt(index)) return false;
    }
    // Whether there are points counts, not where they lie.
    return m_hasInitialDynRef == other.m_hasInitialDynRef;
}

// 2 and -5 both become 3, while 7 stays 7. A count of 0, the default of the second and third
// group, can thus not be set again through a setter.
void CDynRefConfiguration::SetMarkerCount(size_t index, int32_t count)
{
    m_keys.Set<int32_t>(index, count < kMinimumMarkers ? kMinimumMarkers : count, nullptr);
}

void CDynRefConfiguration::SetInitialDynRef(VectorArray points)
{
    // Too few points also drop those held before.
    if (points.GetCount() < 3) {
        ClearInitialDynRef();
        return;
    }
    m_initialDynRef = std::move(points);
    m_hasInitialDynRef = true;
}

void CDynRefConfiguration::ClearInitialDynRef()
{
    // One column remains even without initial points, so ask the flag, not the count.
    m_initialDynRef.SetSize(1, 1.0);
    m_hasInitialDynRef = false;
}

int CDynRefConfiguration::ReadObject(ZArchive& archive)
{
    return m_keys.Read(archive, this, CDYNREFCONFIGURATION_READOBJECT, this);
}

int CDynRefConfiguration::WriteObject(ZArchive& archive)
{
    return m_keys.Write(archive, this, CDYNREFCONFIGURATION_WRITEOBJECT, this);
}

int CDynRefConfiguration::ReadCustom(ZArchive& archive, size_t /*index: only InitialDynRef*/)
{
    // Read aside, so that text that is no matrix leaves the old points.
    VectorArray points;
    if (int status = archive.ReadObject("InitialDynRef", &points)) return status;
    // Any number of points read counts, and the rows are not checked, unlike
    // SetInitialDynRef: older files are taken as they stand.
    m_hasInitialDynRef = points.GetColumns() > 0;
    // Moved only after the columns were counted, as the move may empty the local array.
    m_initialDynRef = std::move(points);
    return 0;
}

int CDynRefConfiguration::WriteCustom(ZArchive& archive, size_t /*index: only InitialDynRef*/)
{
    // Writing the one remaining column instead would bring it back as an initial point, because
    // ReadCustom accepts any number of columns.
    if (!m_hasInitialDynRef) return archive.WriteObject("InitialDynRef", std::string());
    // A fresh stream: six significant digits, as files of earlier releases hold them.
    return archive.WriteObject("InitialDynRef", static_cast<const FltMatrix&>(m_initialDynRef));
}
