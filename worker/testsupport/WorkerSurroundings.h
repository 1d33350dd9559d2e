#pragma once
// What a worker needs around it in a test: the windows' message queue and
// GUI document on a clock of the test's, the exchange hub, the thread boundary, the command boundary
// and the application settings; and a way to empty a boundary queue.

#include <vector>

#include "app_data/VornAppSettings.h"
#include "app_data/VornThreadInterface.h"
#include "core/testsupport/ManualClock.h"
#include "worker/VornGuiDocument.h"
#include "worker/VornGuiMessageQueue.h"
#include "worker/VornWorkerThreadBoundary.h"
#include "worker_boundary/VornWorkerCommandBoundary.h"

struct WorkerSurroundings {
    ManualClock guiClock;   // times the document's messages
    VornGuiMessageQueue port;
    VornGuiDocument document{&port, guiClock.Clock()};
    VornThreadInterface hub;
    VornWorkerThreadBoundary threadBoundary{&document, &hub};
    VornWorkerCommandBoundary boundary;
    VornAppSettings appSettings;
};

// Everything the list holds, oldest first; the list is empty afterwards.
template <class T>
std::vector<T> TakeAll(ZLockedList<T>& list)
{
    std::vector<T> items;
    T item{};
    while (list.PopFront(item)) items.push_back(std::move(item));
    return items;
}
