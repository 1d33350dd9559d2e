#pragma once
// Registration of the output protocol's error texts and the libraries it
// links. Programs call it at the top of main(), test binaries before their
// tests (see core/ZErrorMap.h). The library has no serialisable classes.
void RegisterProtocolLibrary();
