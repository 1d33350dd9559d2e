#include "reference/OxdCalibDump.h"

#include <ctime>
#include <filesystem>
#include <mutex>

#include "core/AtomicFileWriter.h"
#include "core/NumberText.h"
#include "core/Status.h"
#include "core/ZFileHandler.h"

namespace {

// One per program: the result dump carries the time of the data dump written
// before it, whichever object or thread wrote that one.
std::mutex g_timeLock;
std::string g_timeText;   // the last data dump's time, guarded by g_timeLock

std::string TakeTimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%m_%d_%H_%M", &local);
    std::lock_guard<std::mutex> lock(g_timeLock);
    g_timeText = text;
    return g_timeText;
}

std::string RememberedTimeText()
{
    std::lock_guard<std::mutex> lock(g_timeLock);
    return g_timeText;
}

// The absolute folder, created with its parents; false when it cannot be.
[[nodiscard]] bool PrepareFolder(const std::string& folder, std::string& absolute)
{
    absolute = MakeAbsolutePath(folder);
    std::error_code error;
    std::filesystem::create_directories(absolute, error);
    return std::filesystem::is_directory(absolute, error);
}

void AppendValue(std::string& text, const char* format, double value)
{
    text += PrintfText(format, value);
}

}  // namespace

std::string WriteOxdCalibData(const std::string& folder, const VectorArray& samplePairs,
                              const std::vector<double>& lengths)
{
    std::string absolute;
    if (!PrepareFolder(folder, absolute)) return absolute;
    const std::string fileName = absolute + "/OxdCalibData_" + TakeTimeText() + ".txt";
    std::string text;
    for (size_t i = 0; i < lengths.size(); ++i) {
        // Never past the samples, should the lists differ in length.
        if (static_cast<int>(2 * i + 1) >= samplePairs.GetCount()) break;
        text += PrintfText("%f, %f, %f, %f, %f, %f, %f\n", samplePairs(0, 2 * i), samplePairs(1, 2 * i),
                           samplePairs(2, 2 * i), samplePairs(0, 2 * i + 1), samplePairs(1, 2 * i + 1),
                           samplePairs(2, 2 * i + 1), lengths[i]);
    }
    BestEffort(WriteFileAtomically(fileName, text));   // a lost dump is not worth more than its absence
    return fileName;
}

std::string WriteOxdCalibResult(const std::string& folder, const FltArray& p, const FltMatrix& M)
{
    std::string absolute;
    if (!PrepareFolder(folder, absolute)) return absolute;
    const std::string fileName = absolute + "/OxdCalibRes__" + RememberedTimeText() + ".txt";
    std::string text;
    for (int j = 0; j < 10; ++j) AppendValue(text, "%.12lf, ", j < p.GetSize() ? p(j, 0) : 0.0);
    text += "\n";
    for (int row = 0; row < 3 && row < M.GetRows(); ++row) {
        for (int column = 0; column < 7 && column < M.GetColumns(); ++column) {
            AppendValue(text, "%.12lf, ", M(row, column));
        }
        text += "\n";
    }
    BestEffort(WriteFileAtomically(fileName, text));
    return fileName;
}
