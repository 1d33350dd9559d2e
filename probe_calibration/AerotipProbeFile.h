#pragma once
// The probe file that Vorn names on Ostrel's command line: an XML probe
// archive of one probe (its serial number is the file's name without the
// extension) holding a model per calibrated Aerotip tip. Ostrel reads the
// tip's diameter from it at start-up, stores the calibrated tip into it and
// imports a stored tip back into the probe.
//
//   ZCalibrationRecord record;                  // agent, date and time of the calibration
//   if (SaveAerotipTip(path, 3, 10.0, probe.GetMarkerLocation(), record) != 0)
//       ...;                                    // why is in the thread's error tree; file as it was
//
// Stores go through a temporary file renamed over the old one. Any thread may
// call these; one file at a time.

#include <string>

class VectorArray;
class ZCalibrationRecord;

// Tips that are stored: 1 to 9.
constexpr int kFirstAerotipTip = 1;
constexpr int kLastAerotipTip = 9;
// What a tip measures when the file holds no model of it.
constexpr double kDefaultTipDiameter = 10.0;

// The serial number the probe file's name carries: the last name of the path
// ("\" or "/") without its extension; empty when there is none.
std::string ProbeSerialFromPath(const std::string& path);
// Twice the radius of the file's first Aerotip model of the tip; the default
// when the file does not read or holds none.
double ReadTipDiameter(const std::string& path, int tipNumber);
// Replaces every model of the tip in the file by one holding markers, the
// radius (half the diameter) and the record; a file that is not there is
// started for the serial of its name. 0, or (file untouched) the code raised:
// OSTREL_SAVE_TIPNUMBER, OSTREL_SAVE_NOSERIAL, OSTREL_SAVE_SERIAL (the file
// names another serial), OSTREL_SAVE over the write's error.
[[nodiscard]] int SaveAerotipTip(const std::string& path, int tipNumber, double tipDiameter,
                                 const VectorArray& markers, const ZCalibrationRecord& record);
// What stood at the probe file's path when it was looked at: its bytes, or
// why there were none to read (a missing file among them). Two stamps are
// equal when nothing wrote the file between them.
struct ProbeFileStamp {
    int readResult = 0;   // 0, or the quiet read's code (1906 for a missing file)
    std::string bytes;
    bool operator==(const ProbeFileStamp&) const = default;
};
// The stamp of the file as it stands now; raises nothing.
ProbeFileStamp StampProbeFile(const std::string& path);
// The markers of the file's first Aerotip model of the tip. 0, or (markers
// untouched) OSTREL_IMPORT over the read's error or OSTREL_IMPORT_NOTIP.
[[nodiscard]] int ImportAerotipTip(const std::string& path, int tipNumber, VectorArray& markers);
