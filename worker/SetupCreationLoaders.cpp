// The files set-up creation reads besides the settings: the user-defined
// probe's model from its probe file, the dynamic-reference file with the
// positions of a walk-around reference, and the camera's TPC and temperature
// test files. Worker thread only.

#include <algorithm>
#include <sstream>
#include <vector>

#include "app_data/CDynRefConfiguration.h"
#include "archive/ZArchiveXML.h"
#include "core/RegularFile.h"
#include "core/ZErrorReport.h"
#include "core/ZFileHandler.h"
#include "core/ZPathTokenList.h"
#include "math/VectorArray.h"
#include "reference/CameraModel.h"
#include "settings/ZCameraTemperatureTestSettings.h"
#include "settings/ZDynRefSettings.h"
#include "settings/ZProbeSelection.h"
#include "settings/ZUnifiedProbeModel.h"
#include "settings/ZUnifiedProbeModelArchive.h"
#include "worker/SetupCreation.h"
#include "worker/SetupXmlRequest.h"
#include "worker/TextSections.h"
#include "worker/VornWorker.h"

namespace {

// The points of one walk-around position: the three LEDs of its probe.
constexpr int kLedsPerWalkAroundPosition = 3;

// A file in folder: an empty folder is the current one.
std::string ProbeFolderFile(const std::string& folder, const std::string& name)
{
    return ZFileHandler::JoinPath(folder.empty() ? "." : folder, name);
}

std::string DynRefParameters(const std::string& pattern, const std::string& folder)
{
    return ErrorParameter("$dynRefFile", pattern) + "," + ErrorParameter("$fileLocation", folder);
}

// The marker range of a partial reference (0, 1 or 2); another number has
// none.
void PartialReferenceRange(const CDynRefConfiguration& configuration, int partial, int& first, int& count)
{
    const int m1 = configuration.GetNumberOfMarkersDynRef1();
    const int m2 = configuration.GetNumberOfMarkersDynRef2();
    const int m3 = configuration.GetNumberOfMarkersDynRef3();
    first = 0;
    count = 0;
    if (partial == 0) {
        count = m1;
    } else if (partial == 1) {
        first = m1;
        count = m2;
    } else if (partial == 2) {
        first = m1 + m2;
        count = m3;
    }
}

}  // namespace

int VornWorker::LoadUserDefinedProbeModel(ZUnifiedUserProbeModel& model)
{
    const std::string serial = m_settings.GetProbeSelection()->GetSelectedUserDefinedProbe();
    // The serial becomes a file name: a separator or ".." would reach another folder.
    if (!ZFileHandler::IsValidFileName(serial, true)) {
        return SetRootErrorFromMap(VORNWORKER_LOADUSERDEFINEDPROBEMODEL, this,
                                   ErrorParameter("$serialNumber", serial));
    }
    const std::string path = ProbeFolderFile(m_appSettings.GetFileLocations().GetOstrelSearchPath(), serial + ".probe");
    ZUnifiedProbeModelArchive file;
    if (file.ReadFromFile(path) != 0) return AddCascadedError(VORNWORKER_LOADUSERDEFINEDPROBEMODEL, this);
    const int index = file.FindFirstModel<ZUnifiedUserProbeModel>();
    if (index == ZUnifiedProbeModelArchive::kNoModel) {
        return SetRootErrorFromMap(VORNWORKER_LOADUSERDEFINEDPROBEMODEL_MODELNOTFOUND, this);
    }
    model.Assign(*file.GetProbeModel(index));
    return 0;
}

int VornWorker::LoadDynRef(CDynRefConfiguration& configuration, const std::string& name, const std::string& folder,
                           const std::string& perivoFile, VectorArray& initialReference, int& firstMarker,
                           VectorArray& positions)
{
    // The name goes to the search as it is: a wildcard that matches two files
    // fails below like a missing file.
    const std::string pattern = name + ".dat";
    const std::string parameters = DynRefParameters(pattern, m_appSettings.GetFileLocations().GetDynReferenceSearchPath());
    ZFileHandler files;
    ZPathTokenList found;
    if (files.FindFiles(folder, found, pattern) != 1) {
        return SetRootErrorFromMap(VORNWORKER_LOADDYNREF_NODYNREFFILES, this, parameters);
    }
    ZArchiveXML archive(found.GetAt(0));
    if (archive.Open(true) != 0) return SetRootErrorFromMap(VORNWORKER_LOADDYNREF_FILEOPENERROR, this, parameters);
    if (configuration.ReadObject(archive) != 0) {
        return SetRootErrorFromMap(VORNWORKER_LOADDYNREF_CONFIGFILEERROR, this, parameters);
    }

    int count = 0;
    PartialReferenceRange(configuration, m_settings.GetDynamicReference()->GetActivePartialRef(), firstMarker, count);
    if (configuration.HasInitialDynRef()) {
        initialReference = configuration.GetInitialDynRef();
    } else {
        initialReference = VectorArray(1, 1.0);
    }

    if (configuration.IsPerivoReference()) {
        if (LoadPerivoRef(perivoFile, positions) != 0) return AddCascadedError(VORNWORKER_LOADDYNREF, this);
        const int available = positions.GetCount() / kLedsPerWalkAroundPosition;
        if (available < count) return SetRootErrorFromMap(VORNWORKER_LOADDYNREF_INCONSISTENTPERIVOREFERENCE, this);
        // Whole positions only: the check above and the set-up count three
        // LEDs per marker, so a cut to `count` columns would split them.
        if (available > count) positions = VectorArray(positions.GetVectors(0, count * kLedsPerWalkAroundPosition - 1));
    }
    // Read-only: nothing is written back.
    return 0;
}

