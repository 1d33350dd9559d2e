/*
 * Binds nine stored settings, each with a default, an access level and a read tolerance, to the
 * object's key table. Reading and writing leave the keys to m_keys and pass it this object and an
 * error code. The read-only flag and its level live outside that table.
 */
#include "settings/ZDynRefSettings.h"

#include <array>

#include "archive/ZArchive.h"

VORN_DEFINE_CLASS(ZDynRefSettings, ZAnyObject, 903)

namespace {

using settings_keys::Key;
using settings_keys::Tolerance;

// Stored order: every value, then every access level, in this order.
const std::array<Key, 9> kDynRefSettingsKeys = {{
    {"MappingCondition", int32_t{4}, 16, Tolerance::Required},
    {"MaxResidu", double{0.2}, 32, Tolerance::Required},
    {"MaxMovement", double{0.1}, 32, Tolerance::Required},
    {"AutoDynamicReferenceActive", false, 32, Tolerance::Ignored},
    {"ActivePartialRef", int32_t{0}, 16, Tolerance::Ignored},
    {"ShapeSizeLimit", double{0.25}, 16, Tolerance::Required},
    {"AveragingLengthSec", double{1.0}, 64, Tolerance::Required},
    {"AveragingPctInvisiblesAllowed", double{0.2}, 64, Tolerance::Required},
    {"AveragingActive", false, 64, Tolerance::Required},
}};

}  // namespace

// The rows stand in the order of KeyIndex: kMaxMovement is 2, and MaxMovement is the third row.
VORN_DEFINE_SETTINGS_OBJECT(ZDynRefSettings, kDynRefSettingsKeys)

void ZDynRefSettings::Copy(const ZDynRefSettings& other)
{
    if (&other == this) return;
    m_keys.CopyFrom(other.m_keys);
    // CopyFrom covers the table alone; without these two lines the target would keep its old flag
    // and level.
    m_configurationReadOnly = other.m_configurationReadOnly;
    m_configurationReadOnlyLevel = other.m_configurationReadOnlyLevel;
}

int ZDynRefSettings::ReadObject(ZArchive& archive)
{
    return m_keys.Read(archive, this, ZDYNREFSETTINGS_READOBJECT);
}

int ZDynRefSettings::WriteObject(ZArchive& archive)
{
    return m_keys.Write(archive, this, ZDYNREFSETTINGS_WRITEOBJECT);
}
