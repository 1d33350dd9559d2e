/*
 * Holds seven path settings in a key table and keeps them absolute. The key list gives each path
 * its element name, its default and its place in the stored order; the KeyIndex constants count
 * the same rows, so the two must change together. Construction, reading and writing all pass
 * through MakePathsAbsolute, which rewrites each value in place, while the archive work itself is
 * left to the key table.
 */
#include "app_data/VornAppFileLocations.h"

#include <array>

#include "archive/ZArchive.h"
#include "core/ZFileHandler.h"

VORN_DEFINE_CLASS(VornAppFileLocations, ZAnyObject, 983)

namespace {

using settings_keys::Key;
using settings_keys::Tolerance;

// Stored order. Texts without access levels; every key is required.
const std::array<Key, 7> kVornAppFileLocationsKeys = {{
    {"OstrelExe", std::string("../bin/Ostrel.exe"), 0, Tolerance::Required, true, false},
    // Was the fixed folder "C:\ZCamera\calib" on the Windows installations.
    {"CameraCalibrationPath", std::string("../data/calib"), 0, Tolerance::Required, true, false},
    {"DynReferenceSearchPath", std::string("..\\data\\dynRef"), 0, Tolerance::Required, true, false},
    {"JumpFileSearchPath", std::string("..\\data\\jump"), 0, Tolerance::Required, true, false},
    {"DovanExe", std::string("../bin/Dovan.exe"), 0, Tolerance::Required, true, false},
    {"OstrelSearchPath", std::string("../data"), 0, Tolerance::Required, true, false},
    {"AutoDovanVRMLTemplate", std::string("../data/Oxd_%s_Template.xml"), 0, Tolerance::Required, true, false},
}};

}  // namespace

std::span<const settings_keys::Key> VornAppFileLocations::KeyTable()
{
    return kVornAppFileLocationsKeys;
}

VornAppFileLocations::VornAppFileLocations() : m_keys(kVornAppFileLocationsKeys)
{
    MakePathsAbsolute();
}

VornAppFileLocations::VornAppFileLocations(const VornAppFileLocations& other) : ZAnyObject(other), m_keys(kVornAppFileLocationsKeys)
{
    // Takes the source's paths as they stand, so one set relative and not yet resolved stays
    // relative in the copy.
    m_keys.CopyFrom(other.m_keys);
}

VornAppFileLocations& VornAppFileLocations::operator=(const VornAppFileLocations& other)
{
    if (&other != this) {
        ZAnyObject::operator=(other);
        m_keys.CopyFrom(other.m_keys);
    }
    return *this;
}

VornAppFileLocations::~VornAppFileLocations() = default;

void VornAppFileLocations::MakePathsAbsolute()
{
    for (size_t i = 0; i < kVornAppFileLocationsKeys.size(); ++i) SetPath(i, MakeAbsolutePath(Path(i)));
}

int VornAppFileLocations::ReadObject(ZArchive& archive)
{
    const int status = m_keys.Read(archive, this, VORNAPPFILELOCATIONS_READOBJECT);
    // Runs even when the read failed, since paths that did arrive may be relative; status is kept
    // first so that the caller still gets the error.
    MakePathsAbsolute();
    return status;
}

int VornAppFileLocations::WriteObject(ZArchive& archive)
{
    MakePathsAbsolute();
    return m_keys.Write(archive, this, VORNAPPFILELOCATIONS_WRITEOBJECT);
}
