#pragma once
// Which probe the system measures with, and a copy of the model of each kind
// of probe so that the set-up builder and the worker need not read probe
// files while they work.
//
// ZProbeSelectionRedux is the reduced form the settings file stores: whether
// the user-defined probe is selected, and which one. ZProbeSelection adds the
// selected serial numbers, the kind of the active probe and three model slots
// indexed by kind (0 Aerotip, 1 Veliq, 2 user-defined probe), each with its
// location (0: held and written with the selection, 1: none held). It travels
// whole in the settings text exchanged with remote-control clients.
//
// The selection owns its models; copies are deep. One thread at a time.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/ZAnyObject.h"
#include "settings/ZUnifiedProbeModel.h"

class ZProbeSelectionRedux : public ZAnyObject {
    VORN_DECLARE_CLASS(ZProbeSelectionRedux)
public:
    ZProbeSelectionRedux() = default;
    ZProbeSelectionRedux(const ZProbeSelectionRedux& other);
    ZProbeSelectionRedux& operator=(const ZProbeSelectionRedux& other);
    ~ZProbeSelectionRedux() override;

    // Both values and both access levels.
    void Copy(const ZProbeSelectionRedux& other);

    // 0: a probe of the camera system; 1: the user-defined probe.
    int32_t GetSelectedProbeType(int* accessLevel = nullptr) const;
    void SetSelectedProbeType(int32_t type, const int* accessLevel = nullptr);
    // The name of the selected user-defined probe (also its probe file's name).
    std::string GetSelectedUserDefinedProbe(int* accessLevel = nullptr) const;
    void SetSelectedUserDefinedProbe(std::string name, const int* accessLevel = nullptr);

    // A stored SelectedProbeType other than 0 or 1 is ignored; 0 or 92400 / 92401.
    [[nodiscard]] int ReadObject(ZArchive& archive) override;
    [[nodiscard]] int WriteObject(ZArchive& archive) override;

protected:
    std::string m_selectedUserDefinedProbe;
    int32_t m_selectedProbeType = 0;
    int32_t m_selectedUserDefinedProbeLevel = 32;
    int32_t m_selectedProbeTypeLevel = 32;
};

class ZProbeSelection : public ZProbeSelectionRedux {
    VORN_DECLARE_CLASS(ZProbeSelection)
public:
    static constexpr int kSlots = 3;
    enum ModelType : int32_t { kAerotip = 0, kVeliq = 1, kUserDefined = 2, kNone = 3 };

    ZProbeSelection() = default;
    ZProbeSelection(const ZProbeSelection& other);
    ZProbeSelection& operator=(const ZProbeSelection& other);
    ~ZProbeSelection() override;

    // Values, copies of the held models and every access level.
    void Copy(const ZProbeSelection& other);

    std::string GetSelectedAerotipSerialNumber(int* accessLevel = nullptr) const;
    std::string GetSelectedVeliqProbeSerialNumber(int* accessLevel = nullptr) const;
    std::string GetSelectedActiveProbeSerialNumber(int* accessLevel = nullptr) const;
    int32_t GetProbeModelType() const { return m_probeModelType; }

    // The slot's location and model (null when empty). A slot outside 0..2
    // gives 1 and null, and leaves *accessLevel alone.
    int32_t GetProbeModelsLocation(int slot, int* accessLevel = nullptr) const;
    ZUnifiedProbeModel* GetProbeModel(int slot, int* accessLevel = nullptr) const;
    // Stores the slot's location; a slot outside 0..2 changes nothing.
    void SetProbeModelsLocation(int slot, int32_t location, const int* accessLevel = nullptr);
    // Empties the slot, then holds a copy of an Aerotip, Veliq or user-defined
    // probe model (the model's class decides, not the slot); any other model or
    // null leaves it empty. A slot outside 0..2 changes no model.
    void SetProbeModel(int slot, const ZUnifiedProbeModel* model, const int* accessLevel = nullptr);
    void SetSelectedActiveProbe(std::string serialNumber, int32_t modelType, const int* accessLevel = nullptr);

    // Load the model of the probe from "<directory>/<serial or name>.probe" into
    // its slot, unless the slot already holds that probe's model (for the Aerotip
    // probe: of that tip). A file that cannot be read, holds no matching model or
    // whose name would not be a plain file name leaves the slot empty with
    // location 1; the last raises 92602.
    void LoadAerotipProbeModel(const std::string& serialNumber, const std::string& directory, int tipNumber,
                               const int* accessLevel = nullptr);
    void LoadVeliqProbeModel(const std::string& serialNumber, const std::string& directory,
                             const int* accessLevel = nullptr);
    void LoadUserProbeModel(const std::string& probeName, const std::string& directory,
                            const int* accessLevel = nullptr);

    // 0 or 92600 / 92601.
    [[nodiscard]] int ReadObject(ZArchive& archive) override;
    [[nodiscard]] int WriteObject(ZArchive& archive) override;

    // Reads the full form from the first element named `name` at the current
    // level of a settings text. When that element holds the reduced form (a
    // text that carries the reduced form before the full one), the read fails
    // with the archive's class-id mismatch, as clients of every version see
    // it. The selection changes only when the read succeeds.
    [[nodiscard]] int ReadFullForm(ZArchive& archive, const std::string& name);

private:
    void LoadModel(int slot, const std::string& serialNumber, const std::string& directory, int tipNumber,
                   const int* accessLevel);

    std::string m_selectedAerotipSerialNumber;
    std::string m_selectedVeliqProbeSerialNumber;
    std::string m_selectedActiveProbeSerialNumber;
    int32_t m_probeModelType = kNone;
    std::array<int32_t, kSlots> m_locations{1, 1, 1};
    std::array<std::unique_ptr<ZUnifiedProbeModel>, kSlots> m_models;
    int32_t m_selectedAerotipSerialNumberLevel = 32;
    int32_t m_selectedVeliqProbeSerialNumberLevel = 32;
    int32_t m_selectedActiveProbeSerialNumberLevel = 32;
    int32_t m_locationsLevel = 32;
    int32_t m_modelsLevel = 32;
};

enum : int {
    ZPROBESELECTIONREDUX_READOBJECT = 92400,
    ZPROBESELECTIONREDUX_WRITEOBJECT = 92401,
    ZPROBESELECTION_READOBJECT = 92600,
    ZPROBESELECTION_WRITEOBJECT = 92601,
    // A serial number or probe name that cannot be a file name.
    ZPROBESELECTION_LOADPROBEMODEL_INVALIDFILENAME = 92602,
};
