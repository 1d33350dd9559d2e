/*
 * Turns a builder's state into one string, so that a test can take it before and after a refused
 * call and compare both with a single equality check. Snapshot puts the document first and the
 * text of RecordsText after a dashed line, both read through the same access object.
 */
#pragma once
// What a refused builder operation must leave as it was: the document text
// and every record, gathered into one comparable text.

#include <string>

#include "setup_builder/testsupport/BuilderTestAccess.h"

namespace userprobe_test {

// Each record becomes a line that starts with its kind, so a failed comparison shows which record
// changed.
inline std::string RecordsText(ZVornXmlBuilderTestAccess& access)
{
    std::string text;
    for (const auto& camera : access.DefinedCameras()) text += "camera " + camera + "\n";
    // Only the serial is written; the settings stored under it do not enter the text.
    for (const auto& [serial, settings] : access.AerotipProbes()) text += "aerotip " + serial + "\n";
    for (const auto& [serial, camera] : access.AerotipProbeCameras()) text += "aerotip camera " + serial + camera + "\n";
    for (const auto& [serial, settings] : access.VeliqProbes()) text += "veliq " + serial + "\n";
    for (const auto& [serial, camera] : access.VeliqProbeCameras()) text += "veliq camera " + serial + camera + "\n";
    text += "leds " + std::to_string(access.NumberOfLeds()) + " period " + std::to_string(access.CyclePeriod()) + "\n";
    // The flag adds a word only when it is set, and the line feed comes either way.
    text += "tracked " + access.TrackedAerotipSerial() + " triggered " + access.TriggeredAerotipSerial() +
            (access.ExclusiveScanningDefined() ? " exclusive\n" : "\n");
    for (const auto& camera : access.DynamicReferenceCameras()) text += "dynref " + camera + "\n";
    for (const auto& [camera, model] : access.DynamicReferenceModels()) {
        // The number of LEDs stands for the whole model here.
        text += "dynref model " + camera + " " + std::to_string(model.ledNumbers.size()) + "\n";
    }
    for (const auto& [camera, perivo] : access.PerivoReferenceCameras()) text += "perivo " + camera + "\n";
    for (const auto& camera : access.JumpTransformationCameras()) text += "jump " + camera + "\n";
    for (const auto& camera : access.TemperatureCompensationCameras()) text += "temperature " + camera + "\n";
    for (const auto& camera : access.TurbuLedCameras()) text += "turbuled " + camera + "\n";
    return text;
}

// The document and the records together.
inline std::string Snapshot(ZVornXmlBuilderTestAccess& access)
{
    // The separator keeps the end of the document apart from the first record line.
    return access.Document() + "----\n" + RecordsText(access);
}

}  // namespace userprobe_test
