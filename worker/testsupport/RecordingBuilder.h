/*
 * Turns calls on the set-up builder into text that a test can compare. An override builds a line
 * that starts with its own name and passes it to Record, which appends it to calls and then looks
 * the name up in failures to choose the returned code. Where the line holds just a count, or
 * nothing, of an argument a test may need in full, some overrides also keep that argument in a
 * public member. Fill failures before set-up creation runs, and read the lines and the members
 * afterwards.
 */
#pragma once
// A set-up builder that only writes down what set-up creation asks of it:
// one line per call with the arguments that tell requests apart. A test can
// make one operation fail with a code of its choice.

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/ZErrorReport.h"
#include "settings/ZZ740CycleSettings.h"
#include "worker/SetupBuilderPort.h"

class RecordingBuilder : public SetupBuilderPort {
public:
    // In call order, with failed calls included, because Record appends before it looks for a
    // failure. Nothing here empties the list: Reset adds a line like the other calls.
    std::vector<std::string> calls;
    // Operation name -> the code it answers (as the builder's root error).
    std::map<std::string, int> failures;
    // Taken before Record picks the code, so it is filled even when the operation is made to fail;
    // a later call overwrites it.
    ZZ740CycleSettings cycle;   // the cycle settings DefineZ740Systems received
    // The parameter texts of the last DefineZ740Systems call, which its line leaves out.
    std::vector<std::string> models;
    std::vector<FltArray> temperatures;
    // The model of the last DefineDynamicReference call; the line gives just its number of points.
    VectorArray referenceModel;
    std::vector<int32_t> imageLeds;

