#pragma once
// An owner of the connection client that writes down what reaches it, and can
// be told to refuse (a handler failure with its own root error).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/PyloConnectionOwner.h"
#include "link/ZPyloClientInfo.h"

namespace linktest {

class RecordingOwner : public PyloConnectionOwner {
public:
    struct Result {
        uint16_t requestId;
        int code;
        std::string document;
        std::string errorCodes;   // the thread's error codes when the result came
    };

    const ZPyloClientInfo& GetClientInfo() const override { return info; }
    [[nodiscard]] int OnCoreStateChange(uint16_t state) override;
    [[nodiscard]] int OnEventNotification(ZCoreEvent& event) override;
    [[nodiscard]] int OnResult(uint16_t requestId, int resultCode) override;
    [[nodiscard]] int OnResultDocument(uint16_t requestId, int resultCode, const std::string& document) override;
    [[nodiscard]] int OnCycle(uint16_t handle, uint32_t group, std::span<const std::unique_ptr<ZValue>> values) override;
    [[nodiscard]] int OnFeedbackMessage(uint16_t handle, uint32_t channel, const std::string& text) override;
    [[nodiscard]] int OnGrantMeasurementHandle(uint16_t handle) override;
    [[nodiscard]] int OnRevokeMeasurementHandle(uint16_t handle) override;

    ZPyloClientInfo info{2600, "Vorn", "3.1.0", 0, "3.1.3", ""};
    std::function<void()> onStateChange;   // runs inside the state-change handler
    std::function<void()> onFeedback;      // runs inside the feedback handler
    int refuseCycleNumber = -1;      // the cycle sample (0, 1, ...) to refuse; -1 none
    bool refuseResults = false;
    bool refuseEvents = false;
    std::vector<uint16_t> states;
    std::vector<int> eventClasses;
    std::vector<Result> results;
    std::vector<std::vector<double>> cycles;   // the scalar of each value of each sample
    std::vector<std::string> feedback;
    std::vector<std::string> arrivals;        // cycles ("cycle" and the first scalar) and feedback, in order
    std::vector<uint16_t> granted;
    std::vector<uint16_t> revoked;

private:
    [[nodiscard]] int Refuse();
};

}  // namespace linktest
