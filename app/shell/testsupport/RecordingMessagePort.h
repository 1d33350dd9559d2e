#pragma once
// A main window that only writes down what was posted to it, in order.
// Any thread may post; the test reads after its threads have ended.

#include <mutex>
#include <utility>
#include <vector>

#include "worker/VornGuiMessagePort.h"

class RecordingMessagePort : public VornGuiMessagePort {
public:
    void Post(uint32_t message, intptr_t wParam, intptr_t lParam) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_posted.push_back(VornGuiPostedMessage{message, wParam, lParam});
    }
    std::vector<VornGuiPostedMessage> Take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::exchange(m_posted, {});
    }

private:
    std::mutex m_mutex;
    std::vector<VornGuiPostedMessage> m_posted;
};
