#pragma once
// Registration of the remote-control messages (class ids 1542 to 1570) and
// the error texts of the remote-control library, with the libraries it
// links. Programs call it at the top of main(), test binaries before their
// tests (see core/ZErrorMap.h).
void RegisterRemoteLibrary();
