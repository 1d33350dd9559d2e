#pragma once
// The user's camera set-up: one record per camera serial number the program
// has seen (name, selection, priority, whether it is connected, and the
// files of its dynamic reference, camera jump and walk-around reference).
// The root settings hold it under "CameraSetup"; it is stored in XML
// archives only.
//
// Lookups by index or serial number return null instead of reaching past the
// list; pointers into the list stay valid until the list changes.

#include <cstdint>
#include <string>
#include <vector>

#include "core/ZAnyObject.h"
#include "settings/SettingKeys.h"

class ZCameraSpecificSettings : public ZAnyObject {
    VORN_DECLARE_CLASS(ZCameraSpecificSettings)
public:
    enum KeyIndex : size_t {
        kCameraSerialNumber,
        kCameraName,
        kSelected,
        kPriority,
        kIsAvailable,
        kDynamicReferenceActive,
        kCameraJumpFile,
        kDynReferenceFile,
        kPerivoReferenceFile,
    };

    VORN_SETTINGS_OBJECT(ZCameraSpecificSettings)

    std::string GetCameraSerialNumber() const { return m_keys.Get<std::string>(kCameraSerialNumber, nullptr); }
    void SetCameraSerialNumber(std::string value) { m_keys.Set<std::string>(kCameraSerialNumber, std::move(value), nullptr); }
    VORN_SETTING(std::string, CameraName)
    VORN_SETTING(bool, Selected)
    VORN_SETTING(int32_t, Priority)
    VORN_SETTING(bool, IsAvailable)
    VORN_SETTING(bool, DynamicReferenceActive)
    VORN_SETTING(std::string, CameraJumpFile)
    VORN_SETTING(std::string, DynReferenceFile)
    VORN_SETTING(std::string, PerivoReferenceFile)

    // Resolves the three file keys against the program's folder; true when
    // one of them changed.
    [[nodiscard]] bool MakeFilePathsAbsolute();

private:
    class JumpFileReader;
    settings_keys::Table m_keys;
};

class ZCameraSetup : public ZAnyObject {
    VORN_DECLARE_CLASS(ZCameraSetup)
public:
    ZCameraSetup();
    ZCameraSetup(const ZCameraSetup& other);
    ZCameraSetup& operator=(const ZCameraSetup& other);
    ~ZCameraSetup() override;
    // The count, every record and the list's access level.
    void Copy(const ZCameraSetup& other);
    // 92903 / 92902 (root) for an archive that is not XML; 92900 / 92901
    // above the archive's error when the list or its level failed.
    [[nodiscard]] int ReadObject(ZArchive& archive) override;
    [[nodiscard]] int WriteObject(ZArchive& archive) override;

    // The first selected camera among the configured ones, else the first
    // record; an empty set-up first receives an unsaved placeholder camera
    // (the count stays 0). Never null.
    ZCameraSpecificSettings* GetSelectedCamera(int* accessLevel = nullptr);
    // The record at the index; null outside the list.
    ZCameraSpecificSettings* GetCameraSpecificSettingsByIndex(int index, int* accessLevel = nullptr);
    // The record with the serial number, else the first record; null when the
    // list is empty.
    ZCameraSpecificSettings* GetCameraSpecificSettingsBySerialNumber(std::string serialNumber,
                                                                     int* accessLevel = nullptr);
    // Index among the configured cameras, or -1.
    int FindCameraIndex(const std::string& serialNumber) const;
    int GetNumberOfAvailableCameras() const;
    int GetNumberOfCameras() const { return m_count; }
    // Adds the camera or replaces the record of the same serial number; a
    // selected camera deselects every other record.
    void SetCameraSpecificSettings(const ZCameraSpecificSettings& camera, const int* accessLevel = nullptr);
    // The available cameras in priority order, renumbered from 0. 92905 when
    // no camera would be in the result, 92904 when two cameras share a
    // priority; the result is then untouched.
    [[nodiscard]] int GetSetupForAvailableCameras(ZCameraSetup& result) const;
    void RemoveCamera(const std::string& serialNumber);
    void RemoveAllCameras();

    int GetCameraSpecificSettings_AL() const { return m_level; }

private:
    size_t Configured() const;

    std::vector<ZCameraSpecificSettings> m_cameras;
    int m_count = 0;
    int m_level = 16;
};

enum : int {
    ZCAMERASPECIFICSETTINGS_READOBJECT = 98500,
    ZCAMERASPECIFICSETTINGS_WRITEOBJECT = 98501,
    ZCAMERASETUP_READOBJECT = 92900,
    ZCAMERASETUP_WRITEOBJECT = 92901,
    ZCAMERASETUP_WRITEOBJECT_NO_ZARCHIVEXML = 92902,
    ZCAMERASETUP_READOBJECT_NO_ZARCHIVEXML = 92903,
    ZCAMERASETUP_CHECK_CAMERAPRIORITIES = 92904,
    ZCAMERASETUP_CHECK_NO_AVAILABLE_CAMERA = 92905,
};
