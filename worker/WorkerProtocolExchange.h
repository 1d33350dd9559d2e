#pragma once
// What the worker shares with the output-protocol and camera-jump threads:
// its own exchange object, synchronised with the application's hub twice a
// cycle, and the probe poses and single-LED points its states queued for the
// protocol's probe-frame buffer.
//
//   WorkerProtocolExchange exchange(hub);
//   exchange.TakeFromOtherThreads();                 // start of a cycle
//   exchange.QueuePose(pose, scanning);              // while the states run
//   exchange.GiveToOtherThreads(hardware, settings); // end of a cycle
//
// Worker thread only; the hub and the frame buffer lock themselves inside
// VornThreadInterface, one call at a time.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app_data/VornThreadInterface.h"
#include "archive/ZValue.h"

class VornSettings;
class VornWorkerHardwareConfigurationInterface;

class WorkerProtocolExchange {
public:
    static constexpr int kButtons = 5;
    // The queues hold this many entries before they first grow.
    static constexpr size_t kReservedPoses = 64;
    static constexpr size_t kReservedPoints = 1024;

    // hub may be null (no other threads): the exchanges then copy nothing.
    explicit WorkerProtocolExchange(VornThreadInterface* hub);
    WorkerProtocolExchange(const WorkerProtocolExchange&) = delete;
    WorkerProtocolExchange& operator=(const WorkerProtocolExchange&) = delete;

    // Takes what the other threads wrote (script values, a new jump
    // transformation). True when the hub carried a new jump transformation,
    // whose mark is then cleared in the hub.
    bool TakeFromOtherThreads();
    // Gives the cycle's probe data: the last pose, the button bits, the tip
    // radius and jump file, and every queued pose and point that passes the
    // status limit (40 with orange measurements allowed, else 0) into the
    // probe-frame buffer. Empties both queues.
    void GiveToOtherThreads(const VornWorkerHardwareConfigurationInterface& hardware, VornSettings& settings);

    // Queue a pose or a point for the next give. A queue that is full (a
    // pass that took in more cycles than its room, kReservedPoses poses or
    // kReservedPoints points) first hands what both queues hold to the
    // probe-frame buffer, with the status limit of the last give, so that
    // the queues never grow: a cycle allocates nothing at any backlog.
    void QueuePose(const ZValue6D& pose, bool scanning);
    // ledNumber counts from 1 within its cycle.
    void QueuePoint(const ZValue3D& point, int32_t ledNumber);
    void SetLastPose(const ZValue6D& pose) { m_lastPose = pose; }
    const ZValue6D& GetLastPose() const { return m_lastPose; }
    // Buttons 0 to 4; false for any other number, nothing changed.
    [[nodiscard]] bool SetButtonPressed(int button, bool pressed);
    bool IsButtonPressed(int button) const;
    void SetTipRadius(double radius) { m_tipRadius = radius; }
    double GetTipRadius() const { return m_tipRadius; }
    void SetJumpFile(const std::string& path) { m_jumpFile = path; }
    const std::string& GetJumpFile() const { return m_jumpFile; }

    // The worker's own exchange object, as the last take left it.
    const VornThreadInterface& Own() const { return m_own; }
    // The camera-jump thread has not yet taken the jump file the worker gave.
    bool IsJumpFilePending() const { return m_own.JumpFileChanged != 0; }
    VornThreadInterface* Hub() const { return m_hub; }

private:
    struct QueuedPose {
        ZValue6D pose;
        bool scanning;
    };
    struct QueuedPoint {
        ZValue3D point;
        int32_t ledNumber;
    };

    double ButtonBits(const VornWorkerHardwareConfigurationInterface& hardware, int32_t scanButtonMode) const;
    // The queued poses, then the queued points, that pass m_statusLimit into
    // the probe-frame buffer; empties both queues.
    void PushQueuedFrames();

    VornThreadInterface* m_hub;
    VornThreadInterface m_own;
    // Emptied every cycle, and early when full; they keep their room, so that
    // a cycle allocates nothing.
    std::vector<QueuedPose> m_poses;
    std::vector<QueuedPoint> m_points;
    int m_statusLimit = 0;        // of the last give
    bool m_framesGiven = false;   // frames went to the buffer since the last give
    ZValue6D m_lastPose;
    bool m_buttons[kButtons] = {};
    double m_tipRadius = 5.0;
    std::string m_jumpFile;
};
