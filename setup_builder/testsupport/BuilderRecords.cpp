/*
 * Writes the records a builder keeps, read through its test access, as text with one labelled line
 * per record, so that a test can compare the whole state as one string. The small templates turn
 * maps and sets into lists, and DocumentAndRecords puts the written set-up in front. Labels, order
 * and commas are part of the compared text, so changing one changes every expected string.
 */
#include "setup_builder/testsupport/BuilderRecords.h"

#include "setup_builder/testsupport/BuilderTestAccess.h"

namespace {

// The serials with the beeper volume of their settings.
template <typename Map>
std::string Probes(const Map& map)
{
    // Each entry ends in a comma, the last one too: "P1:50,P2:70,". An empty map gives empty text,
    // so its label stands alone on the line.
    std::string text;
    for (const auto& [serial, settings] : map) text += serial + ":" + std::to_string(settings.GetProbeVolume()) + ",";
    return text;
}

// Keys and values are appended as they are, so both have to be strings.
template <typename Map>
std::string Entries(const Map& map)
{
    std::string text;
    for (const auto& [key, value] : map) text += key + "=" + value + ",";
    return text;
}

// Items come in the order the container yields them and are not sorted here.
template <typename Set>
std::string Items(const Set& set)
{
    std::string text;
    for (const auto& item : set) text += item + ",";
    return text;
}

}  // namespace

std::string RecordsText(const ZVornXmlBuilderTestAccess& access)
{
    std::string perivo;
    for (const auto& [camera, isPerivo] : access.PerivoReferenceCameras()) {
        // Cameras marked false are listed as well, so "C1=1,C2=0," differs from a record without
        // C2.
        perivo += camera + (isPerivo ? "=1," : "=0,");
    }
    std::string models;
    for (const auto& [camera, model] : access.DynamicReferenceModels()) {
        // A model with 4 points and LEDs 1 to 4 reads "C1:4 points, leds 1 2 3 4,". The points and
        // the LED numbers come from separate members, so a mismatch between them shows.
        models += camera + ":" + std::to_string(model.nominalPositions.GetCount()) + " points, leds";
        for (const int32_t led : model.ledNumbers) {
            models += ' ';
            models += std::to_string(led);
        }
        models += ",";
    }
    return "cameras " + Items(access.DefinedCameras()) + "\naerotips " + Probes(access.AerotipProbes()) +
           "\naerotip cameras " + Entries(access.AerotipProbeCameras()) + "\nveliqs " + Probes(access.VeliqProbes()) +
           "\nveliq cameras " + Entries(access.VeliqProbeCameras()) + "\nleds " +
           std::to_string(access.NumberOfLeds()) + "\ncycle " + std::to_string(access.CyclePeriod()) +
           "\ntracked " + access.TrackedAerotipSerial() + "\ntriggered " + access.TriggeredAerotipSerial() +
           "\nexclusive " + std::to_string(access.ExclusiveScanningDefined()) + "\ndynamic reference " +
           Items(access.DynamicReferenceCameras()) + "\nmodels " + models + "\nperivo " + perivo + "\njump " +
           Items(access.JumpTransformationCameras()) + "\ntemperature " +
           Items(access.TemperatureCompensationCameras()) + "\nturbu " + Items(access.TurbuLedCameras()) + "\n";
}

std::string DocumentAndRecords(ZVornXmlBuilderTestAccess& access)
{
    // The dashes stand on a line of their own only if the document ends in a newline.
    return access.Document() + "----\n" + RecordsText(access);
}
