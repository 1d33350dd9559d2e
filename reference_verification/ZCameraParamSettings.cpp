/*
 * Finds a camera's h and tgAlfa0 in an XML file of numbered entries, each holding the two values
 * for one range of serial numbers. LoadCameraParameters reads entry after entry into one
 * ZCameraParamSettings and stops at the first range that fits.
 * RegisterReferenceVerificationLibrary enters the class and its error texts in the program's
 * registries.
 */
#include "reference_verification/ZCameraParamSettings.h"

#include <span>

#include "archive/ZArchiveXML.h"
#include "core/ZErrorMap.h"
#include "core/ZErrorReport.h"
#include "core/AtomicFileWriter.h"
#include "reference/ReferenceRegistration.h"

VORN_DEFINE_CLASS(ZCameraParamSettings, ZAnyObject, 917)

ZCameraParamSettings::ZCameraParamSettings() = default;
ZCameraParamSettings::~ZCameraParamSettings() = default;

// Each read stands left of "|| failed", so it runs even after an earlier one has failed, and one
// error covers them all. A failed call can therefore leave the object partly filled.
int ZCameraParamSettings::ReadObject(ZArchive& archive)
{
    bool failed = archive.ReadObject("startOfRange", &m_startOfRange) != 0;
    failed = archive.ReadObject("endOfRange", &m_endOfRange) != 0 || failed;
    failed = archive.ReadObject("h", &m_h) != 0 || failed;
    failed = archive.ReadObject("tgAlfa0", &m_tgAlfa0) != 0 || failed;
    return failed ? AddCascadedError(ZCAMERAPARAMSETTINGS_READOBJECT, this) : 0;
}

int ZCameraParamSettings::WriteObject(ZArchive& archive)
{
    bool failed = archive.WriteObject("startOfRange", m_startOfRange) != 0;
    failed = archive.WriteObject("endOfRange", m_endOfRange) != 0 || failed;
    failed = archive.WriteObject("h", m_h) != 0 || failed;
    failed = archive.WriteObject("tgAlfa0", m_tgAlfa0) != 0 || failed;
    return failed ? AddCascadedError(ZCAMERAPARAMSETTINGS_WRITEOBJECT, this) : 0;
}

// h and tgAlfa0 are set only when 0 is returned; on an error they keep the caller's values.
int LoadCameraParameters(const std::string& path, int serialNumber, double& h, double& tgAlfa0)
{
    // Keeps the last three digits: 101234 gives 1234, then 234.
    const int index = (serialNumber % 10000) % 1000;
    if (!RegularFileExists(path)) {
        return SetRootErrorFromMap(LOADCAMERAPARAMETERS_ZCAMERAPARAMSETTINGS_FILENOTFOUND, nullptr,
                                   ErrorParameter("$FILE_PATH", path));
    }
    ZArchiveXML archive(path);
    if (archive.Open(true) == 0) {
        ZCameraParamSettings range;
        // The numbers end at the first object that is missing or unreadable;
        // each read consumes an element of the file, so the loop ends.
        for (int number = 1;; ++number) {
            if (archive.ReadObject("CameraSettings" + std::to_string(number), range) != 0) break;
            // Both ends belong to the range, and where ranges overlap the lower entry number wins.
            if (range.m_startOfRange <= index && index <= range.m_endOfRange) {
                h = range.m_h;
                tgAlfa0 = range.m_tgAlfa0;
                return 0;
            }
        }
    }
    // Also the answer for a file that exists but does not open.
    return SetRootErrorFromMap(LOADCAMERAPARAMETERS_ZCAMERAPARAMSETTINGS_SERIALNBROUTOFRANGE);
}

namespace {

// The table is static, so the span stays valid after the return.
std::span<const ErrorText> ReferenceVerificationErrorTexts()
{
    static constexpr ErrorText kTexts[] = {
        {91700, false, "ZCameraParamSettings::ReadObject() Error. \n \t (ZCAMERAPARAMSETTINGS_READOBJECT)"},
        {91701, false, "ZCameraParamSettings::WriteObject() Error. \n \t (ZCAMERAPARAMSETTINGS_WRITEOBJECT)"},
        {91702, true,
         "DovanDlg::LoadCameraParameters() Error. \n \t The camera parameters file ${FILE_PATH} was not found \n\t "
         "(LOADCAMERAPARAMETERS_ZCAMERAPARAMSETTINGS_FILENOTFOUND)"},
        {91703, true,
         "DovanDlg::LoadCameraParameters() Error. \n \t The camera serial number is not in the range of valid numbers "
         "\n\t (LOADCAMERAPARAMETERS_ZCAMERAPARAMSETTINGS_SERIALNBROUTOFRANGE)"},
    };
    return kTexts;
}

}  // namespace

void RegisterReferenceVerificationLibrary()
{
    // The initialiser of a local static runs once, even when several threads call, so repeated
    // calls register nothing twice.
    static const bool registered = [] {
        RegisterReferenceLibrary();
        RegisterClass<ZCameraParamSettings>();
        ZErrorMap::GetInstance().AddEntries(ReferenceVerificationErrorTexts());
        return true;
    }();
    (void)registered;
}
