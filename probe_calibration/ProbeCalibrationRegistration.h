#pragma once
// Registration of the 6D probe library: its error texts, the entries of its
// file register and its class registry (object root, input devices, the
// marker device, probes and triggers). Programs and test binaries call it once
// before they use the library; calling it again does nothing.

void RegisterProbeCalibrationLibrary();
