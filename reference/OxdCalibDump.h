#pragma once

// Diagnostic dumps of an identification of the camera-model correction,
// written while the diagnostic mode is on so that a calibration can be
// examined afterwards: the input ("<folder>/OxdCalibData_<time>.txt", one line
// "x1, y1, z1, x2, y2, z2, length" per LED pair) and the result
// ("<folder>/OxdCalibRes__<time>.txt": the ten correction parameters, then
// rows 0 to 2 of the model matrix, column 0 as held in memory).
//
// <time> is the local time "%m_%d_%H_%M". The data dump takes the current time
// and remembers it for the process; the result dump uses the remembered time,
// so a data dump and the result dump written after it carry the same time.
// Any thread (the remembered time is locked).

#include <string>
#include <vector>

#include "math/FltMatrix.h"
#include "math/VectorArray.h"

// samplePairs holds the two LEDs of pair i as vectors 2i and 2i + 1; one line
// per entry of lengths whose pair exists. A relative folder is taken from the
// program's folder and created when missing. Returns the file name, or the
// absolute folder when the folder cannot be created.
std::string WriteOxdCalibData(const std::string& folder, const VectorArray& samplePairs,
                              const std::vector<double>& lengths);
std::string WriteOxdCalibResult(const std::string& folder, const FltArray& p, const FltMatrix& M);
