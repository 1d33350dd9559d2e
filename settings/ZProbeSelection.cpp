/*
 * Holds which probe is selected and, for three slots, a model of its own with a location value
 * that says whether that model is stored along with the settings. The reduced class keeps the
 * probe type and the user-defined probe's name; the full class adds serial numbers, locations and
 * models and calls the reduced class's methods first. The Load methods meet in LoadModel, which
 * keeps a matching model or looks one up in a probe file and hands it to SetProbeModel to be
 * cloned. Reading and writing go through the same keys in the same order, gather failures and
 * report them once at the end.
 */
#include "settings/ZProbeSelection.h"

#include <utility>

#include "archive/ZArchiveXML.h"
#include "core/ZErrorReport.h"
#include "core/ZFileHandler.h"
#include "settings/ZUnifiedProbeModelArchive.h"

VORN_DEFINE_CLASS(ZProbeSelectionRedux, ZAnyObject, 924)
VORN_DEFINE_CLASS(ZProbeSelection, ZProbeSelectionRedux, 926)

namespace {

// Indexed by slot, as is kModelKeys: slot 2 uses ProbeModelsLocation2 and, at location 0,
// ProbeModel2.
const char* const kLocationKeys[ZProbeSelection::kSlots] = {"ProbeModelsLocation0", "ProbeModelsLocation1",
                                                            "ProbeModelsLocation2"};
const char* const kModelKeys[ZProbeSelection::kSlots] = {"ProbeModel0", "ProbeModel1", "ProbeModel2"};

// Guards the array accesses of the public slot methods, since a negative slot cast to size_t would
// become a huge index.
bool ValidSlot(int slot) { return slot >= 0 && slot < ZProbeSelection::kSlots; }

// Reads an int key; a value outside [low, high] is not stored. Returns whether the
// archive read failed, and *outOfRange whether the value was refused.
[[nodiscard]] bool ReadChecked(ZArchive& archive, const char* name, int32_t low, int32_t high, int32_t& member,
                               bool* outOfRange)
{
    // Read into a local first, so that a failed read or a refused value leaves the member as it
    // was.
    int32_t value = 0;
    if (archive.ReadObject(name, &value) != 0) return true;
    if (value < low || value > high) {
        *outOfRange = true;
        // Not a failed read: the caller decides what a refused value means. The reduced form
        // passes over it, the full form fails the object.
        return false;
    }
    member = value;
    return false;
}

}  // namespace

// ---- Reduced form ----

ZProbeSelectionRedux::ZProbeSelectionRedux(const ZProbeSelectionRedux& other) : ZAnyObject(other) { Copy(other); }

ZProbeSelectionRedux& ZProbeSelectionRedux::operator=(const ZProbeSelectionRedux& other)
{
    // The base part has to be assigned explicitly, as Copy covers just the four fields of this
    // class.
    ZAnyObject::operator=(other);
    Copy(other);
    return *this;
}

ZProbeSelectionRedux::~ZProbeSelectionRedux() = default;

void ZProbeSelectionRedux::Copy(const ZProbeSelectionRedux& other)
{
    if (&other == this) return;
    m_selectedUserDefinedProbe = other.m_selectedUserDefinedProbe;
    m_selectedProbeType = other.m_selectedProbeType;
    m_selectedUserDefinedProbeLevel = other.m_selectedUserDefinedProbeLevel;
    m_selectedProbeTypeLevel = other.m_selectedProbeTypeLevel;
}

int32_t ZProbeSelectionRedux::GetSelectedProbeType(int* accessLevel) const
{
    // The getters of both classes share this pattern: the level is an optional second result, and
    // null means that the caller does not want it.
    if (accessLevel != nullptr) *accessLevel = m_selectedProbeTypeLevel;
    return m_selectedProbeType;
}

void ZProbeSelectionRedux::SetSelectedProbeType(int32_t type, const int* accessLevel)
{
    m_selectedProbeType = type;
    // A null pointer keeps the current level, so a value can change without touching who may
    // access it.
    if (accessLevel != nullptr) m_selectedProbeTypeLevel = *accessLevel;
}

std::string ZProbeSelectionRedux::GetSelectedUserDefinedProbe(int* accessLevel) const
{
    if (accessLevel != nullptr) *accessLevel = m_selectedUserDefinedProbeLevel;
    return m_selectedUserDefinedProbe;
}

void ZProbeSelectionRedux::SetSelectedUserDefinedProbe(std::string name, const int* accessLevel)
{
    m_selectedUserDefinedProbe = std::move(name);
    if (accessLevel != nullptr) m_selectedUserDefinedProbeLevel = *accessLevel;
}

