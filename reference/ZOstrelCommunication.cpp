#include "reference/ZOstrelCommunication.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <sstream>

#include "archive/ZArchiveM.h"
#include "core/AtomicFileWriter.h"
#include "core/ZFileHandler.h"
#include "math/FltMatrix.h"

namespace {

constexpr size_t kProbeHeaderBytes = 24;
constexpr size_t kReferenceHeaderBytes = 64;

void PutDouble(unsigned char* at, double value)
{
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i) at[i] = static_cast<unsigned char>(bits >> (8 * i));
}

double GetDouble(const unsigned char* at)
{
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(at[i]) << (8 * i);
    return std::bit_cast<double>(bits);
}

bool HasTag(const unsigned char* block, double tag)
{
    return std::bit_cast<uint64_t>(GetDouble(block)) == std::bit_cast<uint64_t>(tag);
}

// The peer's count, checked before anything is sized from it: a whole number
// from 1 to the block's capacity. 0 when it is not.
int CheckedCount(double count, int maxCount)
{
    if (!std::isfinite(count) || count != std::trunc(count) || count < 1.0 || count > maxCount) return 0;
    return static_cast<int>(count);
}

void PutPoints(unsigned char* at, const VectorArray& points, int count)
{
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < 3; ++k) PutDouble(at + 24 * i + 8 * k, points(k, i));
    }
}

void ReadPoints(const unsigned char* at, int count, VectorArray& points)
{
    points.SetSize(count, 1.0);
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < 3; ++k) points(k, i) = GetDouble(at + 24 * i + 8 * k);
    }
}

}  // namespace

int ZOstrelCommunication::WritePayload()
{
    const int count = m_points.GetCount();
    if (count == 0 || count > kMaxPoints) return 1;
    m_pointCount = count;
    unsigned char* block = Block();
    PutDouble(block, kTag);
    PutDouble(block + 8, count);
    PutDouble(block + 16, m_groupFlag);
    PutPoints(block + kProbeHeaderBytes, m_points, count);
    return 0;
}

int ZOstrelCommunication::ReadPayload()
{
    const unsigned char* block = Block();
    if (!HasTag(block, kTag)) return 1;
    const int count = CheckedCount(GetDouble(block + 8), kMaxPoints);
    if (count == 0) return 1;
    const double flag = GetDouble(block + 16);
    // Converting a double beyond int's range is undefined; a sound peer sends 0 or 1.
    if (!std::isfinite(flag) || std::fabs(flag) > 1e9) return 1;
    m_groupFlag = static_cast<int>(flag);
    m_pointCount = count;
    ReadPoints(block + kProbeHeaderBytes, count, m_points);
    return 0;
}

void DovanCommunication::SetTemperatures(double t1, double t2, double t3)
{
    m_temperatures[0] = t1;
    m_temperatures[1] = t2;
    m_temperatures[2] = t3;
}

int DovanCommunication::WritePayload()
{
    const int count = m_points.GetCount();
    if (count == 0 || count > kMaxPoints) return 1;
    m_pointCount = count;
    unsigned char* block = Block();
    PutDouble(block, kTag);
    PutDouble(block + 8, count);
    for (int k = 0; k < 3; ++k) PutDouble(block + 16 + 8 * k, m_temperatures[k]);
    for (int k = 0; k < 3; ++k) PutDouble(block + 40 + 8 * k, m_referencePoint[k]);
    PutPoints(block + kReferenceHeaderBytes, m_points, count);
    if (GetBackupOnClose()) {
        m_recordPoints.push_back(m_points);
        m_recordReferencePoints.push_back(m_referencePoint);
        m_recordTemperature1.push_back(m_temperatures[0]);
        m_recordTemperature2.push_back(m_temperatures[1]);
        m_recordTemperature3.push_back(m_temperatures[2]);
    }
    return 0;
}

int DovanCommunication::ReadPayload()
{
    const unsigned char* block = Block();
    if (!HasTag(block, kTag)) return 1;
    const int count = CheckedCount(GetDouble(block + 8), kMaxPoints);
    if (count == 0) return 1;
    m_pointCount = count;
    for (int k = 0; k < 3; ++k) m_temperatures[k] = GetDouble(block + 16 + 8 * k);
    for (int k = 0; k < 3; ++k) m_referencePoint[k] = GetDouble(block + 40 + 8 * k);
    ReadPoints(block + kReferenceHeaderBytes, count, m_points);
    return 0;
}

void DovanCommunication::DiscardLastGroup()
{
    if (!GetBackupOnClose() || m_recordReferencePoints.empty()) return;
    // The sender finishes every group it begins unless a Delete takes it
    // back, so only the last group can be short: one broken off by a
    // companion that stopped taking blocks. The Delete forgets that group
    // alone, never the end of the whole group before it.
    constexpr auto kGroup = static_cast<size_t>(kGroupSize);
    const size_t entries = m_recordReferencePoints.size();
    const size_t keep = entries - (entries % kGroup != 0 ? entries % kGroup : kGroup);
    m_recordPoints.resize(keep);
    m_recordReferencePoints.resize(keep);
    m_recordTemperature1.resize(keep);
    m_recordTemperature2.resize(keep);
    m_recordTemperature3.resize(keep);
}

bool DovanCommunication::WriteBackup()
{
    const int entries = GetRecordCount();
    const int count = m_pointCount;
    VectorArray origins(entries, 1.0);
    FltMatrix points = Zeros(4 * entries, count);
    FltMatrix temperatures(entries, 3);
    for (int i = 0; i < entries; ++i) {
        origins.SetVector(i, m_recordReferencePoints[i]);
        const VectorArray& set = m_recordPoints[i];
        // Entries whose point count differs from the last block's are cut or
        // padded with zeros to the last block's count.
        for (int p = 0; p < count && p < set.GetCount(); ++p) {
            for (int k = 0; k < 4; ++k) points(4 * i + k, p) = set(k, p);
        }
        temperatures(i, 0) = m_recordTemperature1[i];
        temperatures(i, 1) = m_recordTemperature2[i];
        temperatures(i, 2) = m_recordTemperature3[i];
    }
    std::ostringstream text;
    ZArchiveM archive;
    archive.SelectOutputStream(&text);
    bool ok = archive.WriteObject("originTriggerData", origins) == 0;
    ok = archive.WriteObject("xyzDataComp", points) == 0 && ok;
    ok = archive.WriteObject("temperatureDataBackup", temperatures) == 0 && ok;
    const std::string path = m_backupPath.empty() ? MakeAbsolutePath("../data/DovanDataBackup.m") : m_backupPath;
    // A file that cannot be created is a failure: the user must learn that
    // the diagnostic data were lost.
    return WriteFileAtomically(path, text.str()) == 0 && ok;
}
