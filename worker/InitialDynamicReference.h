#pragma once
// The last step of the dynamic reference's initialisation: the LED sightings
// collected while the camera watched the reference become the initial marker
// positions, which go into the camera's dynamic-reference file as its
// "InitialDynRef" entry. A reference that moved during the measurement is
// refused before the file is touched; a reference whose markers lie badly
// (nearly on a line) is written all the same and only reported, so that the
// user may decide.
//
//   LedSightings sightings = ...;                    // from the LED calibration
//   InitialDynamicReference::Options options;
//   options.dynRefFile = folder + "/" + name + ".dat";
//   options.maxMovement = settings.GetDynamicReference()->GetMaxMovement();
//   bool poorShape = false;
//   if (int status = InitialDynamicReference::Finalise(sightings, options, poorShape, this)) return status;
//   if (poorShape) document.RequestOpenDialog(3);
//
// Stateless; runs on the caller's thread (the worker's) and reports through
// its error tree.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "math/Vector.h"
#include "math/VectorArray.h"

class CDynRefConfiguration;

enum : int {
    VORNWORKERSTATECALIBRATELEDS_FINALISE = 98228,
    VORNWORKERSTATECALIBRATELEDS_FINALISE_DYNREF_MOVED = 98229,
};

// What the LED calibration saw of each LED, in the order of the cycle's values.
struct LedSightings {
    std::vector<uint32_t> visibleCount;   // cycles in which the LED was seen
    std::vector<Vector> positionSum;      // sum of the seen positions (w stays 1)
    std::vector<double> maxMovement;      // largest distance from the first sighting

    void Clear();
    // n LEDs, none seen yet.
    void Resize(size_t ledCount);
    size_t LedCount() const { return positionSum.size(); }
};

class InitialDynamicReference {
public:
    // Reads a walk-around reference's LED positions (three per marker) from
    // its file; 0 or the code it recorded in the thread's error tree.
    using PerivoLoader = std::function<int(const std::string& file, VectorArray& positions)>;

    struct Options {
        std::string dynRefFile;        // full name of the camera's ".dat" file
        double maxMovement = 0.0;      // half of the movement an LED may show
        int32_t mappingCondition = 0;  // the smallest spread ratio taken as a good shape
        bool perivoReference = false;  // the file describes a walk-around reference
        std::string perivoReferenceFile;
        PerivoLoader loadPerivoReference;   // needed for a walk-around reference only
    };

    // The whole step: means, marker positions, movement check, the entry
    // written (through a temporary file renamed over the old one) and read
    // back, and the shape check. 0 (also with a poor shape); 98229 when an LED
    // moved more than twice maxMovement (file untouched); 98228 above the
    // cause when the walk-around positions cannot be loaded or are too few,
    // or the file cannot be written or read back. Every LED must have been
    // seen at least once.
    [[nodiscard]] static int Finalise(const LedSightings& sightings, const Options& options, bool& poorShape,
                                      const void* reporter);

    // The mean position of every LED (sum divided by its count); an LED never
    // seen keeps its sum.
    static VectorArray MeanPositions(const LedSightings& sightings);
    // Marker k is the origin of the best fit of the reference positions 3k to
    // 3k + 2 onto the means of LEDs 3k to 3k + 2; LEDs after the last whole
    // group of three take no part. False when there are fewer than three
    // reference positions per marker or a fit fails (data not finite).
    [[nodiscard]] static bool PerivoMarkerPositions(const VectorArray& means, const VectorArray& reference,
                                                    VectorArray& markers);
    // The diagnostic lines of the movement check; the index of the first LED
    // that moved more than the limit, or -1 when none did. The text ends with
    // that LED's line.
    static int CheckMovement(const std::vector<double>& maxMovement, double limit, std::string& text);
    // Whether the markers of an activated reference lie so that their second
    // spread is below the first divided by mappingCondition.
    static bool HasPoorShape(const CDynRefConfiguration& configuration, const VectorArray& markers,
                             int32_t mappingCondition);
    // The "InitialDynRef" entry replaced in the file, everything else kept;
    // 0 or the archive's code.
    [[nodiscard]] static int WriteEntry(const std::string& file, const VectorArray& markers);
};
