#pragma once
// The error-text tables of the worker's files that RegisterWorkerLibrary
// reaches; each is defined beside the code that raises the errors.

#include <span>

#include "core/ZErrorMap.h"

std::span<const ErrorText> HardwareDescriptionErrorTexts();
std::span<const ErrorText> InitialDynamicReferenceErrorTexts();
std::span<const ErrorText> VornWorkerErrorTexts();
std::span<const ErrorText> VornWorkerStateCalibrateAerotipErrorTexts();
std::span<const ErrorText> VornWorkerStateCalibrateCameraErrorTexts();
std::span<const ErrorText> VornWorkerStateCalibrateCameraOxdErrorTexts();
std::span<const ErrorText> VornWorkerStateCalibrateLedsErrorTexts();
std::span<const ErrorText> VornWorkerStateErrorTexts();
std::span<const ErrorText> VornWorkerStatesErrorTexts();
std::span<const ErrorText> SetupCreationErrorTexts();
std::span<const ErrorText> VornWorkerStateMeasuringErrorTexts();
std::span<const ErrorText> VornWorkerStateCalibrateJumpErrorTexts();
std::span<const ErrorText> VornWorkerStateDataCollectorErrorTexts();
