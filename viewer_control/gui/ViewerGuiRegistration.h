#pragma once
// Registration of the viewer control's component texts and of the libraries
// it links; the control calls it when it is made, test binaries before their
// tests (see core/ZErrorMap.h).
void RegisterViewerControlGuiLibrary();
