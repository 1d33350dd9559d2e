#pragma once
// An example installation of Vorn for the simulated controller: one
// controller with the cameras Z740-101 ("Left") and Z740-102 ("Right"), the handheld
// probe 4711 (tip 3, nine LEDs) moving on a circle, six LEDs fixed on the
// table (image mode's, the dynamic reference's) and the reference bar 4712
// resting at the automatic reference procedure's three targets in turn, at
// 100 cycles a second. It lays out bin/ settings/
// data/ script/ as an installation does, with
//   settings/VORN_App_settings.lmx  the application settings (enciphered), the
//                                   controller link and the remote-control
//                                   server on this machine only, the companion
//                                   programs' launch limit; every cycle
//                                   set with a timing board, which a second
//                                   camera needs to follow the first
//   settings/VORN_settings.xml      both cameras, Z740-101 selected, 100 Hz, the probe's
//                                   model, the output protocol on a serial line
//                                   it never opens, four image-mode LEDs on LED
//                                   input 4, where the Image Mode page shows
//                                   them (image mode off)
//   settings/language.xml           the user interface's language, English
//   settings/ComponentTable.txt     the 3D viewer control, bin/libScenova.so
//                                   (copied there by whoever stages the programs)
//   settings/Dovan_settings.xml     the reference check's settings: Dovan's own
//                                   default positions and compensations, and
//                                   three target positions of the automatic
//                                   procedure for the cameras Z740-100 to -199
//   settings/ZCameraParams.xml      the model constants of every camera
//   settings/Errormap.csv           the error texts of the registered libraries,
//   settings/VORN_errormap.cfg      and the file that names them
//   data/calib/                     each camera's TPC (a model that corrects
//                                   nothing) and temperature test files
//   data/probes/4711.probe          the probe's file
//   data/probes/4712.probe          the reference bar's file: one bar model, six
//                                   LEDs over one metre in three pairs 800 mm
//                                   apart (the settings name the bar; the
//                                   reference check stays Dovan's)
//   data/Oxd_4712_Template.xml      the bar's scene template for the automatic
//   data/scene/*.wrl                reference procedure's 3D view, and the shapes
//                                   it gathers (camera, LED, measuring volume)
//   data/dynref/Table.dat           camera Z740-101's dynamic reference: two parts of
//                                   three LEDs on LED input 3, which the
//                                   scenario holds still on the table
//   data/camera-check-scenario.txt  the simulated controller's scenario for
//                                   Dovan's camera check (the controller started
//                                   with it instead of the example's)
//   script/Echo.script              an output protocol that only says it runs
// The programs (Vorn, Ostrel, Dovan, libScenova.so) go into bin/, where the
// settings look for the companion programs.
// The files are written whole; an existing one is replaced.

#include <cstdint>
#include <string>

#include "settings/CompanionLaunchSettings.h"

class VornSettings;

namespace vornsim {

// The scenario of the simulated controller that fits the installation
// (sim/README-controller-service.md).
std::string ExampleScenarioText();
// The same hardware with an operator who holds the probe on the standard
// bar's ends for Dovan's camera check (positions Z and D1 of Dovan's
// settings), from the start of each measurement; the installation keeps it
// as data/camera-check-scenario.txt.
std::string CameraCheckScenarioText();

struct ExampleInstallationPorts {
    uint16_t controllerCommandPort = 50020;
    uint16_t controllerDataPort = 50021;
    uint16_t controllerDiscoveryPort = 10002;
    uint16_t remoteCommandPort = 50040;
    uint16_t remoteDataPort = 50041;
    uint16_t remoteConfigurationPort = 10006;
};

// True when every file was written under the folder (a relative one from
// the working directory; the settings name every file by its whole path);
// else why names the first that was not. The application settings give the
// companion programs companionLaunchLimitMs to open their channel (programs
// built with run-time checks on a busy machine need far longer than a
// user's).
[[nodiscard]] bool WriteExampleInstallation(
    const std::string& folder, const ExampleInstallationPorts& ports, std::string& why,
    uint32_t companionLaunchLimitMs = CompanionLaunchSettings::kDefaultLaunchLimitMs);

// The camera and the probe's model of the installation, chosen in the
// settings (as a client chooses them before it starts); the probe's stored
// tip is reused without asking.
void SelectExampleCameraAndProbe(VornSettings& settings);

}  // namespace vornsim
