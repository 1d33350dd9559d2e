#include "worker/internal/OwedDeletes.h"

#include "reference/ZSharedMemoryCommunication.h"

int SendOwedDeletes(ZSharedMemoryCommunication& link, int32_t& owed)
{
    while (owed > 0) {
        const int sent = link.Send(SharedMemoryCode::Delete);
        // Refused, it was not signalled: the companion has not yet taken the
        // delete before it, and the two would reach it as one.
        if (sent == ZSharedMemoryCommunication::kSendRefused) return sent;
        // Not acknowledged in time, it stays signalled: the companion takes
        // it when it runs again.
        --owed;
        if (sent != 0) return sent;
    }
    return 0;
}
