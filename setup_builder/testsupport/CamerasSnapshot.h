/*
 * Copies a builder's document and records through the test access in one constructor and compares
 * two such copies member by member. The copies are held by value and nothing refers back to the
 * builder, so a snapshot taken before a call keeps its contents while the builder changes. Probe
 * settings and reference models are reduced to their serials.
 */
#pragma once
// Everything a refused builder operation must leave as it was: the document
// as text and every record, taken at one moment and compared whole.
//
//   const BuilderSnapshot before(builder);
//   EXPECT_NE(builder.SomeOperation(...), 0);
//   EXPECT_EQ(BuilderSnapshot(builder), before);

#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "setup_builder/ZVornXmlBuilder.h"
#include "setup_builder/testsupport/BuilderTestAccess.h"

struct BuilderSnapshot {
    // The document is read as it stands, so whatever GetXml would complete is not part of the
    // comparison.
    explicit BuilderSnapshot(ZVornXmlBuilder& builder)
    {
        ZVornXmlBuilderTestAccess access(builder);
        document = access.Document();
        cameras = access.DefinedCameras();
        // Copying entry by entry into ordered containers makes the comparison independent of the
        // container type and iteration order the builder uses.
        for (const auto& [serial, camera] : access.AerotipProbeCameras()) aerotipCameras[serial] = camera;
        for (const auto& [serial, camera] : access.VeliqProbeCameras()) veliqCameras[serial] = camera;
        // Only the key is kept: equality covers which probes are registered, not the settings
        // stored for them. The reference models below are treated the same way.
        for (const auto& entry : access.AerotipProbes()) aerotipProbes.insert(entry.first);
        for (const auto& entry : access.VeliqProbes()) veliqProbes.insert(entry.first);
        numberOfLeds = access.NumberOfLeds();
        cyclePeriod = access.CyclePeriod();
        tracked = access.TrackedAerotipSerial();
        triggered = access.TriggeredAerotipSerial();
        exclusive = access.ExclusiveScanningDefined();
        dynamicReferences = access.DynamicReferenceCameras();
        for (const auto& entry : access.DynamicReferenceModels()) dynamicReferenceModels.insert(entry.first);
        for (const auto& [serial, perivo] : access.PerivoReferenceCameras()) perivoFlags[serial] = perivo;
        jumps = access.JumpTransformationCameras();
        temperatures = access.TemperatureCompensationCameras();
        turbuLeds = access.TurbuLedCameras();
    }

    // The defaulted comparison takes in each member, so a new record needs only a member and a
    // line in the constructor that fills it.
    bool operator==(const BuilderSnapshot&) const = default;

    std::string document;
    // As a list, this also compares the order of the cameras and any repeated serial.
    std::vector<std::string> cameras;
    std::map<std::string, std::string> aerotipCameras, veliqCameras;
    std::set<std::string> aerotipProbes, veliqProbes;
    uint32_t numberOfLeds = 0;
    uint32_t cyclePeriod = 0;
    std::string tracked, triggered;
    bool exclusive = false;
    std::set<std::string> dynamicReferences, dynamicReferenceModels;
    std::map<std::string, bool> perivoFlags;
    std::set<std::string> jumps, temperatures, turbuLeds;
};

// A failing comparison names the records; the document is too long to print.
inline void PrintTo(const BuilderSnapshot& s, std::ostream* out)
{
    *out << "{cameras " << s.cameras.size() << ", leds " << s.numberOfLeds << ", cycle " << s.cyclePeriod
         << ", tracked '" << s.tracked << "', triggered '" << s.triggered << "', exclusive " << s.exclusive
         << ", document " << s.document.size() << " bytes}";
}
