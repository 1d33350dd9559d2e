// Dovan: verifies the measuring volume of one camera with the reference
// bar. Vorn starts it for the camera being checked and sends it the bar
// ends over the companion channel; on OK it writes the results and the
// camera's corrected TPC file.
//
//   Dovan [-c CAMERA] [-i SETTINGS.xml] [-tpc CAMERA.tpc] [--help]

#include "reference_verification/gui/programs/DovanProgram.h"

int main(int argc, char** argv)
{
    return RunDovanProgram(argc, argv, {});
}
