#pragma once
// The settings of the reference-bar verification, which checks a camera's
// measuring volume with a bar of known length measured in named bar
// positions: the bar's nominal length, the log-file switch, the camera
// orientation, the length-dependent tolerances of three camera zones, the
// compensations, the bar positions and, embedded, the automatic reference
// procedure's settings. Everything lives in one XML settings file whose top
// level holds the keys of DovanSettings; its users open the archive on it
// and call DovanSettings::ReadObject or WriteObject directly, then Close.
// No keys carry access levels; users change the members directly. One
// thread at a time.
//
//   ZArchiveXML archive(MakeAbsolutePath(kDovanSettingsFile));
//   DovanSettings settings;
//   if (archive.Open(true) == 0 && settings.ReadObject(archive) == 0) { ... }

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/ZAnyObject.h"
#include "math/Vector.h"
#include "settings/Oxd_Settings.h"

// The file, relative to the program folder.
inline constexpr const char* kDovanSettingsFile = "../settings/Dovan_settings.xml";

// Splits the text at the delimiter into its non-empty pieces, replacing the
// list. Unless the delimiter is a blank, every blank is removed first
// ("A1; B2" gives A1 and B2).
void SplitText(std::string text, std::vector<std::string>& list, char delimiter);

// The tolerance of a measured bar length in each of three zones of the
// measuring volume: a constant part in micrometres and a part in micrometres
// per metre of length, stored as "90.0+10.0".
class DovanZoneTolerances : public ZAnyObject {
    VORN_DECLARE_CLASS(DovanZoneTolerances)
public:
    DovanZoneTolerances();
    DovanZoneTolerances(const DovanZoneTolerances& other) = default;
    DovanZoneTolerances& operator=(const DovanZoneTolerances& other) = default;
    ~DovanZoneTolerances() override;

    // Every zone attempted; a text that does not scan keeps what does not
    // scan. 0, or 91000 (read) / 91001 (write).
    [[nodiscard]] int ReadObject(ZArchive& archive) override;
    [[nodiscard]] int WriteObject(ZArchive& archive) override;

    std::array<float, 2> m_zone1 = {90.0f, 10.0f};   // constant part, part per metre
    std::array<float, 2> m_zone2 = {90.0f, 25.0f};
    std::array<float, 2> m_zone3 = {190.0f, 25.0f};
};

// One compensation: which bar positions compute it and which verify it.
class DovanCompensation : public ZAnyObject {
    VORN_DECLARE_CLASS(DovanCompensation)
public:
    DovanCompensation();
    // The two position texts are split at ";".
    DovanCompensation(const std::string& name, const std::string& positions, const std::string& verificationPositions,
                      const std::string& parameters);
    DovanCompensation(const DovanCompensation& other) = default;
    DovanCompensation& operator=(const DovanCompensation& other) = default;
    ~DovanCompensation() override;

    // Every key attempted; 0, or 91100 (read) / 91101 (write).
    [[nodiscard]] int ReadObject(ZArchive& archive) override;
    [[nodiscard]] int WriteObject(ZArchive& archive) override;

    std::string m_name;
    std::vector<std::string> m_positions;
    std::vector<std::string> m_verificationPositions;
    std::string m_parameters;   // handed on unchanged
};

// One bar position: its identifier, nominal direction, range (millimetres;
// metres with one decimal in the file) and angular tolerance (radians;
// degrees in the file).
class DovanPositionID : public ZAnyObject {
    VORN_DECLARE_CLASS(DovanPositionID)
public:
    DovanPositionID();
    // Stored as given: millimetres and radians.
    DovanPositionID(const std::string& id, const Vector& vector, double rangeLow, double rangeHigh, double tolerance);
    DovanPositionID(const DovanPositionID& other) = default;
    DovanPositionID& operator=(const DovanPositionID& other) = default;
    ~DovanPositionID() override;

    // Every key attempted; a range text must give two numbers; a direction
    // text that is not one vector is ignored. 0, or 91200 (read) / 91201 (write).
    [[nodiscard]] int ReadObject(ZArchive& archive) override;
    [[nodiscard]] int WriteObject(ZArchive& archive) override;

    std::string m_id = "A1";
    Vector m_vector{0.0, 0.0, 1.0, 1.0};
    double m_rangeLow = 2500.0;
    double m_rangeHigh = 4500.0;
    double m_tolerance = 0.2;

private:
    // A bound as the file gave it (metres) beside what it gave in memory
    // (millimetres). Metres times 1000 times 0.001 is not always the metres
    // again, so a bound still holding what the file gave is written back
    // from the file's value: a range read and saved unchanged stays as it
    // was, save after save.
    struct ReadBound {
        double metres = 0.0;
        double millimetres = 0.0;
        bool read = false;
        double MetresFor(double bound) const { return read && bound == millimetres ? metres : bound * 0.001; }
    };
    ReadBound m_readLow;
    ReadBound m_readHigh;
};

class DovanSettings : public ZAnyObject {
    VORN_DECLARE_CLASS(DovanSettings)
public:
    DovanSettings();
    DovanSettings(const DovanSettings& other) = default;
    DovanSettings& operator=(const DovanSettings& other) = default;
    ~DovanSettings() override;

    // Every key attempted. The lists "Compensation1", "Compensation2", ...
    // and "Position1", ... end at the first number without an element; they
    // are appended to, never cleared. An entry that is there but cannot be
    // read also ends its list (files of every version rely on that) without
    // failing the read; its key is kept in UnreadEntries. 0, or 91300; a
    // successful read still leaves the archive's 1104 of the probe behind
    // each list in the thread's error handler.
    [[nodiscard]] int ReadObject(ZArchive& archive) override;
    // Every key written even after a failure; 0, or 91301. The entries that
    // the last read left unread are not written: a writer that must keep
    // them writes into the document they stand in.
    [[nodiscard]] int WriteObject(ZArchive& archive) override;

    Oxd_Settings& GetOxdSettings() { return m_oxdSettings; }
    // The key of each list entry at which the last read ended its list
    // although the element was there ("Position1"); empty when every list
    // was read to its end.
    const std::vector<std::string>& UnreadEntries() const { return m_unreadEntries; }

    double m_nominalLength = 1500.0;   // millimetres
    bool m_createLogFile = false;
    int32_t m_cameraOrientation = 0;
    DovanZoneTolerances m_tolerances;
    std::vector<DovanCompensation> m_compensations;
    std::vector<DovanPositionID> m_positions;

private:
    Oxd_Settings m_oxdSettings;
    std::vector<std::string> m_unreadEntries;
};

enum : int {
    DOVANZONETOLERANCES_READOBJECT = 91000,
    DOVANZONETOLERANCES_WRITEOBJECT = 91001,
    DOVANCOMPENSATION_READOBJECT = 91100,
    DOVANCOMPENSATION_WRITEOBJECT = 91101,
    DOVANPOSITIONID_READOBJECT = 91200,
    DOVANPOSITIONID_WRITEOBJECT = 91201,
    DOVANSETTINGS_READOBJECT = 91300,
    DOVANSETTINGS_WRITEOBJECT = 91301,
};
