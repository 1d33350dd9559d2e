// Every test of the link library runs with the library's classes and error
// texts registered, as the programs register theirs at start-up.

#include "link/LinkRegistration.h"

namespace {

const bool kRegistered = (RegisterLinkLibrary(), true);

}  // namespace
