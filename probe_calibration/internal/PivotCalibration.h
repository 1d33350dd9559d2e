#pragma once
// The marker model of a pivoting motion: the user rotates the probe about its
// tip, which stays at one point, so every marker moves on a sphere about that
// point. From the marker vectors of every sample (one VectorArray per sample,
// one vector per marker, unseen markers at -99999.0) this fits the pivot
// point, chains the samples into one model through the markers they share
// and refines it. Used by T6DProbe::CalibrateTip.

#include <vector>

#include "math/VectorArray.h"

// 0 and the model (one point per marker, the pivot at the origin) on success;
// otherwise PROBELIB_CALIBRATETIP_NOPIVOT or PROBELIB_CALIBRATETIP_NOMODEL,
// model untouched. frames are worked on in place. Raises nothing.
[[nodiscard]] int FitPivotModel(std::vector<VectorArray>& frames, VectorArray& model);