int ZProbeSelectionRedux::ReadObject(ZArchive& archive)
{
    bool failed = archive.ReadObject("SelectedUserDefinedProbe", &m_selectedUserDefinedProbe) != 0;
    bool ignored = false;   // another type than 0 or 1 is passed over without failing
    // The read stands left of "|| failed" here and below: the other way round, one failure would
    // short-circuit and skip the keys that follow.
    failed = ReadChecked(archive, "SelectedProbeType", 0, 1, m_selectedProbeType, &ignored) || failed;
    // The levels stand in the reverse order of their values.
    failed = (archive.ReadObject("SelectedProbeType_AL", &m_selectedProbeTypeLevel) != 0) || failed;
    failed = (archive.ReadObject("SelectedUserDefinedProbe_AL", &m_selectedUserDefinedProbeLevel) != 0) || failed;
    // One error for the object however many keys failed; the keys that did read keep their new
    // values.
    return failed ? AddCascadedError(ZPROBESELECTIONREDUX_READOBJECT, this) : 0;
}

int ZProbeSelectionRedux::WriteObject(ZArchive& archive)
{
    // The same key order as in ReadObject, with the two levels swapped against their values.
    bool failed = archive.WriteObject("SelectedUserDefinedProbe", m_selectedUserDefinedProbe) != 0;
    failed = (archive.WriteObject("SelectedProbeType", m_selectedProbeType) != 0) || failed;
    failed = (archive.WriteObject("SelectedProbeType_AL", m_selectedProbeTypeLevel) != 0) || failed;
    failed = (archive.WriteObject("SelectedUserDefinedProbe_AL", m_selectedUserDefinedProbeLevel) != 0) || failed;
    return failed ? AddCascadedError(ZPROBESELECTIONREDUX_WRITEOBJECT, this) : 0;
}

// ---- Full form ----

ZProbeSelection::ZProbeSelection(const ZProbeSelection& other) : ZProbeSelectionRedux(other)
{
    // The members added here start from their defaults, and the models cannot be copied by
    // pointer, so Copy fills them in.
    Copy(other);
}

ZProbeSelection& ZProbeSelection::operator=(const ZProbeSelection& other)
{
    ZProbeSelectionRedux::operator=(other);
    Copy(other);
    return *this;
}

ZProbeSelection::~ZProbeSelection() = default;

void ZProbeSelection::Copy(const ZProbeSelection& other)
{
    // Guards the whole copy; the check in the base class's Copy would end that call alone.
    if (&other == this) return;
    ZProbeSelectionRedux::Copy(other);
    m_selectedAerotipSerialNumber = other.m_selectedAerotipSerialNumber;
    m_selectedVeliqProbeSerialNumber = other.m_selectedVeliqProbeSerialNumber;
    m_selectedActiveProbeSerialNumber = other.m_selectedActiveProbeSerialNumber;
    m_locations = other.m_locations;
    m_probeModelType = other.m_probeModelType;
    // Each model is cloned, so the two selections share none. No level is passed, so m_modelsLevel
    // stays untouched until it is copied below.
    for (int slot = 0; slot < kSlots; ++slot) SetProbeModel(slot, other.m_models[slot].get());
    m_selectedAerotipSerialNumberLevel = other.m_selectedAerotipSerialNumberLevel;
    m_selectedVeliqProbeSerialNumberLevel = other.m_selectedVeliqProbeSerialNumberLevel;
    m_selectedActiveProbeSerialNumberLevel = other.m_selectedActiveProbeSerialNumberLevel;
    m_locationsLevel = other.m_locationsLevel;
    m_modelsLevel = other.m_modelsLevel;
}

std::string ZProbeSelection::GetSelectedAerotipSerialNumber(int* accessLevel) const
{
    if (accessLevel != nullptr) *accessLevel = m_selectedAerotipSerialNumberLevel;
    return m_selectedAerotipSerialNumber;
}

std::string ZProbeSelection::GetSelectedVeliqProbeSerialNumber(int* accessLevel) const
{
    if (accessLevel != nullptr) *accessLevel = m_selectedVeliqProbeSerialNumberLevel;
    return m_selectedVeliqProbeSerialNumber;
}

std::string ZProbeSelection::GetSelectedActiveProbeSerialNumber(int* accessLevel) const
{
    if (accessLevel != nullptr) *accessLevel = m_selectedActiveProbeSerialNumberLevel;
    return m_selectedActiveProbeSerialNumber;
}

