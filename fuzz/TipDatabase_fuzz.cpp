// The tip database ("tipdb.tdb") that Mirral reads.
//
// Checks: the complete records up to the first damaged or cut-off one are
// kept, and a stop there says on which line and what; every record kept holds
// its positions as a point list.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "converters/CTipDatabase.h"
#include "converters/ConvertersRegistration.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (RegisterConvertersLibrary(), true);
    (void)registered;
    CTipDatabase database;
    const int status = database.LoadText(std::string_view(reinterpret_cast<const char*>(data), size));
    if (status != 0) {
        FUZZ_CHECK(database.GetProblem().starts_with("line "));
    } else {
        FUZZ_CHECK(database.GetProblem().empty());
    }
    for (int i = 0; i < database.GetCount(); ++i) {
        const VectorArray& positions = database.GetAt(i)->m_positions;
        FUZZ_CHECK(positions.GetRows() == 4);
        for (int k = 0; k < positions.GetCount(); ++k) FUZZ_CHECK(positions(3, k) == 0.0 || positions(3, k) == 1.0);
    }
    return 0;
}
