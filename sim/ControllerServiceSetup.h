#pragma once
// The output channel groups of a measurement set-up, as the simulated
// controller service needs them to send cycles: the channel groups of the
// controller link's output device ("Pylo output driver") in the order of its
// settings, numbered from 0, each with the value type of every channel and
// whether only sampled evaluations feed it (a trigger's output, which a
// set-up also routes through a second group when it scans: sent every cycle,
// it would reach a client twice).
//
//   std::vector<vornsim::ControllerServiceChannelGroup> groups;
//   std::string error;
//   if (!vornsim::ReadOutputChannelGroups(setupXml, groups, error)) { /* answer with a failure */ }

#include <cstdint>
#include <string>
#include <vector>

namespace vornsim {

struct ControllerServiceChannelGroup {
    // Value type codes of the channels in order: 1 1D, 2 3D, 3 6D, 4 time.
    std::vector<int> valueTypes;
    // Every channel of the group is fed by an evaluation (its engine output
    // channel's source is an Evaluation): a controller updates it only when
    // an event samples that evaluation's group. The service runs no events;
    // it sends such a group once, with the next cycle, when a press of the
    // probe's button fires the trigger, and otherwise never. Channels fed by
    // operations (or named by no engine output channel) are updated in every
    // cycle.
    bool sampledOnly = false;
    // Per channel: it carries an LED of the controller's LED inputs (its
    // engine output channel's source is an image-mode LED), not one of the
    // probe's.
    std::vector<bool> inputLeds;
    // Per channel: it carries the automatic reference bar's pose (its engine
    // output channel's source is the bar's tracking), not the probe's.
    std::vector<bool> barPose;
};

// False with a reason for a text that is no XML or a channel whose data type
// is none of "1D", "3D", "6D" and "time". A set-up without the output device
// has no groups and is no error.
// The text is parsed in place: a caller that keeps it passes a copy.
bool ReadOutputChannelGroups(std::string setupXml, std::vector<ControllerServiceChannelGroup>& groups,
                             std::string& error);

// A set-up whose link output device has one channel group of n 3D channels,
// numbered from 0: what a client sends to have n points served each cycle.
std::string SetupWithPoints(int n);

}  // namespace vornsim
