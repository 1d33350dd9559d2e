// Statement texts of the .m archive ("n = 12;", matrices in brackets): every
// typed read under the names the text holds, and the walk over all its
// statements.
//
// Checks: a named read after many other reads gives what it gives on a fresh
// archive over the same text; a failed read leaves the caller's buffer alone.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "archive/ZArchiveM.h"
#include "fuzz/ArchiveReads.h"
#include "fuzz/FuzzSupport.h"
#include "math/FltMatrix.h"

namespace {

constexpr int kMaxStatements = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RegisterLibraries();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> names = archivereads::CandidateNames(text, false);

    std::istringstream input(text);
    ZArchiveM loaded;
    loaded.SelectInputStream(&input);
    FltMatrix matrix;
    std::string name;
    int status = loaded.ReadFirstFltMatrix(matrix, name);
    for (int n = 0; status == 0 && n < kMaxStatements; ++n) status = loaded.ReadNextFltMatrix(matrix, name);
    std::vector<std::string> answers;
    for (const std::string& each : names) {
        // Every named read searches from the top, whatever state the walk or
        // the read before it left the stream in.
        answers.push_back(archivereads::ReadEverything(loaded, each));
    }
    for (size_t i = 0; i < names.size(); ++i) {
        std::istringstream freshInput(text);
        ZArchiveM fresh;
        fresh.SelectInputStream(&freshInput);
        FUZZ_CHECK(archivereads::ReadEverything(fresh, names[i]) == answers[i]);
    }
    return 0;
}
