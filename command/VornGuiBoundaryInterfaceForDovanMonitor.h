#pragma once
// What the automatic reference-bar monitor uses of the GUI boundary: the
// warning dialog request (kind 0; other kinds do nothing), the answers of the
// dialog and of the automatic reference-bar procedure, the list through which
// it forwards copies of the reference-bar data blocks to that procedure (the
// reader owns what it takes), and the active camera's geometry. The
// application owns the boundary and outlives the command-processor thread.
// Every list and the geometry take their own lock.

#include <memory>
#include <utility>
#include <vector>

#include "archive/ZValue.h"
#include "worker_boundary/ZLockedList.h"

// A channel group number with copies of the block's values.
using DovanCycleBlock = std::pair<int, std::vector<std::unique_ptr<ZValue>>>;

class VornGuiBoundaryInterfaceForDovanMonitor {
public:
    virtual ~VornGuiBoundaryInterfaceForDovanMonitor() = default;
    virtual void PostRequest(int kind, int parameter) = 0;
    virtual ZLockedList<int>& GetAnswers() = 0;
    virtual ZLockedList<DovanCycleBlock>& GetCycleData() = 0;
    virtual void SetActiveCameraGeometry(double h, double tanAlpha, bool valid) = 0;
};
