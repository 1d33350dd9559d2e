#pragma once
// Registration of the libraries the reference library links. Programs call it
// at the top of main(), test binaries before their tests (see core/ZErrorMap.h).
void RegisterReferenceLibrary();
