#pragma once
// The settings of the automatic reference procedure, which calibrates a
// camera with the automatic reference bar brought into a series of target
// positions: the tolerances of the bar model's mapping and of the target
// acceptance, the target positions, one record per camera model, the
// calibration indices and the colours of the result view. Stored inside the
// reference-verification settings file under "OxdSettings". Only the XML
// archive can carry the object lists; other archives are refused. No keys
// carry access levels. One thread at a time, except GetDefault.

#include <cstdint>
#include <vector>

#include "core/ZAnyObject.h"
#include "math/Vector.h"

// One target position of the bar.
class OxdTargetPositionID : public ZAnyObject {
    VORN_DECLARE_CLASS(OxdTargetPositionID)
public:
    OxdTargetPositionID();
    OxdTargetPositionID(const OxdTargetPositionID& other) = default;
    OxdTargetPositionID& operator=(const OxdTargetPositionID& other) = default;
    ~OxdTargetPositionID() override;

    // Every key attempted; 0, or 85000 (read) / 85001 (write) above the archive's error.
    [[nodiscard]] int ReadObject(ZArchive& archive) override;
    [[nodiscard]] int WriteObject(ZArchive& archive) override;

    std::string m_id;
    Vector m_vecCenter{0.0, 0.0, 0.0, 1.0};
    Vector m_vecAxis{0.0, 0.0, 0.0, 1.0};
    std::string m_descriptionHorizontal;
    std::string m_descriptionVertical;
};

// The measuring volume of one camera model and the target positions that apply to it.
class Oxd_CameraInfo : public ZAnyObject {
    VORN_DECLARE_CLASS(Oxd_CameraInfo)
public:
    Oxd_CameraInfo();
    Oxd_CameraInfo(const Oxd_CameraInfo& other) = default;
    Oxd_CameraInfo& operator=(const Oxd_CameraInfo& other) = default;
    ~Oxd_CameraInfo() override;

    // Stops at the first failing key (1340700 to 1340713); a record with a
    // size of 0 or less, an empty model name or no indices is refused, and
    // negative indices are dropped. Members read before the failure keep
    // their new values.
    [[nodiscard]] int ReadObject(ZArchive& archive) override;
    // Checks the same invariants before writing anything (1340701,
    // 1340714 to 1340718); 1340719 when a write failed.
    [[nodiscard]] int WriteObject(ZArchive& archive) override;

    std::vector<int32_t> m_targetPositionIndeces;
    std::string m_modelName = "Z740";
    double m_volumeEndXSize = 3.0;
    double m_volumeEndYSize = 2.1;
    double m_volumeEndZSize = 6.0;
    int32_t m_startRange = 0;
    int32_t m_endRange = 1;
};

// The colours of the result view; x, y, z are red, green and blue (0 to 255), w is 1.
class Oxd_ResultGUISettings : public ZAnyObject {
    VORN_DECLARE_CLASS(Oxd_ResultGUISettings)
public:
    Oxd_ResultGUISettings();
    Oxd_ResultGUISettings(const Oxd_ResultGUISettings& other) = default;
    Oxd_ResultGUISettings& operator=(const Oxd_ResultGUISettings& other) = default;
    ~Oxd_ResultGUISettings() override;

    // Every colour attempted; a text that is not one vector fails its key
    // and leaves the colour. 0, or 85200 (read) / 85201 (write).
    [[nodiscard]] int ReadObject(ZArchive& archive) override;
    [[nodiscard]] int WriteObject(ZArchive& archive) override;

    Vector& GetDevBefore_InToleranceColor() { return m_devBeforeInTolerance; }
    Vector& GetDevBefore_NotInToleranceColor() { return m_devBeforeNotInTolerance; }
    Vector& GetDevAfter_InToleranceColor() { return m_devAfterInTolerance; }
    Vector& GetDevAfter_NotInToleranceColor() { return m_devAfterNotInTolerance; }
    const Vector& GetDevBefore_InToleranceColor() const { return m_devBeforeInTolerance; }
    const Vector& GetDevBefore_NotInToleranceColor() const { return m_devBeforeNotInTolerance; }
    const Vector& GetDevAfter_InToleranceColor() const { return m_devAfterInTolerance; }
    const Vector& GetDevAfter_NotInToleranceColor() const { return m_devAfterNotInTolerance; }
    void SetDevBefore_InToleranceColor(const Vector& colour) { m_devBeforeInTolerance = colour; }

    // The default colours, made on the first call (from any thread) and kept
    // to exit; what a file without colours of its own falls back to. They
    // never change, so every thread reads them without a lock; a caller that
    // wants other colours changes its own copy.
    static const Oxd_ResultGUISettings& GetDefault();

private:
    Vector m_devBeforeInTolerance{0.0, 120.0, 0.0, 1.0};
    Vector m_devBeforeNotInTolerance{200.0, 0.0, 0.0, 1.0};
    Vector m_devAfterInTolerance{0.0, 120.0, 0.0, 1.0};
    Vector m_devAfterNotInTolerance{200.0, 0.0, 0.0, 1.0};
};

class Oxd_Settings : public ZAnyObject {
    VORN_DECLARE_CLASS(Oxd_Settings)
public:
    Oxd_Settings();
    Oxd_Settings(const Oxd_Settings& other) = default;
    Oxd_Settings& operator=(const Oxd_Settings& other) = default;
    ~Oxd_Settings() override;

    // 85102 for an archive other than the XML archive (nothing read). Every
    // other key is attempted; missing colours fall back to GetDefault without
    // failing. 85100 when a key or the calibration indices failed; the
    // indices are then left as they were.
    [[nodiscard]] int ReadObject(ZArchive& archive) override;
    // 85103 after the eight tolerances for an archive other than the XML
    // archive; 85101 when any write failed. An empty index list is written as
    // an empty array.
    [[nodiscard]] int WriteObject(ZArchive& archive) override;

