#include "worker/ZInterThreadCmdHandler.h"

#include <chrono>
#include <utility>

ZInterThreadCmdHandler::ZInterThreadCmdHandler(Options options) : m_options(options) {}

ZInterThreadCmdHandler::~ZInterThreadCmdHandler()
{
    CloseCommandQueue();
}

void ZInterThreadCmdHandler::CloseCommandQueue()
{
    {
        std::lock_guard lock(m_poolMutex);
        m_closed = true;
    }
    for (const auto& command : TakeAllQueued()) command->Signal(ZInterThreadCmdBase::Completion::HandlerGone);
}

bool ZInterThreadCmdHandler::QueueCommand(const std::shared_ptr<ZInterThreadCmdBase>& command)
{
    if (command == nullptr) return false;
    command->Rearm();
    std::lock_guard lock(m_poolMutex);
    if (m_closed) return false;
    m_queue.push_back(command);
    return true;
}

bool ZInterThreadCmdHandler::SendSynchronous(const std::shared_ptr<ZInterThreadCmdBase>& command)
{
    // The handler's own thread would wait for a step that cannot come.
    if (m_handlerThread.load() == std::this_thread::get_id()) return false;
    if (!QueueCommand(command)) return false;
    // Only the command is touched from here on: the handler may go away
    // while its sender waits, and wakes it as it goes.
    return command->WaitForCompletion(std::chrono::milliseconds(m_options.synchronousWaitLimitMs));
}

bool ZInterThreadCmdHandler::SendAsynchronous(const std::shared_ptr<ZInterThreadCmdBase>& command)
{
    return QueueCommand(command);
}

void ZInterThreadCmdHandler::RunQueuedCommands()
{
    if (m_busy) return;
    m_handlerThread.store(std::this_thread::get_id());
    size_t count = 0;
    {
        std::lock_guard lock(m_poolMutex);
        count = m_queue.size();
    }
    // Only what was queued before this step: a sender that keeps queueing
    // cannot hold the handler's step for ever.
    for (; count > 0; --count) {
        std::shared_ptr<ZInterThreadCmdBase> command;
        {
            std::lock_guard lock(m_poolMutex);
            // A call that failed a step inside it may have drained the queue.
            if (m_queue.empty()) return;
            command = std::move(m_queue.front());
            m_queue.pop_front();
        }
        m_busy = true;
        command->ExecuteUnlessWithdrawn();
        m_busy = false;
    }
}

std::deque<std::shared_ptr<ZInterThreadCmdBase>> ZInterThreadCmdHandler::TakeAllQueued()
{
    std::deque<std::shared_ptr<ZInterThreadCmdBase>> taken;
    std::lock_guard lock(m_poolMutex);
    taken.swap(m_queue);
    return taken;
}

void ZInterThreadCmdHandler::DrainQueuedCommands()
{
    for (const auto& command : TakeAllQueued()) command->Signal(ZInterThreadCmdBase::Completion::Drained);
}

size_t ZInterThreadCmdHandler::GetPendingCount()
{
    std::lock_guard lock(m_poolMutex);
    return m_queue.size();
}
