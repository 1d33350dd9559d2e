// stage-installation: lays out the example installation of Vorn for the
// simulated controller under a folder (see sim/installation/ExampleInstallation.h).
//
//   stage-installation [--scenario FILE] [--program FILE]... [--controller-port N]
//                      [--controller-data-port N] [--discovery-port N] [--remote-port N]
//                      [--remote-data-port N] ROOT

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/shell/AppShellRegistration.h"
#include "core/AtomicFileWriter.h"
#include "probe_calibration/ProbeCalibrationRegistration.h"
#include "reference_verification/ZCameraParamSettings.h"
#include "sim/installation/ExampleInstallation.h"

namespace {

// Turns a command line into a staged folder: the arguments are parsed in full first, then the
// libraries are registered, the installation is written, the named programs are copied into its
// bin folder and the scenario is written last. ReadPort checks port numbers and CopyProgram places
// one program; main runs the steps in that order and stops at the first that fails. What earlier
// steps wrote stays in place. The exit code is 2 for a command line it cannot use and 1 for a step
// that failed.
const char kUsage[] =
    "Usage: stage-installation [options] ROOT\n"
    "\n"
    "Writes an example installation of Vorn under ROOT (bin/ settings/ data/ script/)\n"
    "for the simulated controller on this machine.\n"
    "\n"
    "Options:\n"
    "  --scenario FILE            also write the controller's scenario to FILE\n"
    "  --program FILE             copy FILE into ROOT/bin (Vorn, Ostrel, Dovan, libScenova.so);\n"
    "                             may be given more than once\n"
    "  --controller-port N        the controller's command port (default 50020)\n"
    "  --controller-data-port N   the controller's data port (default 50021)\n"
    "  --discovery-port N         the controller's discovery port (default 10002)\n"
    "  --remote-port N            the remote-control command port (default 50040)\n"
    "  --remote-data-port N       the remote-control data port (default 50041)\n"
    "  --help                     show this text\n";

// Takes the whole text as a decimal number or fails, leaving port as it was. "50020" gives 50020;
// "50020x" stops at the x, "" reads no digit and "70000" is over 65535, so all three fail. 0
// passes.
bool ReadPort(const char* text, uint16_t& port)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (end == text || *end != '\0' || value > 65535) return false;
    port = static_cast<uint16_t>(value);
    return true;
}

// Copies a program into the folder through a temporary name, keeping its
// permissions, so that a running copy of an earlier stage is never written.
bool CopyProgram(const std::string& program, const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path target = fs::path(folder) / fs::path(program).filename();
    // In the same folder as the target, so the rename stays within one file system and replaces
    // the name in one step.
    const fs::path temporary = fs::path(folder) / (".stage-" + fs::path(program).filename().string());
    fs::copy_file(program, temporary, fs::copy_options::overwrite_existing, error);
    if (!error) fs::rename(temporary, target, error);
    if (error) {
        // Reuses error, so the reason for the failure is gone after this; the caller learns only
        // that the copy failed.
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    vornsim::ExampleInstallationPorts ports;
    std::string root;
    std::string scenario;
    std::vector<std::string> programs;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // An option given last without its value matches none of the value branches; its leading
        // dash also keeps it from being taken as ROOT, so it ends in the usage text.
        const bool hasValue = i + 1 < argc;
        bool ok = true;
        if (argument == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (argument == "--scenario" && hasValue) {
            // The pre-increment steps over the value, so the loop does not read it again as an
            // argument of its own.
            scenario = argv[++i];
        } else if (argument == "--program" && hasValue) {
            programs.emplace_back(argv[++i]);
        } else if (argument == "--controller-port" && hasValue) {
            ok = ReadPort(argv[++i], ports.controllerCommandPort);
        } else if (argument == "--controller-data-port" && hasValue) {
            ok = ReadPort(argv[++i], ports.controllerDataPort);
        } else if (argument == "--discovery-port" && hasValue) {
            ok = ReadPort(argv[++i], ports.controllerDiscoveryPort);
        } else if (argument == "--remote-port" && hasValue) {
            ok = ReadPort(argv[++i], ports.remoteCommandPort);
        } else if (argument == "--remote-data-port" && hasValue) {
            // Only the first argument without a dash becomes ROOT; a second one falls through to
            // the error.
            ok = ReadPort(argv[++i], ports.remoteDataPort);
        } else if (root.empty() && !argument.empty() && argument[0] != '-') {
            root = argument;
        } else {
            ok = false;
        }
        if (!ok) {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (root.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Every library of the main program, for the error texts, and those of
    // the companions, whose boxes read the same table.
    RegisterAppShellLibrary();
    RegisterProbeCalibrationLibrary();
    RegisterReferenceVerificationLibrary();
    std::string why;
    // Goes before the copies, since copy_file creates no folders and needs ROOT/bin to be there.
    if (!vornsim::WriteExampleInstallation(root, ports, why)) {
        std::fprintf(stderr, "stage-installation: could not write %s\n", why.c_str());
        return 1;
    }
    for (const std::string& program : programs) {
        if (!CopyProgram(program, root + "/bin")) {
            std::fprintf(stderr, "stage-installation: could not copy %s into %s/bin\n", program.c_str(), root.c_str());
            return 1;
        }
    }
    // An empty name means no scenario was asked for.
    if (!scenario.empty() && WriteFileAtomically(scenario, vornsim::ExampleScenarioText()) != 0) {
        std::fprintf(stderr, "stage-installation: could not write %s\n", scenario.c_str());
        return 1;
    }
    return 0;
}
