#pragma once
// Registers the application shell's error texts and those of every library
// the main program links. The main program calls it at the top of main();
// test binaries before their tests. Calling it again is harmless.

void RegisterAppShellLibrary();
