/*
 * Keeps calibrated tips in a probe's XML archive. Reading, storing and importing a tip each load
 * the whole archive afresh from the path, and a store changes that copy in memory and writes it
 * back as its last step, so a refusal before then leaves the file alone. The serial taken from the
 * path's name ties the file to its probe. Nothing is remembered between calls.
 */
#include "probe_calibration/AerotipProbeFile.h"

#include "core/RegularFile.h"
#include "core/ZErrorReport.h"
#include "math/VectorArray.h"
#include "probe_calibration/ProbeCalibrationErrors.h"
#include "settings/ZUnifiedProbeModel.h"
#include "settings/ZUnifiedProbeModelArchive.h"

namespace {

// The file's first Aerotip model of the tip, or null.
ZUnifiedAerotipModel* FindTip(const ZUnifiedProbeModelArchive& file, int tipNumber)
{
    for (int i = 0; i < file.GetNumberOfProbeModels(); ++i) {
        auto* tip = dynamic_cast<ZUnifiedAerotipModel*>(file.GetProbeModel(i));
        if (tip != nullptr && tip->GetTipNumber() == tipNumber) return tip;
    }
    return nullptr;
}

}  // namespace

std::string ProbeSerialFromPath(const std::string& path)
{
    // The folders go first, so that a dot in one of them is not taken for the extension: in
    // "../data/probes/777" the last dot belongs to "..". Just the last extension goes, so
    // "a.b.xml" gives "a.b".
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

double ReadTipDiameter(const std::string& path, int tipNumber)
{
    ZUnifiedProbeModelArchive file;
    if (file.ReadFromFile(path) != 0) return kDefaultTipDiameter;
    const ZUnifiedAerotipModel* tip = FindTip(file, tipNumber);
    return tip != nullptr ? 2.0 * tip->GetTipRadius() : kDefaultTipDiameter;
}

int SaveAerotipTip(const std::string& path, int tipNumber, double tipDiameter, const VectorArray& markers,
                   const ZCalibrationRecord& record)
{
    if (tipNumber < kFirstAerotipTip || tipNumber > kLastAerotipTip) {
        return SetRootErrorFromMap(OSTREL_SAVE_TIPNUMBER, nullptr, "$tip=\"" + std::to_string(tipNumber) + "\"");
    }
    const std::string serial = ProbeSerialFromPath(path);
    if (serial.empty()) return SetRootErrorFromMap(OSTREL_SAVE_NOSERIAL);

    ZUnifiedProbeModelArchive file;
    if (file.ReadFromFile(path) != 0) {
        // A new file. One that is there but does not read is refused by the
        // write below and stays for the user to recover.
        file.SetVersion("1.0");
        file.SetProbeName("Aerotip (UXD-" + serial + ")");
        file.SetProbeSerialNumber(serial);
        // Whatever the failed read may have left in the archive must not reach the new file.
        file.DeleteAllProbeModels();
    } else if (file.GetProbeSerialNumber() != serial) {
        return SetRootErrorFromMap(OSTREL_SAVE_SERIAL, nullptr,
                                   "$file=\"" + file.GetProbeSerialNumber() + "\",$name=\"" + serial + "\"");
    } else {
        // Counted down because a removal moves the later models one place forward: with the tip at
        // 0 and 1, counting up would remove 0 and then step over the second.
        for (int i = file.GetNumberOfProbeModels() - 1; i >= 0; --i) {
            const auto* tip = dynamic_cast<const ZUnifiedAerotipModel*>(file.GetProbeModel(i));
            if (tip != nullptr && tip->GetTipNumber() == tipNumber) file.RemoveProbeModel(i);
        }
    }
    ZUnifiedAerotipModel tip;
    tip.SetTipNumber(tipNumber);
    tip.SetTipRadius(tipDiameter * 0.5);
    tip.SetMarkers(markers);
    tip.SetCalibrationRecord(record);
    file.AddProbeModel(tip);
    if (file.WriteToFile(path) != 0) return AddCascadedError(OSTREL_SAVE);
    return 0;
}

ProbeFileStamp StampProbeFile(const std::string& path)
{
    ProbeFileStamp stamp;
    // The result is part of the comparison, so a file missing at one look and empty at the next
    // still gives unequal stamps.
    stamp.readResult =
        ReadRegularFileQuietly(path, stamp.bytes, GetMaxLoadedFileBytes(LoadedFileKind::kSettings));
    return stamp;
}

int ImportAerotipTip(const std::string& path, int tipNumber, VectorArray& markers)
{
    ZUnifiedProbeModelArchive file;
    if (file.ReadFromFile(path) != 0) return AddCascadedError(OSTREL_IMPORT);
    ZUnifiedAerotipModel* tip = FindTip(file, tipNumber);
    if (tip == nullptr) {
        return SetRootErrorFromMap(OSTREL_IMPORT_NOTIP, nullptr, "$tip=\"" + std::to_string(tipNumber) + "\"");
    }
    markers = tip->GetMarkers();
    return 0;
}
