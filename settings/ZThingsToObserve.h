#pragma once
// The archive form of the cycle settings' observation mask: which results
// the cameras and the controller deliver (pixels, centroids, 3D positions,
// camera temperatures). The cycle settings build one from their mask to
// write it and turn one read back into their mask; nobody else uses it.
//
// Pixels and XYZ store 2 for their second form, which the object keeps as
// the flags PixelsMode2 and XYZMode2. Reading and writing stop at the first
// failing key (8800..8803 read, 8804..8807 write, cascaded). The root Assign
// copies nothing. Used by one thread at a time.

#include <cstdint>

#include "core/ZAnyObject.h"

class ZThingsToObserve : public ZAnyObject {
    VORN_DECLARE_CLASS(ZThingsToObserve)
public:
    ZThingsToObserve() = default;
    ~ZThingsToObserve() override = default;

    // The values are normalised only when all four keys were read.
    [[nodiscard]] int ReadObject(ZArchive& archive) override;
    // Stores 2 into Pixels / XYZ of this object when their second form is set.
    [[nodiscard]] int WriteObject(ZArchive& archive) override;

    uint16_t GetPixels() const { return m_pixels; }
    void SetPixels(uint16_t value) { m_pixels = value; }
    uint16_t GetPixelsMode2() const { return m_pixelsMode2; }
    void SetPixelsMode2(uint16_t value) { m_pixelsMode2 = value; }
    uint16_t GetCentroids() const { return m_centroids; }
    void SetCentroids(uint16_t value) { m_centroids = value; }
    uint16_t GetXYZ() const { return m_xyz; }
    void SetXYZ(uint16_t value) { m_xyz = value; }
    uint16_t GetCameraTemperatures() const { return m_cameraTemperatures; }
    void SetCameraTemperatures(uint16_t value) { m_cameraTemperatures = value; }
    uint16_t GetXYZMode2() const { return m_xyzMode2; }
    void SetXYZMode2(uint16_t value) { m_xyzMode2 = value; }

private:
    uint16_t m_pixels = 0;
    uint16_t m_pixelsMode2 = 0;
    uint16_t m_centroids = 0;
    uint16_t m_xyz = 0;
    uint16_t m_cameraTemperatures = 0;
    uint16_t m_xyzMode2 = 0;
};

enum : int {
    ZTHINGSTOOBSERVE_READOBJECT_PIXELS = 8800,
    ZTHINGSTOOBSERVE_READOBJECT_CENTROIDS = 8801,
    ZTHINGSTOOBSERVE_READOBJECT_XYZ = 8802,
    ZTHINGSTOOBSERVE_READOBJECT_CAMERATEMPERATURE = 8803,
    ZTHINGSTOOBSERVE_WRITEOBJECT_PIXELS = 8804,
    ZTHINGSTOOBSERVE_WRITEOBJECT_CENTROIDS = 8805,
    ZTHINGSTOOBSERVE_WRITEOBJECT_XYZ = 8806,
    ZTHINGSTOOBSERVE_WRITEOBJECT_CAMERATEMPERATURES = 8807,
};
