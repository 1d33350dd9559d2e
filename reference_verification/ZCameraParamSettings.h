#pragma once
// The model constants h and tgAlfa0 of a range of cameras, as the camera
// parameter file "../settings/ZCameraParams.xml" holds them: objects
// "CameraSettings1", "CameraSettings2", ... (no gap), each a range of serial
// indices (the serial number's last three digits) with its two constants.
//
//   double h = 0.0, tgAlfa0 = 0.0;
//   if (LoadCameraParameters(MakeAbsolutePath(kCameraParamsFile), 1234, h, tgAlfa0) != 0) ...
//
// One thread at a time; errors go to the calling thread's error handler.

#include <cstdint>
#include <string>

#include "core/ZAnyObject.h"

inline constexpr const char* kCameraParamsFile = "../settings/ZCameraParams.xml";

enum : int {
    ZCAMERAPARAMSETTINGS_READOBJECT = 91700,
    ZCAMERAPARAMSETTINGS_WRITEOBJECT = 91701,
    LOADCAMERAPARAMETERS_ZCAMERAPARAMSETTINGS_FILENOTFOUND = 91702,
    LOADCAMERAPARAMETERS_ZCAMERAPARAMSETTINGS_SERIALNBROUTOFRANGE = 91703,
};

class ZCameraParamSettings : public ZAnyObject {
    VORN_DECLARE_CLASS(ZCameraParamSettings)
public:
    ZCameraParamSettings();
    ~ZCameraParamSettings() override;

    // The four keys in order; 0, or 91700 when any is missing (the others
    // are still read).
    [[nodiscard]] int ReadObject(ZArchive& archive) override;
    // 0, or 91701.
    [[nodiscard]] int WriteObject(ZArchive& archive) override;

    int32_t m_startOfRange = 0;
    int32_t m_endOfRange = -1;   // an empty range until read
    double m_h = 0.0;
    double m_tgAlfa0 = 0.0;
};

// Takes h and tgAlfa0 from the first range (in file order) that holds the
// serial's index (serial mod 10000 mod 1000); they stay untouched otherwise.
// 0; 91702 (with the path) when the file is missing; 91703 when no range
// holds the index. The search ends at the first object that cannot be read.
[[nodiscard]] int LoadCameraParameters(const std::string& path, int serialNumber, double& h, double& tgAlfa0);

// The class and the error texts of this library; once per program (the
// libraries below are registered with it).
void RegisterReferenceVerificationLibrary();
