#pragma once
// The construction and destruction records of a remote-control message, under
// its class id as the class number, written by a member that every message
// class holds; a message is never copied.

#include "core/ZLogger.h"

namespace remote_internal {

class MessageTrace {
public:
    MessageTrace(int classId, const void* message) : m_classId(classId), m_message(message)
    {
        ZLogger::GetInstance()->Log(kLogConstruction, 0, m_classId, 0, m_message, nullptr);
    }
    ~MessageTrace() { ZLogger::GetInstance()->Log(kLogDestruction, 0, m_classId, 0, m_message, nullptr); }
    MessageTrace(const MessageTrace&) = delete;
    MessageTrace& operator=(const MessageTrace&) = delete;

private:
    int m_classId;
    const void* m_message;
};

}  // namespace remote_internal