int32_t ZProbeSelection::GetProbeModelsLocation(int slot, int* accessLevel) const
{
    // An unknown slot answers like one without a stored model, and *accessLevel is not written, so
    // the caller should set it beforehand.
    if (!ValidSlot(slot)) return 1;
    if (accessLevel != nullptr) *accessLevel = m_locationsLevel;
    return m_locations[static_cast<size_t>(slot)];
}

// The selection keeps ownership. The pointer is good until the slot's model is replaced, for
// instance by SetProbeModel, a load of another probe or Copy.
ZUnifiedProbeModel* ZProbeSelection::GetProbeModel(int slot, int* accessLevel) const
{
    if (!ValidSlot(slot)) return nullptr;
    if (accessLevel != nullptr) *accessLevel = m_modelsLevel;
    return m_models[static_cast<size_t>(slot)].get();
}

void ZProbeSelection::SetProbeModelsLocation(int slot, int32_t location, const int* accessLevel)
{
    if (!ValidSlot(slot)) return;
    m_locations[static_cast<size_t>(slot)] = location;
    // One level serves the three slots, so setting it for one slot changes what the getter reports
    // for the others too.
    if (accessLevel != nullptr) m_locationsLevel = *accessLevel;
}

void ZProbeSelection::SetProbeModel(int slot, const ZUnifiedProbeModel* model, const int* accessLevel)
{
    if (ValidSlot(slot)) {
        auto& held = m_models[static_cast<size_t>(slot)];
        std::unique_ptr<ZUnifiedProbeModel> copy;
        if (model != nullptr) {
            // The class ID picks the concrete type, because the base reference alone does not say
            // what to construct. A model of another class leaves copy null, and so empties the
            // slot, as a null model does. A new kind of model needs its own case here.
            switch (model->GetClassID()) {
            case 12502: copy = std::make_unique<ZUnifiedAerotipModel>(); break;
            case 12503: copy = std::make_unique<ZUnifiedVeliqProbeModel>(); break;
            case 12505: copy = std::make_unique<ZUnifiedUserProbeModel>(); break;
            default: break;
            }
            // Assign runs on an object of the type that matches the source's class ID.
            if (copy) copy->Assign(*model);
        }
        held = std::move(copy);   // the copy is made first: the model may be the held one
    }
    if (accessLevel != nullptr) m_modelsLevel = *accessLevel;
}

// Serial number and model type change together, so the stored type cannot lag behind the selected
// probe; the level belongs to the serial number.
void ZProbeSelection::SetSelectedActiveProbe(std::string serialNumber, int32_t modelType, const int* accessLevel)
{
    m_selectedActiveProbeSerialNumber = std::move(serialNumber);
    m_probeModelType = modelType;
    if (accessLevel != nullptr) m_selectedActiveProbeSerialNumberLevel = *accessLevel;
}

void ZProbeSelection::LoadAerotipProbeModel(const std::string& serialNumber, const std::string& directory,
                                            int tipNumber, const int* accessLevel)
{
    LoadModel(kAerotip, serialNumber, directory, tipNumber, accessLevel);
}

void ZProbeSelection::LoadVeliqProbeModel(const std::string& serialNumber, const std::string& directory,
                                          const int* accessLevel)
{
    // The tip number 0 is a filler: FindModel compares tips for the Aerotip kind alone.
    LoadModel(kVeliq, serialNumber, directory, 0, accessLevel);
}

void ZProbeSelection::LoadUserProbeModel(const std::string& probeName, const std::string& directory,
                                         const int* accessLevel)
{
    // The probe's name takes the place of a serial number, both as the selection and as the name
    // of the file.
    LoadModel(kUserDefined, probeName, directory, 0, accessLevel);
}

namespace {

// The first model of kind T of the file, for the Aerotip probe the one of the tip.
template <class T>
const ZUnifiedProbeModel* FindModel(const ZUnifiedProbeModelArchive& file, int tipNumber)
{
    // The result points into the file's archive, so it must be used before that archive goes away.
    ZUnifiedProbeModelArchiveIterator<T> models(file);
    for (models.m_position = file.FindFirstModel<T>(); models.m_position != ZUnifiedProbeModelArchive::kNoModel;
         models.Next()) {
        const T* model = models.Current();
        if constexpr (std::is_same_v<T, ZUnifiedAerotipModel>) {
            // A file may hold several tips, so the loop runs on until the number matches; without
            // a match the result is null.
            if (model->GetTipNumber() == tipNumber) return model;
        } else {
            // A file without a proper serial number holds no usable model.
            const std::string& serial = file.GetProbeSerialNumber();
            // This branch returns on its first pass, so just the first model of the kind is ever
            // considered.
            if (serial.empty() || serial == " ") return nullptr;
            return model;
        }
    }
    return nullptr;
}

}  // namespace

