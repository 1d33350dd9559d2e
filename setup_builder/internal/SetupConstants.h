#pragma once
// Numbers and names every builder operation writes into a set-up: the value
// types and kinds of a variable, the engine the builder fills, and the
// devices and feedback channels the controller service knows by name. One
// spelling each, so that a device the builder declares is the device its
// events refer to.

#include <cstdint>

// The value type of a variable (its DataType): a number, a position, a pose.
enum : uint32_t { k1D = 1, k3D = 2, k6D = 3 };
// The kind of a variable: a standard one (XVT_STANDARD), or one that holds
// the values written into it.
enum : uint32_t { kStandard = 0, kHoldsValues = 1 };
// The engine the builder puts its operations, variables and constants in.
inline constexpr uint32_t kEngine = 0;
// The status of a value that could not be measured, or of a pose a check
// threw away.
inline constexpr int32_t kInvalidStatus = 32767;
// The output channel group of the positions image mode captures.
inline constexpr uint32_t kImageOutGroup = 2;

// Devices.
inline constexpr char kProbeFeedback[] = "Probe Feedback";
inline constexpr char kProbeControl[] = "Probe Control";
inline constexpr char kPyloOutput[] = "Pylo output driver";

// Feedback channels the measurement worker listens on.
inline constexpr char kMessageFeedback[] = "Vorn Message Feedback";
inline constexpr char kButtonFeedback[] = "Vorn Button Feedback";
inline constexpr char kCommandFeedback[] = "Vorn Command Feedback";
