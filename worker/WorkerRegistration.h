#pragma once
// Registers the worker's error texts and those of the libraries it links.
// Call it at the top of main() of every program that uses worker/, and before
// the tests of a test binary; calling it again, from any thread, is harmless.

void RegisterWorkerLibrary();
