/*
 * Moves four observation values between an archive and the object, in a fixed key order. Reading
 * folds the stored numbers into on/off values plus separate flags for the second form, and writing
 * turns those flags back into the stored 2. Each key has its own error code.
 */
#include "settings/ZThingsToObserve.h"

#include "archive/ZArchive.h"
#include "core/ZErrorReport.h"

VORN_DEFINE_CLASS(ZThingsToObserve, ZAnyObject, 88)

int ZThingsToObserve::ReadObject(ZArchive& archive)
{
    if (archive.ReadObject("Pixels", &m_pixels) != 0) {
        return AddCascadedError(ZTHINGSTOOBSERVE_READOBJECT_PIXELS, this);
    }
    const uint16_t pixels = m_pixels;
    if (archive.ReadObject("Centroids", &m_centroids) != 0) {
        return AddCascadedError(ZTHINGSTOOBSERVE_READOBJECT_CENTROIDS, this);
    }
    if (archive.ReadObject("XYZ", &m_xyz) != 0) return AddCascadedError(ZTHINGSTOOBSERVE_READOBJECT_XYZ, this);
    const uint16_t xyz = m_xyz;
    if (archive.ReadObject("CameraTemperatures", &m_cameraTemperatures) != 0) {
        return AddCascadedError(ZTHINGSTOOBSERVE_READOBJECT_CAMERATEMPERATURE, this);
    }
    // 2 selects the second form; anything above it is taken as plain "on".
    m_pixelsMode2 = pixels == 2 ? 1 : 0;
    // A stored 2 gives 1 with the flag set, and a stored 7 gives 1 with the flag clear.
    m_pixels = pixels >= 1 ? 1 : 0;
    m_centroids = m_centroids != 0 ? 1 : 0;
    m_xyzMode2 = xyz == 2 ? 1 : 0;
    // Unlike Pixels, XYZ keeps the 2 in the value as well as in its flag; a stored 3 becomes 1
    // with the flag clear.
    m_xyz = xyz == 2 ? 2 : (xyz >= 1 ? 1 : 0);
    m_cameraTemperatures = m_cameraTemperatures != 0 ? 1 : 0;
    return 0;
}

int ZThingsToObserve::WriteObject(ZArchive& archive)
{
    // After a read the value is 1 even for the second form, so the flag has to restore the 2. With
    // the flag clear the value is written as it stands.
    if (m_pixelsMode2 != 0) m_pixels = 2;
    if (archive.WriteObject("Pixels", m_pixels) != 0) {
        return AddCascadedError(ZTHINGSTOOBSERVE_WRITEOBJECT_PIXELS, this);
    }
    if (archive.WriteObject("Centroids", m_centroids) != 0) {
        return AddCascadedError(ZTHINGSTOOBSERVE_WRITEOBJECT_CENTROIDS, this);
    }
    if (m_xyzMode2 != 0) m_xyz = 2;
    if (archive.WriteObject("XYZ", m_xyz) != 0) return AddCascadedError(ZTHINGSTOOBSERVE_WRITEOBJECT_XYZ, this);
    if (archive.WriteObject("CameraTemperatures", m_cameraTemperatures) != 0) {
        return AddCascadedError(ZTHINGSTOOBSERVE_WRITEOBJECT_CAMERATEMPERATURES, this);
    }
    return 0;
}
