/*
 * Estimates the memory that one data block holds on the heap and in itself, the measure in which
 * the data blocks' list is filled and bounded.
 */
#include "worker_boundary/VornWorkerCommandBoundaryInterface.h"

#include "worker_boundary/VornWorkerCommandBoundaryInterfaceForCommandSide.h"
#include "worker_boundary/VornWorkerCommandBoundaryInterfaceForWorker.h"

size_t VornWorkerDataBlockBytes(const VornWorkerDataBlock& block)
{
    // Capacity rather than size, because reserved room takes memory too: on a 64-bit build a block
    // with room for 40 and 14 6D values counts 32 + 320 + 14 x 208 = 3264 bytes.
    size_t bytes = sizeof block + block.values.capacity() * sizeof(std::unique_ptr<ZValue>);
    for (const std::unique_ptr<ZValue>& value : block.values) {
        // An empty slot's pointer is already in the capacity.
        if (!value) continue;
        switch (value->GetValueType()) {
        case kValueType1D: bytes += sizeof(ZValue1D); break;
        case kValueType3D: bytes += sizeof(ZValue3D); break;
        case kValueType6D: bytes += sizeof(ZValue6D); break;
        case kValueTypeTime: bytes += sizeof(ZValueTime); break;
        case kValueTypeCentroid: bytes += sizeof(ZValueCentroid); break;
        default: bytes += kLargestValueBytes; break;
        }
    }
    return bytes;
}

// Out of line, so that the interfaces' vtables live in this library only.
VornWorkerCommandBoundaryInterface::~VornWorkerCommandBoundaryInterface() = default;
VornWorkerCommandBoundaryInterfaceForWorker::~VornWorkerCommandBoundaryInterfaceForWorker() = default;
VornWorkerCommandBoundaryInterfaceForCommandSide::~VornWorkerCommandBoundaryInterfaceForCommandSide() = default;
