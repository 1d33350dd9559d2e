// The walk-around reference file that set-up creation and LED initialisation
// read (VornWorker::LoadPerivoRef, through the sections of TextSections): the
// input is the file.
//
// Checks: a refused file leaves the positions as they were; an accepted one
// holds three LEDs per position, each with its w of 1, and written back as a
// file ("[POSITIONk]" lines, each followed by its position's matrix text with
// 17 digits) reads to the same positions.

#include <cstddef>
#include <cstdint>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "math/VectorArray.h"
#include "worker/VornWorker.h"
#include "worker/WorkerRegistration.h"
#include "worker/testsupport/WorkerSurroundings.h"

namespace {

constexpr int kLedsPerPosition = 3;

// What a refused file must leave alone.
VectorArray Sentinel()
{
    VectorArray positions(2, 1.0);
    positions(0, 1) = -7.5;
    return positions;
}

// The positions as a walk-around reference file.
std::string WalkAroundFile(const VectorArray& positions)
{
    std::ostringstream file;
    file << std::setprecision(17);
    for (int k = 0; k < positions.GetCount() / kLedsPerPosition; ++k) {
        file << "[POSITION" << k + 1 << "]\n";
        VectorArray position(positions.GetVectors(k * kLedsPerPosition, (k + 1) * kLedsPerPosition - 1));
        position.Print(file);
        file << "\n";
    }
    return file.str();
}

struct Worker : WorkerSurroundings {
    Worker()
    {
        worker = std::make_unique<VornWorker>(2600, "Vorn", "1.0.0.0", &boundary, &threadBoundary, appSettings,
                                              VornWorker::Options{});
    }
    std::unique_ptr<VornWorker> worker;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RegisterLibraries();
    static const bool registered = (RegisterWorkerLibrary(), true);
    FUZZ_CHECK(registered);
    static Worker surroundings;
    VornWorker& worker = *surroundings.worker;

    const std::string path = fuzzsupport::Scratch() / "walk.txt";
    fuzzsupport::WriteFile(path, std::string(reinterpret_cast<const char*>(data), size));
    VectorArray positions = Sentinel();
    if (worker.LoadPerivoRef(path, positions) != 0) {
        FUZZ_CHECK(fuzzsupport::SameMatrix(positions, Sentinel()));
        return 0;
    }
    FUZZ_CHECK(positions.GetCount() % kLedsPerPosition == 0);
    FUZZ_CHECK(positions.GetRows() == 4 || positions.GetColumns() == 0);
    for (int led = 0; led < positions.GetCount(); ++led) FUZZ_CHECK(positions(3, led) == 1.0);

    const std::string again = fuzzsupport::Scratch() / "again.txt";
    fuzzsupport::WriteFile(again, WalkAroundFile(positions));
    VectorArray reread = Sentinel();
    FUZZ_CHECK(worker.LoadPerivoRef(again, reread) == 0);
    FUZZ_CHECK(fuzzsupport::SameMatrix(reread, positions));
    return 0;
}
