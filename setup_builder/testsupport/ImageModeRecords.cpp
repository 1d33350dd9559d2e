/*
 * Flattens the builder's records into one text with a labelled line for each kind, so two states
 * compare as strings and a failing test shows which line differs. Three templates cover the
 * container shapes: Keys for maps where only the key matters, Entries for maps from text to text,
 * and Items for lists and sets.
 */
#include "setup_builder/testsupport/ImageModeRecords.h"

#include "setup_builder/testsupport/BuilderTestAccess.h"

namespace {

// A comma follows each key, the last one included, so C1 and C2 give "C1,C2," and an empty map
// gives nothing. The values stay out of the text.
template <typename Map>
std::string Keys(const Map& map)
{
    std::string text;
    for (const auto& entry : map) text += entry.first + ",";
    return text;
}

template <typename Map>
std::string Entries(const Map& map)
{
    std::string text;
    for (const auto& [key, value] : map) text += key + "=" + value + ",";
    return text;
}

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
    // The flags are spelled out here because Entries can only join values that are text.
    for (const auto& [camera, isPerivo] : access.PerivoReferenceCameras()) {
        perivo += camera + (isPerivo ? "=1," : "=0,");
    }
    std::string models;
    for (const auto& [camera, model] : access.DynamicReferenceModels()) {
        // A model is shown by the number of its LEDs alone: camera C1 with 4 LEDs gives "C1:4,".
        models += camera + ":" + std::to_string(model.ledNumbers.size()) + ",";
    }
    return "cameras " + Items(access.DefinedCameras()) + "\naerotips " + Keys(access.AerotipProbes()) +
           "\naerotip cameras " + Entries(access.AerotipProbeCameras()) + "\nveliqs " + Keys(access.VeliqProbes()) +
           "\nveliq cameras " + Entries(access.VeliqProbeCameras()) + "\nleds " +
           std::to_string(access.NumberOfLeds()) + "\ncycle " + std::to_string(access.CyclePeriod()) +
           "\ntracked " + access.TrackedAerotipSerial() + "\ntriggered " + access.TriggeredAerotipSerial() +
           "\nexclusive " + std::to_string(access.ExclusiveScanningDefined()) + "\ndynamic reference " +
           Items(access.DynamicReferenceCameras()) + "\nmodels " + models + "\nperivo " + perivo + "\njump " +
           Items(access.JumpTransformationCameras()) + "\ntemperature " +
           Items(access.TemperatureCompensationCameras()) + "\nturbu " + Items(access.TurbuLedCameras()) + "\n";
}
