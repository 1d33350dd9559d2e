#pragma once
// Registration of core's error texts and classes. They are in place from the
// first use of the error map and the class registry; this function exists so
// that the registration function of every library can call those of the
// libraries it links, whichever they are (see core/ZErrorMap.h).

void RegisterCoreLibrary();
