// The files of the reference check and the camera model: the result files of
// a camera ("<camera>_DovanResults.xml" from Dovan, "<camera>_ADovanResults.xml"
// from the automatic check) and the TPC file. Input: one byte that picks the
// reader (modulo 3: manual results, automatic results, TPC), then the file.
//
// Checks: what a reader takes, written again (results as the automatic file,
// which every writer here makes) and read back, gives values that the next
// writing and reading keeps bit for bit; a TPC file written from what was
// read writes the same bytes the second time.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/Status.h"
#include "core/testsupport/TempFolder.h"
#include "fuzz/FuzzSupport.h"
#include "math/FltMatrix.h"
#include "reference/CameraModel.h"
#include "reference/DovanResults.h"
#include "reference/ReferenceRegistration.h"

namespace {

constexpr const char* kCamera = "C1";

struct Results {
    int orientation = 0;
    DovanResultList positions;
    std::string date;
    double temperatures[3] = {0.0, 0.0, 0.0};
};

bool Same(const Results& a, const Results& b)
{
    if (a.orientation != b.orientation || a.positions.size() != b.positions.size()) return false;
    for (int k = 0; k < 3; ++k)
        if (!fuzzsupport::SameDouble(a.temperatures[k], b.temperatures[k])) return false;
    for (size_t i = 0; i < a.positions.size(); ++i) {
        const DovanPositionResult& p = a.positions[i];
        const DovanPositionResult& q = b.positions[i];
        if (p.name != q.name || !fuzzsupport::SameDouble(p.measuredDistance, q.measuredDistance) ||
            !fuzzsupport::SameDouble(p.deviationBefore, q.deviationBefore) ||
            !fuzzsupport::SameDouble(p.deviationAfter, q.deviationAfter) ||
            !fuzzsupport::SameDouble(p.tolerance, q.tolerance) ||
            !fuzzsupport::SameDouble(p.nominalDistance, q.nominalDistance)) {
            return false;
        }
    }
    return true;
}

// Writes the results as the automatic file of a folder of their own and reads them back.
Results Rewritten(const Results& results, const std::string& folder)
{
    FUZZ_CHECK(WriteAutoDovanResults(folder, kCamera, results.orientation, results.positions, results.temperatures));
    Results again;
    FUZZ_CHECK(ReadAutoDovanResults(folder, kCamera, again.orientation, again.positions, again.date,
                                    again.temperatures));
    return again;
}

void CheckResults(const std::string& bytes, bool automatic)
{
    const std::string in = fuzzsupport::Scratch() / "in";
    const std::string out = fuzzsupport::Scratch() / "out";
    std::filesystem::create_directories(in);
    std::filesystem::create_directories(out);
    BestEffort(DeleteDovanResultFiles(in, kCamera));
    fuzzsupport::WriteFile(automatic ? GetAutoDovanResultFilePath(in, kCamera) : GetDovanResultFilePath(in, kCamera),
                           bytes);
    Results read;
    const bool taken =
        automatic ? ReadAutoDovanResults(in, kCamera, read.orientation, read.positions, read.date, read.temperatures)
                  : ReadDovanResults(in, kCamera, read.positions, read.date, read.temperatures);
    if (!taken) return;
    if (!automatic) {
        for (const DovanPositionResult& position : read.positions) FUZZ_CHECK(position.nominalDistance == 0.0);
    }
    const Results once = Rewritten(read, out);
    FUZZ_CHECK(Same(Rewritten(once, out), once));
}

void CheckTpc(const std::string& bytes)
{
    const std::string input = fuzzsupport::Scratch() / "input.tpc";
    const std::string once = fuzzsupport::Scratch() / "once.tpc";
    const std::string twice = fuzzsupport::Scratch() / "twice.tpc";
    fuzzsupport::WriteFile(input, bytes);
    FltMatrix model;
    double h = 0.0;
    double tgAlfa0 = 0.0;
    if (!ReadTPCParameters(input, model, h, tgAlfa0)) return;
    FUZZ_CHECK(model.GetRows() >= 3 && model.GetColumns() >= 7);
    FUZZ_CHECK(WriteTPCFile(once, model, h, tgAlfa0));
    FltMatrix reread;
    FUZZ_CHECK(ReadTPCParameters(once, reread, h, tgAlfa0));
    FUZZ_CHECK(reread.GetRows() == model.GetRows() && reread.GetColumns() == model.GetColumns());
    FUZZ_CHECK(WriteTPCFile(twice, reread, h, tgAlfa0));
    FUZZ_CHECK(ReadWholeFile(once) == ReadWholeFile(twice));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RegisterLibraries();
    RegisterReferenceLibrary();
    if (size < 1) return 0;
    const std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
    case 0: CheckResults(file, false); break;
    case 1: CheckResults(file, true); break;
    default: CheckTpc(file); break;
    }
    return 0;
}
