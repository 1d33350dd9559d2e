/*
 * Edits the dynamic-reference configuration of one camera at a time and keeps the results per
 * camera serial number. Initialize or ChooseCamera picks a camera, and LoadConfiguration fills the
 * members from its file and remembers what was read. StoreConfiguration turns the members into an
 * edited configuration in memory, and StoreSettings later compares it with the one read, writes
 * the files and replaces the camera setup. The count, switch and first-LED methods in between keep
 * the references one run of consecutive LEDs.
 */
#include "app/shell/CPSettingsDynRef.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/shell/internal/AppShellErrorTexts.h"
#include "archive/ZArchiveXML.h"
#include "core/AtomicFileWriter.h"
#include "core/Status.h"
#include "core/ZErrorReport.h"

namespace {

// FilePath appends this and FillConfigurationList filters by it, so a listed name leads back to
// the file it came from.
constexpr const char* kDynRefFileExtension = ".dat";

// The configuration a name without a readable file stands for.
CDynRefConfiguration DefaultDynRefConfiguration()
{
    // References 2 and 3 start with the smallest permitted count, so switching one on does not
    // begin with a count that ReferenceWithTooFewLeds rejects. The count of reference 1 is the one
    // CDynRefConfiguration starts with.
    CDynRefConfiguration configuration;
    configuration.SetNumberOfMarkersDynRef2(CPSettingsDynRef::kMinimumLeds);
    configuration.SetNumberOfMarkersDynRef3(CPSettingsDynRef::kMinimumLeds);
    configuration.SetFirstMarkerDynRef2(1);
    configuration.SetFirstMarkerDynRef3(1);
    return configuration;
}

// A name that stays one file of the search folder.
bool IsPlainDynRefName(const std::string& name)
{
    // The explicit length 3 makes the null character part of the forbidden set; built from the
    // literal alone, the string would end after the two slashes.
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// The counts' setters raise small counts to 3; a count that did not change
// stays as the file had it.
void SetDynRefCount(CDynRefConfiguration& configuration, int reference, int32_t count)
{
    // The reference is an index from 0 here, while SwitchReference and CountChanged take numbers
    // from 1. If an unused reference was read with a count of 0, calling its setter would store 3
    // and the configuration would look edited.
    switch (reference) {
    case 0:
        if (configuration.GetNumberOfMarkersDynRef1() != count) configuration.SetNumberOfMarkersDynRef1(count);
        break;
    case 1:
        if (configuration.GetNumberOfMarkersDynRef2() != count) configuration.SetNumberOfMarkersDynRef2(count);
        break;
    default:
        if (configuration.GetNumberOfMarkersDynRef3() != count) configuration.SetNumberOfMarkersDynRef3(count);
        break;
    }
}

}  // namespace

CPSettingsDynRef::CPSettingsDynRef(const VornSettings& settings, std::string searchFolder)
    : PreferencePage(settings), m_searchFolder(std::move(searchFolder))
{
    // The ports are fixed and the first LEDs follow from the counts.
    SetLevel(kFeatureDisabledLevel, {kPort1, kPort2, kPort3, kFirstLed1, kFirstLed2, kFirstLed3});
    ZCameraSetup* setup = m_settings.GetCameraSetup();
    // Without a camera the members keep their initial values.
    if (setup == nullptr || setup->GetNumberOfCameras() == 0) return;
    ZCameraSpecificSettings* camera = setup->GetSelectedCamera();
    int level = 0;
    // The level of the name has to be applied before the next getter puts the level of the active
    // switch into the same variable.
    m_configurationName = camera->GetDynReferenceFile(&level);
    SetLevel(level, {kName, kNameLabel});
    m_active = camera->GetDynamicReferenceActive(&level) ? 1 : 0;
    // The switch depends on both its own access level and the toolbar's feature flag; with no
    // toolbar configuration the feature counts as enabled.
    const CToolbarConfig* toolbar = m_settings.GetToolbarConfiguration();
    SetLevel(FeatureAccessLevel(level, toolbar != nullptr ? toolbar->GetEnableDynRef() : 1), {kActive});
    if (!camera->GetSelected()) SetLevel(kFeatureDisabledLevel, {kName, kActive});
}

std::string CPSettingsDynRef::FilePath(const std::string& name) const
{
    return m_searchFolder + "/" + name + kDynRefFileExtension;
}

std::vector<std::string> CPSettingsDynRef::FillConfigurationList() const
{
    std::vector<std::string> names;
    std::error_code error;
    // With the error code overload, a search folder that cannot be opened gives an empty list
    // instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(m_searchFolder, error)) {
        if (entry.path().extension() != kDynRefFileExtension) continue;
        names.push_back(entry.path().stem().string());
    }
    // Directory iteration has no guaranteed order, so the names are sorted for a stable list.
    std::sort(names.begin(), names.end());
    return names;
}

