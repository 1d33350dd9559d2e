#pragma once
// Old probe data written by hand for the tests of Mirral and its tip
// database: records of a tip database and the calibration files of a
// scanner probe and a reference bar.

#include <string>

// One complete record of a tip database, with Windows line ends; the tip's
// three LEDs stand one per column.
struct OldTipRecord {
    int tipNumber = 1;
    std::string calibrated = "14:05 21/03/2004";
    std::string name = "Probe A";
    int serialNumber = 1234;
    std::string diameter = "3.0";
    std::string positions = "[0, 10, 20;\r\n 0, 0, 5;\r\n 0, 0, 0;\r\n 1, 1, 1]";

    std::string Text() const
    {
        std::string text = "[TIP NR]\r\n" + std::to_string(tipNumber) + "\r\n[CALIBRATED]\r\n" + calibrated +
                           "\r\n[NAME]\r\n" + name + "\r\n[CONFIGURATION]\r\nstandard\r\n[POSITIONS]\r\n" + positions +
                           "\r\n[CONDITIONS]\r\n0.1\r\n0.2\r\n0.3\r\n[SERIAL NR]\r\n" + std::to_string(serialNumber) +
                           "\r\n[TEMPERATURE]\r\n21.5\r\n[DIAMETER]\r\n" + diameter + "\r\n[LAMBDAS]\r\n";
        for (int i = 1; i <= 9; ++i) text += std::to_string(i) + ".5\r\n";
        return text;
    }

    // The record cut off where the text first shows the mark.
    std::string TextUpTo(const std::string& mark) const
    {
        const std::string text = Text();
        return text.substr(0, text.find(mark));
    }
};

// A scanner probe's calibration file: two markers, and with normals the two
// normals and the parameters.
inline std::string OldScannerCalibration(bool withNormals, bool withParameters = true)
{
    std::string text = "<ZArchiveXML version=\"2.0\">\r\n<Model>[0, 10; 0, 0; 0, 0; 1, 1]</Model>\r\n";
    if (withNormals) text += "<Normals>[0, 1; 0, 0; 1, 0]</Normals>\r\n";
    if (withParameters) text += "<Parameters>[1, 2, 3]</Parameters>\r\n";
    return text + "</ZArchiveXML>\r\n";
}

// A reference bar's model file; the named matrix is left out.
inline std::string OldReferenceBar(const std::string& without = "")
{
    std::string text = "<ZArchiveXML version=\"2.0\">\r\n";
    // Six LEDs, two at each end and two in the middle, and the three lengths.
    if (without != "Markers") {
        text += "<Markers>[0, 10, 750, 760, 1500, 1510; 0, 0, 0, 0, 0, 0; 0, 0, 0, 0, 0, 0; 1, 1, 1, 1, 1, 1]"
                "</Markers>\r\n";
    }
    if (without != "Normals") {
        text += "<Normals>[0, 0, 0, 0, 0, 0; 0, 0, 0, 0, 0, 0; 1, 1, 1, 1, 1, 1; 0, 0, 0, 0, 0, 0]</Normals>\r\n";
    }
    if (without != "Lengths") text += "<Lengths>[750, 760, 1500; 0, 0, 0; 0, 0, 0; 0, 0, 0]</Lengths>\r\n";
    if (without != "ExposureIndex") {
        text += "<ExposureIndex>[1, 2, 3, 4, 5, 6; 0, 0, 0, 0, 0, 0; 0, 0, 0, 0, 0, 0; 0, 0, 0, 0, 0, 0]"
                "</ExposureIndex>\r\n";
    }
    return text + "</ZArchiveXML>\r\n";
}
