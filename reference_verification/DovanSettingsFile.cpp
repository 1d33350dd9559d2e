#include "reference_verification/DovanSettingsFile.h"

#include <filesystem>
#include <system_error>

#include "archive/ZArchiveXML.h"
#include "core/Status.h"
#include "settings/DovanSettings.h"

namespace {

constexpr double kDegrees30 = 0.5235987755982988;
constexpr double kDegrees20 = 0.3490658503988659;
constexpr double kDegrees10 = 0.17453292519943295;

}  // namespace

void SetDefaultDovanLists(DovanSettings& settings)
{
    settings.m_compensations = {
        DovanCompensation("Z-compensation", "Z", "D1", "1"),
        DovanCompensation("Full Compensation", "Z;D1;D2;D3;D4;Y;X", "", "1,2,3,5,9"),
    };
    settings.m_positions = {
        DovanPositionID("Z", Vector(0.0, 0.0, 1.0, 1.0), 2000.0, 5000.0, kDegrees30),
        DovanPositionID("Y", Vector(0.0, 1.0, 0.0, 1.0), 2000.0, 5000.0, kDegrees10),
        DovanPositionID("X", Vector(1.0, 0.0, 0.0, 1.0), 2000.0, 5000.0, kDegrees10),
        DovanPositionID("D1", Vector(-0.5, 0.5, -0.5, 1.0), 2000.0, 5000.0, kDegrees20),
        DovanPositionID("D2", Vector(-0.5, 0.5, 0.5, 1.0), 2000.0, 5000.0, kDegrees20),
        DovanPositionID("D3", Vector(-0.5, -0.5, 0.5, 1.0), 2000.0, 5000.0, kDegrees20),
        DovanPositionID("D4", Vector(-0.5, -0.5, -0.5, 1.0), 2000.0, 5000.0, kDegrees20),
    };
}

bool SaveDovanSettings(const std::string& path, DovanSettings& settings)
{
    ZArchiveXML archive(path);
    // A list entry the read could not take is not in memory: the settings go
    // into the file's own document, where it and the entries behind it stay
    // as they were. A file that no longer reads is then left alone.
    const bool keepUnread = !settings.UnreadEntries().empty();
    if ((keepUnread ? archive.Open(false) : archive.OpenNew()) != 0) return false;
    if (settings.WriteObject(archive) != 0) return false;
    return archive.Close() == 0;
}

bool LoadDovanSettings(const std::string& path, DovanSettings& settings)
{
    ZArchiveXML archive(path);
    const int opened = archive.Open(true);
    if (opened == ZARCHIVEXML_OPEN_NOFILEFORREADING) {
        SetDefaultDovanLists(settings);
        return SaveDovanSettings(path, settings);
    }
    if (opened != 0) return false;
    if (settings.ReadObject(archive) == 0) return true;
    // A file that does not read is kept as .bak before anything is written:
    // one bad entry must not cost the settings behind it.
    std::error_code failed;
    std::filesystem::copy_file(path, path + ".bak", std::filesystem::copy_options::overwrite_existing, failed);
    if (failed) return false;
    return SaveDovanSettings(path, settings);
}
