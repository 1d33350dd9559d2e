#pragma once
// Mirral: brings old probe data into probe files (see
// settings/ZUnifiedProbeModelArchive.h):
// - the tip database "tipdb.tdb" of Aerotip hand-held probes (CTipDatabase.h):
//   one probe file "UXD-<serial>.probe" per serial number, one Aerotip model
//   per tip;
// - a Veliq scanner-probe calibration file ("<name>.clb", an XML archive with
//   the matrices Model, Normals and Parameters): "WVD-<s>.probe";
// - an automatic reference bar's model file ("<name>.ezq", with Markers,
//   Normals, Lengths and ExposureIndex): "EZQ-<s>.probe";
// where s is the last four characters of the input file's name before its
// extension.
//
//   Mirral <folder of tipdb.tdb | file.clb | file.ezq> [output folder]
//
// The kind is chosen by the first argument's ending, in lower case exactly;
// anything else names the folder of a tip database. An existing probe file
// keeps its header and models: the new model replaces the ones it stands for
// (the scanner's Algorithm 2 models, the record's tip). A probe file that
// exists but cannot be read is never replaced; every file is stored through a
// temporary file. A tip database that holds no complete record (an empty or
// foreign file) is a failure, not an empty success. A damaged or cut-off
// record stops the reading: the complete records before it are converted,
// and the run fails with a message that names the record where reading
// stopped.

#include <ctime>
#include <string>
#include <vector>

class ConverterConsole;

// Runs the converter on the arguments after the program name; probe files go
// to defaultOutputFolder unless the command line names another. now stamps
// the calibration records of the scanner and reference-bar models. The exit
// code: 0 after a conversion or for --help, 1 for the usage text and every
// failure, each printed and recorded in the calling thread's error tree.
[[nodiscard]] int RunMirral(const std::vector<std::string>& arguments, ConverterConsole& console,
                            const std::string& defaultOutputFolder, const std::tm& now);