int VornWorker::LoadPerivoRef(const std::string& path, VectorArray& positions)
{
    const std::string parameters = ErrorParameter("$perivoFile", path);
    std::string bytes;
    if (ReadRegularFile(path, bytes) != 0) {
        return SetRootErrorFromMap(VORNWORKER_LOADPERIVOREF_FAILEDTOOPENPERIVOEFFILE, this, parameters);
    }
    std::istringstream text(bytes);
    std::vector<VectorArray> found;
    for (int k = 1; text.good(); ++k) {
        VectorArray position;
        if (!ReadTextSectionMatrix(text, "POSITION" + std::to_string(k), position)) break;
        // Only a whole position of the expected shape is taken: any other
        // shape would move every later LED to the wrong probe.
        if (text.fail() || position.GetCount() != kLedsPerWalkAroundPosition) {
            return SetRootErrorFromMap(VORNWORKER_LOADPERIVOREF_FAILEDTOREADPERIVOEFFILE, this, parameters);
        }
        found.push_back(position);
    }
    VectorArray result(static_cast<int>(found.size()) * kLedsPerWalkAroundPosition, 1.0);
    for (size_t j = 0; j < found.size(); ++j) {
        for (int led = 0; led < kLedsPerWalkAroundPosition; ++led) {
            for (int row = 0; row < 3; ++row) {
                result(row, static_cast<int>(j) * kLedsPerWalkAroundPosition + led) = found[j](row, led);
            }
        }
    }
    positions = result;
    return 0;
}

int VornWorker::FindTPCFile(std::string& path, const std::string& serial, const std::string& folder)
{
    if (!SearchTPCFile(path, serial, folder)) return SetRootErrorFromMap(VORNWORKER_FINDTPCFILE_RETRIEVEFILE, this);
    return 0;
}

int VornWorker::LoadTPCParametersFromFile(const SetupXmlRequest& request, const std::string& serial,
                                          FltMatrix& parameters, double& h, double& tgAlfa0)
{
    const std::string folder = m_appSettings.GetFileLocations().GetCameraCalibrationPath();
    std::string path;
    if (!SearchTPCFile(path, serial, folder)) {
        return SetRootErrorFromMap(VORNWORKER_LOADTPCPARAMETERSFROMFILE_FILENAME, this,
                                   ErrorParameter("$camera", serial) + "," + ErrorParameter("$fileLocation", folder));
    }
    if (!ReadTPCParameters(path, parameters, h, tgAlfa0)) {
        return SetRootErrorFromMap(VORNWORKER_LOADTPCPARAMETERSFROMFILE_LOAD, this);
    }
    // The reference bar's set-up measures without the temperature terms.
    if (request.task == kSetupTaskReferenceBar) {
        for (int row = 0; row < parameters.GetRows(); ++row) {
            for (int column = std::max(0, parameters.GetColumns() - 2); column < parameters.GetColumns(); ++column) {
                parameters(row, column) = 0.0;
            }
        }
    }
    return 0;
}

int VornWorker::LoadCameraTemperatureTestSettings(const std::string& serial, ZCameraTemperatureTestSettings& settings)
{
    const std::string folder = m_appSettings.GetFileLocations().GetCameraCalibrationPath();
    return settings.LoadSettings(serial.c_str(), folder.c_str());
}

int VornWorker::LoadVeliqModel(const std::string& serial, VectorArray& markers, VectorArray& normals,
                               FltMatrix& parameters)
{
    const ZUnifiedProbeModel* stored = m_settings.GetProbeSelection()->GetProbeModel(1);
    if (stored == nullptr) {
        // The parameter goes in bare: the text it fills needs no quotation
        // mark before it.
        return SetRootErrorFromMap(VORNWORKER_LOADVELIQMODEL_VELIQPROBENOTCALIBRATED, this,
                                   ErrorParameter("$SERIALNBR", serial));
    }
    ZUnifiedVeliqProbeModel model;
    model.Assign(*stored);
    markers = model.GetMarkers();
    if (model.GetAlgorithm() == 2) {
        normals = model.GetNormals();
        parameters = model.GetParameters();
    }
    return 0;
}
