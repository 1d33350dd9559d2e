#pragma once
// Registers the network library's message classes and error texts (and those
// of core, which it links). Call it at the top of main() of every program that
// uses net/, and before the tests of a test binary; calling it again, from any
// thread, is harmless.

void RegisterNetLibrary();
