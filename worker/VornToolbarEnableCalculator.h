#pragma once
// Decides, once per worker cycle, which toolbar commands the user may call
// now, and stores the set in the GUI document for the toolbar window: what
// the toolbar configuration of the settings enables, narrowed by the
// connected cameras and probes, the probe selection, image mode, the
// dynamic reference, and the worker's state.
//
//   VornToolbarEnableCalculator toolbar;                        // owned by the worker
//   toolbar.Update(hardware, settings, guiDocument, state);    // every cycle
//
// Worker thread only; it keeps nothing between calls.

class VornGuiDocument;
class VornSettings;
class VornWorkerHardwareConfigurationInterface;

class VornToolbarEnableCalculator {
public:
    // workerState is the worker's state number: 0 not connected, 1 idle,
    // 2 error, 3 to 5 measuring, 6 to 10 the calibrations. The settings are
    // only read (their getters are not const).
    void Update(const VornWorkerHardwareConfigurationInterface& hardware, VornSettings& settings,
                VornGuiDocument& document, int workerState);
};
