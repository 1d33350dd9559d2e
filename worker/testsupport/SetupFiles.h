#pragma once
// Files that set-up creation reads, written for the worker's tests into
// their own temporary folders: dynamic-reference files, probe files, TPC and
// camera temperature test files, and the settings values that have no setter.

#include <string>

class CDynRefConfiguration;
class VornAppFileLocations;
class ZUnifiedProbeModel;
class VornSettings;
class ZUnifiedProbeModelArchive;

namespace setup_test {

// The configuration as a ".dat" file at path (plain XML archive).
void WriteDynRefFile(const std::string& path, CDynRefConfiguration& configuration);
// The configuration a ".dat" file holds; a file that does not read is a
// test failure.
CDynRefConfiguration ReadDynRefFile(const std::string& path);
// The probe file at path.
void WriteProbeFile(const std::string& path, ZUnifiedProbeModelArchive& file);
// A probe file of the serial holding the one model.
void WriteProbeFile(const std::string& path, const std::string& serial, const ZUnifiedProbeModel& model);
// File locations whose calibration, dynamic-reference and probe folders are
// all the given folder.
VornAppFileLocations LocationsIn(const std::string& folder);
// A TPC file "<serial>_1.tpc" in folder: a 3 x 7 model whose element (r, c)
// is 10 r + c + 1, h 5.5 and tgAlfa0 0.25.
void WriteTpcFile(const std::string& folder, const std::string& serial);
// The camera's temperature test settings "<serial>_CTT.lmx" in folder, with
// monitoring on.
void WriteCttFile(const std::string& folder, const std::string& serial);
// Selects the user-defined probe of that name in the settings.
void SelectUserDefinedProbe(VornSettings& settings, const std::string& name);

}  // namespace setup_test
