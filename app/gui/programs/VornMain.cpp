// Vorn: the measuring program of the camera system. It drives measurements
// and calibrations through the controller service, serves the results to
// client software and runs the output protocol, with its window on the
// desktop (or none: QT_QPA_PLATFORM=offscreen). See VornProgram.h.

#include "app/gui/VornProgram.h"

int main(int argc, char** argv)
{
    return RunVornProgram(argc, argv);
}
