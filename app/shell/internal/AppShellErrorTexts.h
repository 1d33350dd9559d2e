#pragma once
// The error-text tables of the application shell's files that
// RegisterAppShellLibrary reaches; each is defined beside the code that
// raises the errors.

#include <span>

#include "core/ZErrorMap.h"

std::span<const ErrorText> AcquisitionWindowProxyErrorTexts();
std::span<const ErrorText> CPComportErrorTexts();
std::span<const ErrorText> CPSettingsDynRefErrorTexts();
std::span<const ErrorText> DovanSettingsPageErrorTexts();
std::span<const ErrorText> LanguageSettingsErrorTexts();
std::span<const ErrorText> OxdSimulationErrorTexts();
std::span<const ErrorText> OxdUtilityErrorTexts();
std::span<const ErrorText> PageFormErrorTexts();
std::span<const ErrorText> ProcessLauncherErrorTexts();
std::span<const ErrorText> VornGuiControllerErrorTexts();
std::span<const ErrorText> VornGuiControllerBoundaryErrorTexts();