void CPSettingsDynRef::Initialize()
{
    m_initialized = true;
    ZCameraSetup* setup = m_settings.GetCameraSetup();
    if (setup == nullptr || setup->GetNumberOfCameras() == 0) return;
    // The last selected camera; without one the first is shown but no
    // serial number is kept for it.
    m_cameraIndex = 0;
    m_cameraSelected = false;
    m_editedSerial.clear();
    for (int i = 0; i < setup->GetNumberOfCameras(); ++i) {
        ZCameraSpecificSettings* camera = setup->GetCameraSpecificSettingsByIndex(i);
        if (camera == nullptr || !camera->GetSelected()) continue;
        m_cameraIndex = i;
        m_cameraSelected = true;
        // The serial number is the key under which the read and edited configurations and the
        // confirmed deletions are kept.
        m_editedSerial = camera->GetCameraSerialNumber();
    }
    // The file name comes from the constructor, which took it from the selected camera, so the
    // load only needs the serial number set above.
    LoadConfiguration();
}

bool CPSettingsDynRef::LoadDynRefFile(CDynRefConfiguration& target, bool& hasInitialisation) const
{
    // Cleared first so that each early return reports no initialisation.
    hasInitialisation = false;
    if (!IsPlainDynRefName(m_configurationName)) return false;
    const std::string path = FilePath(m_configurationName);
    if (!RegularFileExists(path)) return false;
    ZArchiveXML archive(path);
    if (archive.Open(true) != 0) return false;
    // Reading goes into a local object, because a file that fails halfway must not leave target
    // partly overwritten. LoadConfiguration relies on this to keep its defaults.
    CDynRefConfiguration read;
    const bool ok = read.ReadObject(archive) == 0;
    // ReadObject has already settled the outcome, so the status of closing does not change it.
    BestEffort(archive.Close());
    if (!ok) return false;
    target = read;
    hasInitialisation = target.HasInitialDynRef();
    return true;
}

void CPSettingsDynRef::LoadConfiguration()
{
    CDynRefConfiguration configuration = DefaultDynRefConfiguration();
    // A confirmation applies to the layout that was on the page. After a new load the question has
    // to be asked again.
    m_deletionConfirmed.erase(m_editedSerial);
    m_readOnly = false;
    ZCameraSetup* setup = m_settings.GetCameraSetup();
    if (setup != nullptr && setup->GetNumberOfCameras() > 0) {
        const auto edited = m_edited.find(m_editedSerial);
        if (m_configurationName.empty() && edited != m_edited.end()) {
            // With an empty name there is no file to read, so the configuration stored earlier for
            // this camera is used.
            configuration = edited->second;
        } else {
            bool hasInitialisation = false;
            // If the load fails, configuration still holds the defaults. They are then recorded as
            // read, which makes them the baseline that IsConfigurationModified compares with.
            BestEffort(LoadDynRefFile(configuration, hasInitialisation));
            m_read[m_editedSerial] = configuration;
        }
    }
    ResetReferences();
    m_descriptions = {configuration.GetDynRef1Description(), configuration.GetDynRef2Description(),
                      configuration.GetDynRef3Description()};
    m_reference2 = configuration.IsDynRef2Activated() ? 1 : 0;
    m_reference3 = configuration.IsDynRef3Activated() ? 1 : 0;
    m_counts = {configuration.GetNumberOfMarkersDynRef1(), configuration.GetNumberOfMarkersDynRef2(),
                configuration.GetNumberOfMarkersDynRef3()};
    m_firstLeds = {configuration.GetFirstMarkerDynRef1(), configuration.GetFirstMarkerDynRef2(),
                   configuration.GetFirstMarkerDynRef3()};
    m_initialReference = configuration.GetInitialDynRef();
    m_hasInitialReference = configuration.HasInitialDynRef();
    m_readOnly = configuration.IsReadOnly();
    m_walkAround = configuration.IsPerivoReference() ? 1 : 0;
    // The first LEDs of the later references are worked out again from the counts, whatever the
    // file says. With first LED 1 and counts 5 and 4, reference 2 starts at 1 + 5 = 6 and
    // reference 3 at 1 + 5 + 4 = 10.
    m_firstLeds[1] = m_firstLeds[0] + m_counts[0];
    if (m_reference2 != 0) m_firstLeds[2] = m_firstLeds[0] + m_counts[0] + m_counts[1];
    m_referencesInUse = 1 + (m_reference2 != 0 ? 1 : 0) + (m_reference3 != 0 ? 1 : 0);
}

