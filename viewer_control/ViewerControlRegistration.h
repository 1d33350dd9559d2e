#pragma once
// Registration of the viewer control's error texts and of the libraries it
// links. Programs call it at the top of main(), test binaries before their
// tests (see core/ZErrorMap.h).
void RegisterViewerControlLibrary();
