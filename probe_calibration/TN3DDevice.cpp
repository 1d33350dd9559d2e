#include "probe_calibration/TN3DDevice.h"

#include "core/ZErrorReport.h"
#include "probe_calibration/ProbeCalibrationErrors.h"

namespace {

int N3DChannelsFor(long long markers)
{
    if (markers >= 0 && markers <= TN3DDevice::kMaxMarkers) return static_cast<int>(markers * 3);
    SetRootErrorFromMap(PROBELIB_TOOMANYCHANNELS, nullptr, ErrorParameter("$MARKERS", std::to_string(markers)));
    return 0;
}

}  // namespace

TOBJECT_CLASS_RECORD(TN3DDevice, "N3DDEVICE", TInputDevice, TInputDevice, 0)

TN3DDevice::TN3DDevice(int markers) : TInputDevice(N3DChannelsFor(markers))
{
}

// The total of a list is checked to fit an int; three times it need not, so
// it is checked against the device's limit before it is multiplied.
TN3DDevice::TN3DDevice(ZMarkerList markers) : TInputDevice(N3DChannelsFor(markers.GetTotal()))
{
}

int TN3DDevice::SetMarkerList(ZMarkerList)
{
    return 0;
}

int TN3DDevice::GetData(double*)
{
    return 0;
}

int TN3DDevice::IsValid(const double* sample, int first, int last)
{
    const int channels = m_numChannels;
    if (first >= channels) first = channels;
    if (last >= channels) last = channels - 1;
    if (first > last) return 1;
    if (first < 0) first = 0;
    for (int i = first; i <= last; ++i) {
        if (sample[i] == kInvisibleMarkerValue) return 0;
    }
    return 1;
}