void CPSettingsDynRef::ResetReferences()
{
    // Reference 2 already has its first LED, 1 + 3 = 4, although it is off. Reference 3 stays at 0
    // until SwitchReference works out its start.
    m_descriptions = {"Ref1", "Ref2", "Ref3"};
    m_reference2 = 0;
    m_reference3 = 0;
    m_counts = {3, 0, 0};
    m_firstLeds = {1, 4, 0};
    m_initialReference = VectorArray();
    m_hasInitialReference = false;
    m_referencesInUse = 1;
}

void CPSettingsDynRef::TakeNewName(const std::string& name)
{
    // Only the references are reset; the folder is not searched for a file with this name, which
    // happens in LoadConfiguration.
    m_configurationName = name;
    ResetReferences();
}

void CPSettingsDynRef::ChooseCamera(int index)
{
    ZCameraSetup* setup = m_settings.GetCameraSetup();
    ZCameraSpecificSettings* camera =
        setup != nullptr && index >= 0 && index < setup->GetNumberOfCameras()
            ? setup->GetCameraSpecificSettingsByIndex(index)
            : nullptr;
    // An index outside the setup leaves the page on the camera it was showing.
    if (camera == nullptr) return;
    m_cameraIndex = index;
    m_editedSerial = camera->GetCameraSerialNumber();
    m_cameraSelected = camera->GetSelected();
    // The name and the serial number must both belong to the new camera before LoadConfiguration
    // runs, since it reads the file by name and files the result under the serial number.
    m_configurationName = camera->GetDynReferenceFile();
    m_active = camera->GetDynamicReferenceActive() ? 1 : 0;
    LoadConfiguration();
}

bool CPSettingsDynRef::SwitchReference(int reference, bool on)
{
    // The reference is 2 or 3, so reference - 1 is its own index in the arrays and reference - 2
    // that of the one before it.
    int& flag = reference == 2 ? m_reference2 : m_reference3;
    if (!on) {
        flag = 0;
    } else if (m_counts[reference - 2] >= kMinimumLeds) {
        // The new reference starts right after the previous one: for reference 2 with first LED 1
        // and count 5, that is 1 + 5 = 6.
        m_firstLeds[reference - 1] = m_firstLeds[reference - 2] + m_counts[reference - 2];
        flag = 1;
    } else {
        flag = 0;
        return false;
    }
    // Called for its side effect of bringing m_referencesInUse up to date; the returned control
    // states are not needed here.
    UpdateReferenceControls();
    return true;
}

int CPSettingsDynRef::CountChanged(int reference)
{
    // A count below 3 is reported before any first LED moves.
    if (m_counts[reference - 1] < kMinimumLeds) return reference;
    // Only the next reference moves. UpdateReferenceControls closes the count of reference 1 while
    // reference 2 is on, so a change there cannot shift a reference 3 that follows reference 2.
    if (reference < 3) m_firstLeds[reference] = m_firstLeds[reference - 1] + m_counts[reference - 1];
    return 0;
}

std::string CPSettingsDynRef::CleanConfigurationName(const std::string& name)
{
    std::string clean = name;
    for (char& c : clean) {
        // Because dots are replaced too, ".." becomes "__", a name that IsPlainDynRefName accepts.
        if (std::string_view("\\/:?<>*\"|.").find(c) != std::string_view::npos) c = '_';
    }
    return clean;
}

int CPSettingsDynRef::ReferenceWithTooFewLeds() const
{
    // Semi-automatic detection locks the configuration controls, so the counts are not checked
    // while it is on.
    if (IsSemiAutomatic()) return 0;
    if (m_counts[0] < kMinimumLeds) return 1;
    // References 2 and 3 only count while switched on; an unused one may keep a count of 0.
    if (m_reference2 != 0 && m_counts[1] < kMinimumLeds) return 2;
    if (m_reference3 != 0 && m_counts[2] < kMinimumLeds) return 3;
    return 0;
}