    double GetMaxMappingResidualTolerance() const { return m_maxMappingResidualTolerance; }
    double GetMaxMappingConditionTolerance() const { return m_maxMappingConditionTolerance; }
    double GetMinMappingModelDiameter() const { return m_minMappingModelDiameter; }
    double GetQidentResidualTolerance() const { return m_qidentResidualTolerance; }
    double GetAxisToleranceAngle() const { return m_axisToleranceAngle; }
    double GetCenterToleranceX() const { return m_centerToleranceX; }
    double GetCenterToleranceY() const { return m_centerToleranceY; }
    double GetCenterToleranceZ() const { return m_centerToleranceZ; }
    void SetMaxMappingResidualTolerance(double value) { m_maxMappingResidualTolerance = value; }
    void SetMaxMappingConditionTolerance(double value) { m_maxMappingConditionTolerance = value; }
    void SetMinMappingModelDiameter(double value) { m_minMappingModelDiameter = value; }
    void SetQidentResidualTolerance(double value) { m_qidentResidualTolerance = value; }
    void SetAxisToleranceAngle(double value) { m_axisToleranceAngle = value; }
    void SetCenterToleranceX(double value) { m_centerToleranceX = value; }
    void SetCenterToleranceY(double value) { m_centerToleranceY = value; }
    void SetCenterToleranceZ(double value) { m_centerToleranceZ = value; }

    void GetTargetPositions(std::vector<OxdTargetPositionID>& positions) const { positions = m_targetPositions; }
    void GetCameraInfos(std::vector<Oxd_CameraInfo>& infos) const { infos = m_cameraInfos; }
    void SetTargetPositions(const std::vector<OxdTargetPositionID>& positions) { m_targetPositions = positions; }
    void SetCameraInfos(const std::vector<Oxd_CameraInfo>& infos) { m_cameraInfos = infos; }
    void SetCalibIndices(const std::vector<int32_t>& indices) { m_calibIndices = indices; }
    std::vector<int32_t>& GetCalibIndices() { return m_calibIndices; }
    Oxd_ResultGUISettings& GetGUISettings() { return m_guiSettings; }
    void SetGUISettings(const Oxd_ResultGUISettings& colours) { m_guiSettings = colours; }

private:
    double m_maxMappingResidualTolerance = 50.0;
    double m_maxMappingConditionTolerance = 100.0;
    double m_minMappingModelDiameter = 100.0;
    double m_qidentResidualTolerance = 100.0;
    double m_axisToleranceAngle = 20.0;   // degrees
    double m_centerToleranceX = 150.0;
    double m_centerToleranceY = 150.0;
    double m_centerToleranceZ = 400.0;
    std::vector<int32_t> m_calibIndices = {6, 3, 4, 5, 1};
    std::vector<OxdTargetPositionID> m_targetPositions;
    std::vector<Oxd_CameraInfo> m_cameraInfos;
    Oxd_ResultGUISettings m_guiSettings;
};

enum : int {
    OXDTARGETPOSITIONID_READOBJECT = 85000,
    OXDTARGETPOSITIONID_WRITEOBJECT = 85001,
    OXD_SETTINGS_READOBJECT = 85100,
    OXD_SETTINGS_WRITEOBJECT = 85101,
    OXD_SETTINGS_READOBJECT_NO_ZARCHIVEXML = 85102,
    OXD_SETTINGS_WRITEOBJECT_NO_ZARCHIVEXML = 85103,
    OXD_GUISETTIGS_READOBJECT = 85200,
    OXD_GUISETTIGS_WRITEOBJECT = 85201,
    OXD_CAMERAINFO_READOBJECT_NO_ZARCHIVEXML = 1340700,
    OXD_CAMERAINFO_WRITEOBJECT_NO_ZARCHIVEXML = 1340701,
    OXD_CAMERAINFO_READOBJECT_INVALID_X_SIZE = 1340702,
    OXD_CAMERAINFO_READOBJECT_X_SIZE = 1340703,
    OXD_CAMERAINFO_READOBJECT_INVALID_Y_SIZE = 1340704,
    OXD_CAMERAINFO_READOBJECT_Y_SIZE = 1340705,
    OXD_CAMERAINFO_READOBJECT_INVALID_Z_SIZE = 1340706,
    OXD_CAMERAINFO_READOBJECT_Z_SIZE = 1340707,
    OXD_CAMERAINFO_READOBJECT_EMPTY_MODEL_NAME = 1340708,
    OXD_CAMERAINFO_READOBJECT_MODEL_NAME = 1340709,
    OXD_CAMERAINFO_READOBJECT_TARGET_POSITIONS_EMPTY = 1340710,
    OXD_CAMERAINFO_READOBJECT_NO_TARGET_POSITIONS = 1340711,
    OXD_CAMERAINFO_READOBJECT_START_RANGE = 1340712,
    OXD_CAMERAINFO_READOBJECT_END_RANGE = 1340713,
    OXD_CAMERAINFO_WRITEOBJECT_INVALID_X_SIZE = 1340714,
    OXD_CAMERAINFO_WRITEOBJECT_INVALID_Y_SIZE = 1340715,
    OXD_CAMERAINFO_WRITEOBJECT_INVALID_Z_SIZE = 1340716,
    OXD_CAMERAINFO_WRITEOBJECT_EMPTY_MODEL_NAME = 1340717,
    OXD_CAMERAINFO_WRITEOBJECT_NO_TARGET_POSITIONS = 1340718,
    OXD_CAMERAINFO_WRITEOBJECT = 1340719,
};
