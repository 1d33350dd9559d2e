#pragma once
// The error-text tables of the link's files and the class registrations that
// RegisterLinkLibrary reaches; each is defined beside the code that raises
// the errors or declares the classes.

#include <span>
#include <vector>

#include "core/ZErrorMap.h"

std::span<const ErrorText> CoreEventErrorTexts();
std::span<const ErrorText> PyloConnectorErrorTexts();
std::span<const ErrorText> DoubleConnectionConnectorErrorTexts();
std::span<const ErrorText> PyloConnectionClientErrorTexts();
std::span<const ErrorText> PyloConnectionClientStateErrorTexts();
std::span<const ErrorText> CycleTimingErrorTexts();
std::span<const ErrorText> PyloConnectionErrorTexts();
std::span<const ErrorText> SynchronousPyloConnectionErrorTexts();
std::span<const ErrorText> WorkerErrorTexts();
std::span<const ErrorText> WorkerStateErrorTexts();
std::span<const ErrorText> WorkerGenericStateErrorTexts();
std::span<const ErrorText> WorkerRunningErrorTexts();
std::span<const ErrorText> WorkerRunningPartErrorTexts();
// The 116 texts of the Pylo message classes, made from their class names and
// code names, and those of the three configuration messages.
const std::vector<ErrorText>& PyloMessageErrorTexts();

void RegisterCoreEventClasses();
void RegisterPyloMessageClasses();
void RegisterPyloConfigurationClasses();