bool CPSettingsDynRef::IsInitialisationAffected() const
{
    if (!m_initialized) return false;
    CDynRefConfiguration file;
    bool hasInitialisation = false;
    // Without a readable file, or without an initialisation in it, no layout change can affect
    // one.
    if (!LoadDynRefFile(file, hasInitialisation) || !hasInitialisation) return false;
    // Counts of references 2 and 3 are compared only while the page has them on; switching one off
    // already shows in the flags. Changing reference 2 from 4 to 5 LEDs gives true, while new
    // descriptions alone do not.
    return (file.IsDynRef2Activated() ? 1 : 0) != m_reference2 || (file.IsDynRef3Activated() ? 1 : 0) != m_reference3 ||
           file.GetNumberOfMarkersDynRef1() != m_counts[0] ||
           (m_reference2 != 0 && file.GetNumberOfMarkersDynRef2() != m_counts[1]) ||
           (m_reference3 != 0 && file.GetNumberOfMarkersDynRef3() != m_counts[2]) ||
           (file.IsPerivoReference() ? 1 : 0) != m_walkAround;
}

void CPSettingsDynRef::StoreConfiguration()
{
    ZCameraSetup* setup = m_settings.GetCameraSetup();
    // The index is -1 until Initialize has found a camera, and then there is nothing to store.
    if (setup == nullptr || m_cameraIndex < 0 || m_cameraIndex >= setup->GetNumberOfCameras()) return;
    ZCameraSpecificSettings* camera = setup->GetCameraSpecificSettingsByIndex(m_cameraIndex);
    // These setters change the page's own copy of the settings; the owner's settings follow in
    // StoreSettings.
    camera->SetDynamicReferenceActive(m_active == 1);
    camera->SetDynReferenceFile(m_configurationName);

    // From what the camera had, so that values the user left stay as read.
    CDynRefConfiguration configuration = DefaultDynRefConfiguration();
    // Earlier edits come before the configuration read, and the defaults serve only a camera with
    // neither.
    if (const auto edited = m_edited.find(m_editedSerial); edited != m_edited.end()) configuration = edited->second;
    else if (const auto read = m_read.find(m_editedSerial); read != m_read.end()) configuration = read->second;
    configuration.SetDynRef1Description(m_descriptions[0]);
    configuration.SetDynRef2Description(m_descriptions[1]);
    configuration.SetDynRef3Description(m_descriptions[2]);
    configuration.SetDynRef2Activated(m_reference2 != 0);
    configuration.SetDynRef3Activated(m_reference3 != 0);
    for (int reference = 0; reference < 3; ++reference) SetDynRefCount(configuration, reference, m_counts[reference]);
    // The page works out the first LEDs of the references after the first
    // from the counts; a reference not in use keeps what its file says, so
    // that a configuration the user left as it was is written as it was read.
    configuration.SetFirstMarkerDynRef1(m_firstLeds[0]);
    if (m_reference2 != 0) configuration.SetFirstMarkerDynRef2(m_firstLeds[1]);
    if (m_reference3 != 0) configuration.SetFirstMarkerDynRef3(m_firstLeds[2]);
    configuration.SetReadOnly(m_readOnly);
    configuration.SetPerivoReference(m_walkAround != 0);
    // The stored initialisation follows the page in both directions, so one left over from the
    // starting configuration goes when the page has none.
    if (m_hasInitialReference) configuration.SetInitialDynRef(m_initialReference);
    else configuration.ClearInitialDynRef();
    // This is the only place that fills m_edited, so a camera that was merely looked at is neither
    // modified nor written.
    m_edited[m_editedSerial] = configuration;
}

bool CPSettingsDynRef::AreConfigurationControlsEditable() const
{
    return !m_readOnly && m_cameraSelected && !IsSemiAutomatic();
}

CPSettingsDynRef::ReferenceControls CPSettingsDynRef::UpdateReferenceControls()
{
    ReferenceControls controls;
    // Only the end of the chain stays open, because changing an earlier count would shift the LEDs
    // of the references behind it. With references 2 and 3 on, count ends as false, false, true,
    // and reference 2 cannot be switched off before reference 3.
    controls.count[0] = controls.description[0] = controls.reference2 = true;
    if (m_reference2 != 0) {
        controls.count[0] = controls.description[0] = false;
        controls.count[1] = controls.description[1] = true;
    }
    controls.reference3 = m_reference2 != 0;
    if (m_reference3 != 0) {
        controls.reference2 = controls.count[1] = controls.description[1] = false;
        controls.count[2] = controls.description[2] = true;
    }
    // StoreSettings uses this number to check the active partial reference, so this method has to
    // run after each change of the two flags.
    m_referencesInUse = 1 + (m_reference2 != 0 ? 1 : 0) + (m_reference3 != 0 ? 1 : 0);
    return controls;
}

