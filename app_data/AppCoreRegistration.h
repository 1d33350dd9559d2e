#pragma once
// Registration of the application data classes, their error texts and the
// libraries they link. Programs call it at the top of main(), test binaries
// before their tests (see core/ZErrorMap.h).
void RegisterAppCoreLibrary();