void ZProbeSelection::LoadModel(int slot, const std::string& serialNumber, const std::string& directory,
                                int tipNumber, const int* accessLevel)
{
    // References, so the code below updates the right member for any of the three slots. A
    // user-defined probe's name and level live in the reduced class.
    std::string& selected = slot == kAerotip  ? m_selectedAerotipSerialNumber
                            : slot == kVeliq ? m_selectedVeliqProbeSerialNumber
                                             : m_selectedUserDefinedProbe;
    int32_t& selectedLevel = slot == kAerotip  ? m_selectedAerotipSerialNumberLevel
                             : slot == kVeliq ? m_selectedVeliqProbeSerialNumberLevel
                                              : m_selectedUserDefinedProbeLevel;
    const ZUnifiedProbeModel* held = m_models[static_cast<size_t>(slot)].get();
    // The name alone is not enough: after a failed load it is already set but the slot is empty,
    // so the same call tries the file again.
    bool keep = held != nullptr && selected == serialNumber;
    if (keep && slot == kAerotip) {
        // For the Aerotip slot the tip has to match as well: the same serial number with tip 2
        // instead of tip 1 loads again.
        const auto* tip = dynamic_cast<const ZUnifiedAerotipModel*>(held);
        keep = tip != nullptr && tip->GetTipNumber() == tipNumber;
    }
    if (!keep) {
        // Set before the file is tried, so the selection names the requested probe even when no
        // model is found.
        selected = serialNumber;
        const ZUnifiedProbeModel* found = nullptr;
        ZUnifiedProbeModelArchive file;
        // The serial number or name comes from a probe or a user: it must name a file
        // inside the folder, never a path out of it.
        if (!ZFileHandler::IsValidFileName(serialNumber, true)) {
            SetRootErrorFromMap(ZPROBESELECTION_LOADPROBEMODEL_INVALIDFILENAME, this,
                                      "$name=\"" + serialNumber + "\"");
        } else if (file.ReadFromFile(ZFileHandler::JoinPath(directory, serialNumber + ".probe")) == 0) {
            // The slot picks the template argument, which has to be known at compile time, hence
            // one line for each kind.
            if (slot == kAerotip) found = FindModel<ZUnifiedAerotipModel>(file, tipNumber);
            if (slot == kVeliq) found = FindModel<ZUnifiedVeliqProbeModel>(file, tipNumber);
            if (slot == kUserDefined) found = FindModel<ZUnifiedUserProbeModel>(file, tipNumber);
        }
        // Has to run while file is alive, since found points into it and SetProbeModel clones it.
        // With nothing found this empties the slot, so no model of the previous probe stays behind
        // under the new name.
        SetProbeModel(slot, found, accessLevel);
        // Location 0 makes WriteObject store the model with the settings; 1 marks a slot without
        // one.
        m_locations[static_cast<size_t>(slot)] = found != nullptr ? 0 : 1;
    }
    // Reached for a kept model too, so a call can change just the level of the selection.
    if (accessLevel != nullptr) selectedLevel = *accessLevel;
}

