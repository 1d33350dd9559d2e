#pragma once
// The viewer control the host creates through the library's factory: the 22
// methods of the dispatch interface (platform/ScenovaDispatch.h), each
// handed to the control's component. It makes its window in the host's
// widget when given one, and takes it down when deleted. No exception leaves
// a method: one that fails so (out of memory) gives its failure result, the
// methods returning bytes the control's error text. The text is taken from
// kScenovaFailureAnswers copies made beforehand, so that a failure needs no
// memory to answer: that many failures in a row are answered with nothing
// left to allocate, and each call (a failed one too, once its stack is gone)
// makes the copies handed over again when memory allows.
//
//   std::unique_ptr<ScenovaDispatch> control(CreateScenovaControl(hostWidget));
//   if (control->SupportsVersion(3)) control->SetViewportManipulationMode(1);
//
// One control per window; GUI thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ScenovaDispatch.h"

class ScenovaComponent;
class QWidget;

// The failure answers a control keeps ready (some 100 bytes each).
inline constexpr size_t kScenovaFailureAnswers = 32;

class ScenovaControl final : public ScenovaDispatch {
public:
    // parent: the host's widget, or null for a control without a window.
    explicit ScenovaControl(QWidget* parent);
    ~ScenovaControl() override;

    ScenovaComponent& Component() { return *m_component; }

    bool SupportsVersion(int32_t versionNumber) override;
    void SetBackgroundColour_v1(float rTop, float gTop, float bTop, float rBottom, float gBottom,
                                float bBottom) override;
    std::vector<uint8_t> SendChannels_v1(const std::vector<uint8_t>& encodedChannels) override;
    std::vector<uint8_t> InitializeViewer_v1(std::string& xmlDescription, std::string& xmlDescriptionAnnotated,
                                             std::string& neededChannelGroups) override;
    void SetForegroundColour_v1(double r, double g, double b) override;
    void RemoveForegroundColour_v1() override;
    void EnableContextMenu_v1() override;
    void DisableContextMenu_v1() override;
    void EnableNavigationControls_v1() override;
    void DisableNavigationControls_v1() override;
    bool GetCameraPosition_v1(std::string& position, std::string& orientation, std::string& nearDistance,
                              std::string& farDistance, std::string& focalDistance,
                              std::string& zoomfactor) override;
    bool SetCameraPosition_v1(std::string& position, std::string& orientation, std::string& nearDistance,
                              std::string& farDistance, std::string& focalDistance,
                              std::string& zoomfactor) override;
    int32_t GetMinimalWindowWidth_v1() override;
    int32_t GetMinimalWindowHeight_v1() override;
    bool HideNode_v1(std::string& nodeName) override;
    bool UnhideNode_v1(std::string& nodeName) override;
    void EnableMouseNavigation_v2() override;
    void DisableMouseNavigation_v2() override;
    void ViewAll_v2() override;
    void SetMeaningfulThreshold(float threshold) override;
    void SetNominalThreshold(float threshold) override;
    void SetViewportManipulationMode(uint8_t mode) override;

private:
    // Runs a method returning bytes; on an exception gives a failure answer.
    template <class Call>
    std::vector<uint8_t> GuardedText(Call&& call) noexcept;
    // Makes the failure answers that are not ready, as far as memory allows.
    void PrepareFailureAnswers() noexcept;
    // Hands over a ready failure answer; empty only when none could be made
    // since kScenovaFailureAnswers failures.
    std::vector<uint8_t> TakeFailureAnswer() noexcept;

    std::unique_ptr<ScenovaComponent> m_component;
    // This control's error text for a method that failed with an exception;
    // the first m_readyFailureAnswers hold it.
    std::array<std::vector<uint8_t>, kScenovaFailureAnswers> m_failureAnswers;
    size_t m_readyFailureAnswers = 0;
};
