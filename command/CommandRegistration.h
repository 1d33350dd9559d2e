#pragma once
// Registration of the command processor's error texts and the libraries it
// links. Programs call it at the top of main(), test binaries before their
// tests (see core/ZErrorMap.h). The command library has no serialisable
// classes of its own.
void RegisterCommandLibrary();
