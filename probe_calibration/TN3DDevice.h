#pragma once
// The probe library's marker device: an input device with three channels
// (x, y, z) per marker. It has no hardware behind it and delivers no samples;
// what it gives, and what the probe relies on, is its channel count and the
// validity test of a channel range against the invisible-marker value
// -99999.0. A device with 0 markers finds every range valid.
//
//   TN3DDevice device(9);
//   device.IsValid(sample, 0, 2);    // 0 when marker 1's x, y or z is -99999.0
//
// The further queries answer fixed values: they are the places where a
// hardware-backed device would answer. One thread at a time.

#include <string>

#include "probe_calibration/TInputDevice.h"
#include "settings/ZMarkerList.h"

// A marker coordinate that marks the marker invisible in a sample.
constexpr double kInvisibleMarkerValue = -99999.0;

class TN3DDevice : public TInputDevice {
    TOBJECT_CLASS(TN3DDevice)

public:
    // The most markers a device may have.
    static constexpr int kMaxMarkers = kMaxChannels / 3;

    // markers beyond kMaxMarkers (or below 0) give a device without markers,
    // with PROBELIB_TOOMANYCHANNELS raised.
    explicit TN3DDevice(int markers);
    // As many markers as the list's amounts add up to.
    explicit TN3DDevice(ZMarkerList markers);
    TN3DDevice(const TN3DDevice& other) = default;
    ~TN3DDevice() override { m_numChannels = 0; }

    [[nodiscard]] int SetMarkerList(ZMarkerList list) override;
    ZMarkerList GetMarkerList() override { return ZMarkerList(); }
    [[nodiscard]] int GetData(double* sample) override;
    // 1 when no channel of first..last (clamped to the device's channels) is
    // exactly -99999.0; an empty range is valid.
    int IsValid(const double* sample, int first, int last) override;
    int IsUsable(const double* sample, int first, int last) override { return IsValid(sample, first, last); }

    virtual int GetNumMarkers() { return m_numChannels / 3; }
    virtual int GetMarkerState(int /*marker*/) { return 0; }
    virtual std::string GetErrorText() { return "No error."; }
};
