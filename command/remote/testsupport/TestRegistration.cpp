// Every test of the remote-control library runs with the library's classes
// and error texts registered, as the programs register theirs at start-up.

#include "command/remote/RemoteRegistration.h"

namespace {

const bool kRegistered = (RegisterRemoteLibrary(), true);

}  // namespace