    // The level is promoted to int, so 3 gives "Reset 3" and not a control character. The caller
    // gets no code, since Reset returns nothing.
    void Reset(uint8_t debugLevel) override { Record("Reset " + std::to_string(debugLevel)); }
    // Serials "A" and "B", tests on and off, caching, platform "X", refresh 1 and buffer 2 give
    // "DefineZ740Systems A B on off caching X 1 2". The unnamed arguments leave no trace, so a
    // test cannot tell calls apart by them. The cycleSettings pointer must not be null, as it is
    // read without a check.
    int DefineZ740Systems(const CameraNameList& cameras, const std::vector<std::string>& parameterTexts,
                          const std::vector<ZCameraTemperatureTestSettings>& tests,
                          const std::vector<FltArray>& referenceTemperatures, ZZ740CycleSettings* cycleSettings,
                          const ZZ740CameraSettings*, bool caching, bool, double, double, double, double, double,
                          double, const std::string& platform, int32_t refresh, int32_t buffer) override
    {
        std::string line = "DefineZ740Systems";
        for (const auto& [serial, name] : cameras) line += " " + serial;
        for (const ZCameraTemperatureTestSettings& test : tests) line += test.m_cameraTemperatureMonitingActive ? " on" : " off";
        // Both branches end in the blank that separates the platform from what stands before it.
        line += caching ? " caching " : " ";
        line += platform + " " + std::to_string(refresh) + " " + std::to_string(buffer);
        cycle = *cycleSettings;
        models = parameterTexts;
        temperatures = referenceTemperatures;
        return Record(line);
    }
    // Markers and orientation appear as counts: tip 2 with four markers, one orientation vector
    // and image mode gives "DefineAerotip C P 2 4 1 true" for camera C and serial P.
    int DefineAerotip(const std::string& camera, const std::string& serial, int32_t tip, const VectorArray& markers,
                      const VectorArray& orientation, const ZProbeSettings&, const ZTemperatureSettings&,
                      bool imageModeToo) override
    {
        return Record("DefineAerotip " + camera + " " + serial + " " + std::to_string(tip) + " " +
                      std::to_string(markers.GetCount()) + " " + std::to_string(orientation.GetCount()) +
                      (imageModeToo ? " true" : " false"));
    }
    // Writes the third component alone, so centres that differ just in the first two give the same
    // line.
    int TrackAerotip(const std::string& serial, const Vector& centre) override
    {
        return Record("TrackAerotip " + serial + " " + Number(centre[2]));
    }
    int ExclusiveScanningAerotip(const std::string& serial) override { return Record("ExclusiveScanningAerotip " + serial); }
    int TriggerAerotip(const std::string& serial, uint32_t averaging, int32_t delay,
                       const AerotipTriggerOptions& options) override
    {
        return Record("TriggerAerotip " + serial + " " + std::to_string(averaging) + " " + std::to_string(delay) +
                      Options(options));
    }
    // Has its own key in failures: an entry for "TriggerAerotip" does not make this call fail,
    // because Record compares the whole first word.
    int TriggerAerotipPreTouch(const std::string& serial, uint32_t averaging, int32_t delay,
                               const AerotipTriggerOptions& options, int32_t preTouchDelay) override
    {
        return Record("TriggerAerotipPreTouch " + serial + " " + std::to_string(averaging) + " " +
                      std::to_string(delay) + Options(options) + " " + std::to_string(preTouchDelay));
    }
    int DefineInactiveAerotip(const std::string& camera, const std::string& serial, int32_t tip,
                              const ZProbeSettings&, const ZTemperatureSettings&) override
    {
        return Record("DefineInactiveAerotip " + camera + " " + serial + " " + std::to_string(tip));
    }
    int AerotipImageMode(const std::string& camera, const std::string& serial, int32_t tip, const ZProbeSettings&,
                         const ZTemperatureSettings&, uint32_t averaging, bool leaveOut) override
    {
        return Record("AerotipImageMode " + camera + " " + serial + " " + std::to_string(tip) + " " +
                      std::to_string(averaging) + (leaveOut ? " true" : " false"));
    }
    // No blank is written before the LED list, since List starts with its own.
    int DefineVeliqProbe(const std::string& camera, const std::string& serial, const std::vector<int32_t>& leds,
                         const VectorArray& markers, const VeliqProbeSettings&, const ZTemperatureSettings&,
                         bool allowOrange, const Vector&, const VectorArray& normals, const FltMatrix&) override
    {
        return Record("DefineVeliqProbe " + camera + " " + serial + List(leds) + " " +
                      std::to_string(markers.GetCount()) + " " + std::to_string(normals.GetCount()) +
                      (allowOrange ? " true" : " false"));
    }
    int StreamVeliqProbe(const std::string& serial, bool internal, int32_t limit) override
    {
        return Record("StreamVeliqProbe " + serial + (internal ? " true " : " false ") + std::to_string(limit));
    }
    int DefineInactiveVeliqProbe(const std::string& camera, const std::string& serial, const VeliqProbeSettings&,
                                 const ZTemperatureSettings&) override
    {
        return Record("DefineInactiveVeliqProbe " + camera + " " + serial);
    }
    int DefineUserProbe(const std::string& camera, const std::string& name, int32_t averaging, int32_t delay,
                        const VectorArray& markers, const std::vector<int32_t>& leds, double, const Vector&) override
    {
        return Record("DefineUserProbe " + camera + " " + name + " " + std::to_string(averaging) + " " +
                      std::to_string(delay) + " " + std::to_string(markers.GetCount()) + List(leds));
    }
    // The exposure indices are recorded by number, not by value.
    int DefineAutoZolt(const std::string& camera, const std::string& serial, const VectorArray& markers,
                       const std::vector<int>& exposureIndices, double, double, double) override
    {
        return Record("DefineAutoZolt " + camera + " " + serial + " " + std::to_string(markers.GetCount()) + " " +
                      std::to_string(exposureIndices.size()));
    }
    int DefineDynamicReference(const std::string& camera, bool active, bool walkAround,
                               const std::vector<int32_t>& leds, const ZDynRefSettings&, int32_t samples,
                               const VectorArray& model) override
    {
        referenceModel = model;
        return Record("DefineDynamicReference " + camera + (active ? " true" : " false") +
                      (walkAround ? " true" : " false") + List(leds) + " " + std::to_string(samples) + " " +
                      std::to_string(model.GetCount()));
    }
    int DefineIdentityDynamicReference(const std::string& camera) override
    {
        return Record("DefineIdentityDynamicReference " + camera);
    }
    int DefineImageMode(const std::string& camera, const ZImageModeSettings&, const std::vector<int>& leds,
                        const Vector&, int averaging) override
    {
        // List takes int32_t values, so the int list is converted element by element first; the
        // converted copy serves both the line and the test.
        imageLeds.assign(leds.begin(), leds.end());
        return Record("DefineImageMode " + camera + List(imageLeds) + " " + std::to_string(averaging));
    }
    int DefineJumpTransformation(const std::string& camera, const Frame&) override
    {
        return Record("DefineJumpTransformation " + camera);
    }
    int DefineTemperatureCompensation(const std::string& camera, const ZTemperatureSettings&) override
    {
        return Record("DefineTemperatureCompensation " + camera);
    }
    // Returns a text instead of a code, so it skips the lookup in failures and an entry for
    // "GetXml" has no effect.
    std::string GetXml() override
    {
        BestEffortRecord("GetXml");
        return "<set-up/>";
    }

private:
    // The key is the text up to the first blank: "TrackAerotip P 5" looks up "TrackAerotip". A
    // line without a blank is its own key, as find then gives npos and substr returns the whole
    // line. Operation names must therefore stay the first word of their lines.
    int Record(const std::string& line)
    {
        calls.push_back(line);
        const auto failure = failures.find(line.substr(0, line.find(' ')));
        if (failure == failures.end()) return 0;
        return SetRootErrorFromMap(failure->second);
    }
    void BestEffortRecord(const std::string& line) { calls.push_back(line); }
    // Starts with a blank, so callers append it directly. Start events 1 and 2, no stop events and
    // all four flags off give " [1,2] [] false false false false".
    static std::string Options(const AerotipTriggerOptions& options)
    {
        return List(options.scanStartEvents) + List(options.scanStopEvents) +
               (options.noButtonTrigger ? " true" : " false") + (options.allowOrangeMeasurements ? " true" : " false") +
               (options.beepOnLongPress ? " true" : " false") + (options.outputTriggerBuffer ? " true" : " false");
    }
    // An empty list still shows, as " []", which keeps the later words in their places.
    static std::string List(const std::vector<int32_t>& values)
    {
        std::string text = " [";
        for (size_t i = 0; i < values.size(); ++i) {
            if (i != 0) text += ',';
            text += std::to_string(values[i]);
        }
        return text + "]";
    }
    // Stream formatting drops trailing zeros, so 0.5 gives "0.5" where std::to_string would give
    // "0.500000". It keeps six significant digits: 1234.5678 becomes "1234.57".
    static std::string Number(double value)
    {
        std::ostringstream text;
        text << value;
        return text.str();
    }
};