bool CPSettingsDynRef::IsConfigurationModified(const std::string& serial) const
{
    const auto edited = m_edited.find(serial);
    if (edited == m_edited.end()) return false;
    const auto read = m_read.find(serial);
    // An edited camera with no recorded read is compared with the defaults, the same starting
    // point StoreConfiguration uses for it.
    return edited->second != (read != m_read.end() ? read->second : DefaultDynRefConfiguration());
}

ZCameraSetup& CPSettingsDynRef::GetCameraSetup()
{
    return *m_settings.GetCameraSetup();
}

int CPSettingsDynRef::SaveCameraConfiguration(const std::string& serial)
{
    const auto edited = m_edited.find(serial);
    // Without a stored edit there is nothing to write, and that counts as success.
    if (!m_initialized || edited == m_edited.end()) return 0;
    const ZCameraSpecificSettings* camera = GetCameraSetup().GetCameraSpecificSettingsBySerialNumber(serial);
    if (camera == nullptr) return 0;
    // A camera without a configuration name has no file to write.
    const std::string name = camera->GetDynReferenceFile();
    if (name.empty()) return 0;
    const std::string path = FilePath(name);
    CDynRefConfiguration configuration = edited->second;
    // A confirmed deletion takes effect here, on a copy, so the edited configuration in memory
    // keeps its initialisation.
    if (m_deletionConfirmed.count(serial) != 0) configuration.ClearInitialDynRef();
    // A name that would leave the search folder is refused before the disk is touched, and is
    // reported in the same way as a failed write.
    int status = IsPlainDynRefName(name) ? 0 : EINVAL;
    if (status == 0) {
        ZArchiveXML archive(path);
        status = archive.OpenNew();
        if (status == 0) status = configuration.WriteObject(archive);
        // Closing is part of the write: its failure counts like one of opening or writing.
        if (status == 0) status = archive.Close();
    }
    if (status == 0) return 0;
    return SetRootErrorFromMap(CPSETTINGSDYNREF_CONFIGURATION_NOT_WRITTEN, this, ErrorParameter("$file", path));
}

void CPSettingsDynRef::StoreSettings(PreferenceWriteBack& back)
{
    ZDynRefSettings* reference = back.settings.GetDynamicReference();
    ZCameraSetup* current = back.settings.GetCameraSetup();
    if (reference == nullptr || current == nullptr) return;
    // The active part counts from 0 and is adjusted in a local variable while the cameras are
    // compared.
    int32_t activePart = reference->GetActivePartialRef();
    ZCameraSetup& edited = GetCameraSetup();
    for (int i = 0; i < current->GetNumberOfCameras(); ++i) {
        const ZCameraSpecificSettings* camera = current->GetCameraSpecificSettingsByIndex(i);
        const std::string serial = camera->GetCameraSerialNumber();
        // Cameras are matched by serial number, not by index; one that the page's copy does not
        // hold is passed over.
        const ZCameraSpecificSettings* page = edited.GetCameraSpecificSettingsBySerialNumber(serial);
        if (page == nullptr) continue;
        if (IsConfigurationModified(serial) || camera->GetDynamicReferenceActive() != page->GetDynamicReferenceActive()) {
            back.changed = back.dynamicReferenceChanged = true;
            // An active part beyond the references in use falls back to the first. With one
            // reference left, part 1 becomes 0; with two, it stays.
            if (activePart >= m_referencesInUse) activePart = 0;
        }
        if (camera->GetDynReferenceFile() != page->GetDynReferenceFile()) {
            // Another file brings other references, so the old part number has no meaning there.
            activePart = 0;
            back.changed = back.dynamicReferenceChanged = true;
        }
        // A failed write adds a message and the loop goes on, so the remaining cameras are still
        // saved.
        if (SaveCameraConfiguration(serial) != 0) {
            back.errors.push_back("The Dynamic Reference configuration " + FilePath(page->GetDynReferenceFile()) +
                                  " could not be written.");
        }
    }
    // The setup is replaced only after the loop, which compares the owner's cameras with the
    // page's; replacing it earlier would hide the differences.
    back.settings.SetCameraSetup(edited);
    reference->SetActivePartialRef(activePart);
}

std::span<const ErrorText> CPSettingsDynRefErrorTexts()
{
    // The code is the one SaveCameraConfiguration raises, and the file in the text is the path it
    // passes along.
    static constexpr ErrorText kTexts[] = {
        {CPSETTINGSDYNREF_CONFIGURATION_NOT_WRITTEN, true,
         "CPSettingsDynRef::SaveCameraConfiguration() Error. \n\t The configuration file ${file} could not be "
         "written. (CPSETTINGSDYNREF_CONFIGURATION_NOT_WRITTEN)"},
    };
    return kTexts;
}
