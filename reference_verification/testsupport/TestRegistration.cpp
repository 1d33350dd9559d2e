// Every test of the verification library runs with its classes and error
// texts registered, as the program registers them at start-up.

#include "reference_verification/ZCameraParamSettings.h"

namespace {

const bool kVerificationRegistered = (RegisterReferenceVerificationLibrary(), true);

}  // namespace
