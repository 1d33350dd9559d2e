#pragma once
// Registers the controller link's classes (the Pylo messages, the discovery
// messages, the controller events and the client description) and error
// texts, and those of the libraries it links. Call it at the top of main() of
// every program that uses link/, and before the tests of a test binary;
// calling it again, from any thread, is harmless.

void RegisterLinkLibrary();
