#pragma once
// The user's deletes that a calibration's companion program has yet to
// take. The channel signals one delete at a time: a second one signalled
// before the companion took the first would reach it as one, so it refuses
// it, and the calibration keeps it owed and sends it again at a later step.
// Worker thread only.

#include <cstdint>

class ZSharedMemoryCommunication;

// Sends the owed deletes, one at a time, counting each one sent down: 0 when
// none is left, else the result of the send that stopped. A delete the
// companion did not acknowledge in time stays signalled and counts as sent
// (the companion takes it when it runs again, and nothing passes it); a
// refused one (kSendRefused) stays owed.
[[nodiscard]] int SendOwedDeletes(ZSharedMemoryCommunication& link, int32_t& owed);
