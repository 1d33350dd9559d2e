#pragma once

// The payloads of the companion channel. ZOstrelCommunication carries LED
// positions of a handheld probe to the probe calibration program Ostrel;
// DovanCommunication carries samples of the reference bar (LED positions, a
// reference point and three temperatures) to the reference verification
// program Dovan and keeps a record of everything sent, written to
// "../data/DovanDataBackup.m" when the channel closes in diagnostic mode.
//
// Block layouts (little-endian doubles; counts as doubles):
//   probe:     tag 3405691582.0 (CAFEBABE), N, group flag, N × (x, y, z)   — at most 681 points
//   reference: tag 3133065982.0 (BABECAFE), N, t1, t2, t3, reference x, y, z,
//              N × (x, y, z)                                                — at most 680 points
// A block is read only when its tag matches bit for bit and its count is a
// whole number from 1 to the capacity; a writer refuses a larger point set.
// Same threads and lifetime as ZSharedMemoryCommunication.

#include <string>
#include <vector>

#include "math/Vector.h"
#include "math/VectorArray.h"
#include "reference/ZSharedMemoryCommunication.h"

class ZOstrelCommunication : public ZSharedMemoryCommunication {
public:
    static constexpr double kTag = 3405691582.0;
    static constexpr int kMaxPoints = 681;

    using ZSharedMemoryCommunication::ZSharedMemoryCommunication;
    ~ZOstrelCommunication() override = default;

    void SetPoints(const VectorArray& points) { m_points = points; }
    const VectorArray& GetPoints() const { return m_points; }
    // 1: the sample belongs to a confirmed-position group; 0: a live sample.
    void SetGroupFlag(int flag) { m_groupFlag = flag; }
    int GetGroupFlag() const { return m_groupFlag; }

protected:
    [[nodiscard]] int WritePayload() override;
    [[nodiscard]] int ReadPayload() override;

private:
    int m_groupFlag = 0;
    VectorArray m_points;
    int m_pointCount = 0;
};

class DovanCommunication : public ZSharedMemoryCommunication {
public:
    static constexpr double kTag = 3133065982.0;
    static constexpr int kMaxPoints = 680;
    // Blocks of one bar position, forgotten together by a Delete: the last
    // group, whole or as far as it was sent.
    static constexpr int kGroupSize = 20;

    using ZSharedMemoryCommunication::ZSharedMemoryCommunication;
    ~DovanCommunication() override = default;

    void SetPoints(const VectorArray& points) { m_points = points; }
    const VectorArray& GetPoints() const { return m_points; }
    void SetReferencePoint(const Vector& point) { m_referencePoint = point; }
    const Vector& GetReferencePoint() const { return m_referencePoint; }
    void SetTemperatures(double t1, double t2, double t3);
    double GetTemperature(int index) const { return m_temperatures[index]; }   // 0 to 2

    // Where the backup goes; "../data/DovanDataBackup.m" beside the program
    // unless set.
    void SetBackupPath(std::string path) { m_backupPath = std::move(path); }
    // Entries of the backup record.
    int GetRecordCount() const { return static_cast<int>(m_recordReferencePoints.size()); }

protected:
    [[nodiscard]] int WritePayload() override;
    [[nodiscard]] int ReadPayload() override;
    [[nodiscard]] bool WriteBackup() override;
    void DiscardLastGroup() override;

private:
    VectorArray m_points;
    Vector m_referencePoint;
    double m_temperatures[3] = {20.0, 20.0, 20.0};
    int m_pointCount = 0;
    std::vector<VectorArray> m_recordPoints;
    std::vector<Vector> m_recordReferencePoints;
    std::vector<double> m_recordTemperature1;
    std::vector<double> m_recordTemperature2;
    std::vector<double> m_recordTemperature3;
    std::string m_backupPath;
};