int ZProbeSelection::ReadObject(ZArchive& archive)
{
    // The reduced form's keys come first, as in WriteObject; its failure is noted and the rest is
    // still read.
    bool failed = ZProbeSelectionRedux::ReadObject(archive) != 0;
    failed = (archive.ReadObject("SelectedAerotipSerialNumber", &m_selectedAerotipSerialNumber) != 0) || failed;
    failed = (archive.ReadObject("SelectedVeliqProbeSerialNumber", &m_selectedVeliqProbeSerialNumber) != 0) || failed;
    failed = (archive.ReadObject("SelectedActiveProbeSerialNumber", &m_selectedActiveProbeSerialNumber) != 0) || failed;
    // Gathers refusals over the model type and the three locations. ReadChecked sets it but does
    // not clear it, so one bad value is enough.
    bool refused = false;
    failed = ReadChecked(archive, "ProbeModelType", kAerotip, kNone, m_probeModelType, &refused) || failed;
    for (int slot = 0; slot < kSlots; ++slot) {
        failed = ReadChecked(archive, kLocationKeys[slot], 0, 1, m_locations[static_cast<size_t>(slot)], &refused) ||
                 failed;
        // Tests the member, not the stored number: if the archive holds 5, the value is refused
        // and the earlier location decides whether a model is read. At another location than 0 the
        // slot's present model stays.
        if (m_locations[static_cast<size_t>(slot)] != 0) continue;
        failed = (archive.ReadObject(kModelKeys[slot], m_models[static_cast<size_t>(slot)]) != 0) || failed;
    }
    // The location list's level stands under two keys and the models' level twice;
    // the later reading wins.
    failed = (archive.ReadObject("ProbeModelLocation_AL", &m_locationsLevel) != 0) || failed;
    failed = (archive.ReadObject("ProbeModels_AL", &m_modelsLevel) != 0) || failed;
    failed = (archive.ReadObject("SelectedAerotipSerialNumber_AL", &m_selectedAerotipSerialNumberLevel) != 0) || failed;
    failed = (archive.ReadObject("SelectedVeliqProbeSerialNumber_AL", &m_selectedVeliqProbeSerialNumberLevel) != 0) ||
             failed;
    failed = (archive.ReadObject("SelectedActiveProbeSerialNumber_AL", &m_selectedActiveProbeSerialNumberLevel) != 0) ||
             failed;
    failed = (archive.ReadObject("ProbeModels_AL", &m_modelsLevel) != 0) || failed;
    failed = (archive.ReadObject("ProbeModelsLocation_AL", &m_locationsLevel) != 0) || failed;
    // A refused value fails the object here, unlike in the reduced form, though the remaining keys
    // have been read by then.
    return failed || refused ? AddCascadedError(ZPROBESELECTION_READOBJECT, this) : 0;
}

int ZProbeSelection::WriteObject(ZArchive& archive)
{
    bool failed = ZProbeSelectionRedux::WriteObject(archive) != 0;
    failed = (archive.WriteObject("SelectedAerotipSerialNumber", m_selectedAerotipSerialNumber) != 0) || failed;
    failed = (archive.WriteObject("SelectedVeliqProbeSerialNumber", m_selectedVeliqProbeSerialNumber) != 0) || failed;
    failed = (archive.WriteObject("SelectedActiveProbeSerialNumber", m_selectedActiveProbeSerialNumber) != 0) || failed;
    failed = (archive.WriteObject("ProbeModelType", m_probeModelType) != 0) || failed;
    for (int slot = 0; slot < kSlots; ++slot) {
        const auto index = static_cast<size_t>(slot);
        failed = (archive.WriteObject(kLocationKeys[slot], m_locations[index]) != 0) || failed;
        // A model held at another location than 0 is left out, which matches the test that skips
        // its key on reading.
        if (m_locations[index] == 0 && m_models[index]) {
            failed = (archive.WriteObject(kModelKeys[slot], static_cast<ZAnyObject&>(*m_models[index])) != 0) || failed;
        }
    }
    // This level is written again below under ProbeModelsLocation_AL, and ProbeModels_AL is
    // written twice. Both writings carry the same value, so it does not matter which of them a
    // reader keeps.
    failed = (archive.WriteObject("ProbeModelLocation_AL", m_locationsLevel) != 0) || failed;
    failed = (archive.WriteObject("ProbeModels_AL", m_modelsLevel) != 0) || failed;
    failed = (archive.WriteObject("SelectedAerotipSerialNumber_AL", m_selectedAerotipSerialNumberLevel) != 0) || failed;
    failed = (archive.WriteObject("SelectedVeliqProbeSerialNumber_AL", m_selectedVeliqProbeSerialNumberLevel) != 0) ||
             failed;
    failed = (archive.WriteObject("SelectedActiveProbeSerialNumber_AL", m_selectedActiveProbeSerialNumberLevel) != 0) ||
             failed;
    failed = (archive.WriteObject("ProbeModels_AL", m_modelsLevel) != 0) || failed;
    failed = (archive.WriteObject("ProbeModelsLocation_AL", m_locationsLevel) != 0) || failed;
    return failed ? AddCascadedError(ZPROBESELECTION_WRITEOBJECT, this) : 0;
}

// Reads a selection stored under the given name; the status of a failed read goes back to the
// caller unchanged.
int ZProbeSelection::ReadFullForm(ZArchive& archive, const std::string& name)
{
    // A fresh selection reads, so a failed read leaves this one as it was.
    ZProbeSelection read;
    if (const int status = archive.ReadObject(name, static_cast<ZAnyObject&>(read)); status != 0) return status;
    // Copy clones the models, as the local selection and what it owns end with this call. It also
    // replaces the slots that the archive gave no model for, where a direct ReadObject would leave
    // the old model.
    Copy(read);
    return 0;
}
