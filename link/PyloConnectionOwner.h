#pragma once
// What the connection client hands on to the object that owns it (the
// asynchronous controller connection): the service's state changes, events,
// results, cycles, feedback and measurement handles, and the description of
// the program that the handshake presents. Each handler returns 0 or an error
// code it has recorded in the calling thread's error tree; its result is the
// result of the reaction to the message. Everything handed over is lent for
// the call. The handlers run on the thread that drives the client.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

class ZCoreEvent;
class ZPyloClientInfo;
class ZValue;

class PyloConnectionOwner {
public:
    virtual ~PyloConnectionOwner() = default;

    // Outlives the client.
    virtual const ZPyloClientInfo& GetClientInfo() const = 0;

    [[nodiscard]] virtual int OnCoreStateChange(uint16_t state) = 0;
    [[nodiscard]] virtual int OnEventNotification(ZCoreEvent& event) = 0;
    // resultCode 0 for success; a failure code with the service's tree in the
    // thread's error handler.
    [[nodiscard]] virtual int OnResult(uint16_t requestId, int resultCode) = 0;
    [[nodiscard]] virtual int OnResultDocument(uint16_t requestId, int resultCode, const std::string& document) = 0;
    // One sample: the M values of the output channel group.
    [[nodiscard]] virtual int OnCycle(uint16_t handle, uint32_t outputChannelGroup,
                        std::span<const std::unique_ptr<ZValue>> values) = 0;
    [[nodiscard]] virtual int OnFeedbackMessage(uint16_t handle, uint32_t feedbackChannel, const std::string& text) = 0;
    [[nodiscard]] virtual int OnGrantMeasurementHandle(uint16_t handle) = 0;
    [[nodiscard]] virtual int OnRevokeMeasurementHandle(uint16_t handle) = 0;
};
