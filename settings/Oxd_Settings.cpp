/*
 * Moves the settings of the reference procedure between memory and an archive, key by key.
 * Oxd_Settings is the outer object: it holds plain tolerances, two lists of records, the result
 * colours and an index list, and the record classes read and write their own keys. Most methods
 * attempt every key, collect failures in a FailureFlag and report a single error at the end;
 * Oxd_CameraInfo's read instead stops at the first problem with a code of its own. Values go
 * straight into the members, so a failed read can leave an object partly changed. Failures of an
 * archive call are cascaded onto its error, while failures found here start a new root error.
 */
#include "settings/Oxd_Settings.h"

#include <cmath>
#include <memory>

#include "archive/ZArchive.h"
#include "archive/ZArchiveXML.h"
#include "core/ZErrorReport.h"
#include "settings/internal/FailureFlag.h"
#include "math/FltMatrix.h"

// The number is stored with an object as its classID; Oxd_Settings stands in the files as 851.
// Names and numbers must therefore stay as they are for existing files to remain readable.
VORN_DEFINE_CLASS(OxdTargetPositionID, ZAnyObject, 850)
VORN_DEFINE_CLASS(Oxd_Settings, ZAnyObject, 851)
VORN_DEFINE_CLASS(Oxd_ResultGUISettings, ZAnyObject, 852)
VORN_DEFINE_CLASS(Oxd_CameraInfo, ZAnyObject, 13407)

namespace {

// A vector stored as matrix text. The archive's matrix read takes any shape,
// but the colours and positions are indexed as four components: a text of
// another shape fails like one that does not parse and leaves the vector.
[[nodiscard]] int ReadVector(ZArchive& archive, const char* name, Vector& vector)
{
    // Read into a local matrix first, so that the caller's vector changes only after both the
    // parse and the shape check have succeeded.
    FltMatrix read;
    if (int status = archive.ReadObject(name, &read)) return status;
    // Exactly four rows and one column, as in "[0; 0; 1; 1]". A single row of four numbers is
    // refused as well, since the components are fetched by row below.
    if (read.GetRows() != 4 || read.GetColumns() != 1) {
        return SetRootErrorFromMap(ZARCHIVEXML_READOBJECT_NOFLTMATRIX, nullptr);
    }
    vector = Vector(read(0, 0), read(1, 0), read(2, 0), read(3, 0));
    return 0;
}

bool IsPositiveSize(double size)
{
    // The test must stay in this form: rewritten as !(size <= 0.0) it would accept not a number.
    return size > 0.0;   // false for not a number too
}

}  // namespace

// ---- OxdTargetPositionID ----

OxdTargetPositionID::OxdTargetPositionID() = default;
OxdTargetPositionID::~OxdTargetPositionID() = default;

// A key that fails does not keep the later ones from being read, and a vector that fails keeps its
// earlier value. One failed key is enough to fail the record, which ends the TargetPositions list
// in Oxd_Settings::ReadObject.
int OxdTargetPositionID::ReadObject(ZArchive& archive)
{
    FailureFlag failure;
    failure.Note(archive.ReadObject("ID", &m_id));
    failure.Note(ReadVector(archive, "vecCenter", m_vecCenter));
    failure.Note(ReadVector(archive, "vecAxis", m_vecAxis));
    failure.Note(archive.ReadObject("DescriptionHorizontal", &m_descriptionHorizontal));
    failure.Note(archive.ReadObject("DescriptionVertical", &m_descriptionVertical));
    return failure.Failed() ? AddCascadedError(OXDTARGETPOSITIONID_READOBJECT, this) : 0;
}

// Both vectors are handed over as matrices, which gives them the text form that ReadVector takes
// back. The keys must match those in ReadObject.
int OxdTargetPositionID::WriteObject(ZArchive& archive)
{
    FailureFlag failure;
    failure.Note(archive.WriteObject("ID", m_id));
    failure.Note(archive.WriteObject("vecCenter", static_cast<const FltMatrix&>(m_vecCenter)));
    failure.Note(archive.WriteObject("vecAxis", static_cast<const FltMatrix&>(m_vecAxis)));
    failure.Note(archive.WriteObject("DescriptionHorizontal", m_descriptionHorizontal));
    failure.Note(archive.WriteObject("DescriptionVertical", m_descriptionVertical));
    return failure.Failed() ? AddCascadedError(OXDTARGETPOSITIONID_WRITEOBJECT, this) : 0;
}

// ---- Oxd_CameraInfo ----

Oxd_CameraInfo::Oxd_CameraInfo()
{
    // A new camera starts with the 23 positions 0 to 22; a successful read of the array replaces
    // them.
    for (int32_t i = 0; i <= 22; ++i) m_targetPositionIndeces.push_back(i);
}

Oxd_CameraInfo::~Oxd_CameraInfo() = default;

// Returns at the first problem, so the order of the steps decides which error is reported. Members
// read up to then keep their new values: with a VolumeEndYSize of 0, the X size and the zero are
// already stored when the call fails. The object should count as read only when the result is 0.
int Oxd_CameraInfo::ReadObject(ZArchive& archive)
{
    // Any other kind of archive is refused before a member has changed.
    if (dynamic_cast<ZArchiveXML*>(&archive) == nullptr) {
        return SetRootErrorFromMap(OXD_CAMERAINFO_READOBJECT_NO_ZARCHIVEXML, this);
    }
    struct Size {
        const char* key;
        double* member;
        int readFailed;
        int notPositive;
    };
    // Ties each key to its member and its two error codes, so that one loop handles all three
    // sizes. The row order is also the order of checking: if X and Z are both bad, X is reported.
    const Size sizes[] = {
        {"VolumeEndXSize", &m_volumeEndXSize, OXD_CAMERAINFO_READOBJECT_X_SIZE,
         OXD_CAMERAINFO_READOBJECT_INVALID_X_SIZE},
        {"VolumeEndYSize", &m_volumeEndYSize, OXD_CAMERAINFO_READOBJECT_Y_SIZE,
         OXD_CAMERAINFO_READOBJECT_INVALID_Y_SIZE},
        {"VolumeEndZSize", &m_volumeEndZSize, OXD_CAMERAINFO_READOBJECT_Z_SIZE,
         OXD_CAMERAINFO_READOBJECT_INVALID_Z_SIZE},
    };
    for (const Size& size : sizes) {
        // The two failures are reported differently. A failed read has already left the archive's
        // error, and ours is added to it; a value that was read but is not positive has no error
        // yet, so a root error is set.
        if (archive.ReadObject(size.key, size.member) != 0) return AddCascadedError(size.readFailed, this);
        if (!IsPositiveSize(*size.member)) return SetRootErrorFromMap(size.notPositive, this);
    }
    if (archive.ReadObject("ModelName", &m_modelName) != 0) {
        return AddCascadedError(OXD_CAMERAINFO_READOBJECT_MODEL_NAME, this);
    }
    // The key being there is not enough: a camera without a name fails the read, and WriteObject
    // refuses it as well.
    if (m_modelName.empty()) return SetRootErrorFromMap(OXD_CAMERAINFO_READOBJECT_EMPTY_MODEL_NAME, this);

    // The archive allocates the array and this pointer owns it, so every return below frees it.
    std::unique_ptr<int32_t[]> indices;
    int count = 0;
    if (archive.ReadArray("TargetPositionIndeces", indices, count) != 0) {
        return AddCascadedError(OXD_CAMERAINFO_READOBJECT_NO_TARGET_POSITIONS, this);
    }
    if (indices == nullptr || count <= 0) {
        return SetRootErrorFromMap(OXD_CAMERAINFO_READOBJECT_TARGET_POSITIONS_EMPTY, this);
    }
    // Cleared only now that the array is known to hold something; on the earlier returns the
    // previous indices stay. Negative entries are left out, so 3, -1, 7 becomes 3, 7.
    m_targetPositionIndeces.clear();
    for (int i = 0; i < count; ++i) {
        if (indices[i] >= 0) m_targetPositionIndeces.push_back(indices[i]);
    }

    // If one of the two ranges fails, the sizes, the name and the indices have already been
    // replaced.
    if (archive.ReadObject("StartRange", &m_startRange) != 0) {
        return AddCascadedError(OXD_CAMERAINFO_READOBJECT_START_RANGE, this);
    }
    if (archive.ReadObject("EndRange", &m_endRange) != 0) {
        return AddCascadedError(OXD_CAMERAINFO_READOBJECT_END_RANGE, this);
    }
    return 0;
}

// Unlike the read, this works in two stages. All conditions are checked before the first key is
// written, so a camera that breaks one leaves nothing in the archive; after that, every key is
// attempted even when an earlier one fails. The conditions mirror those of ReadObject, which would
// refuse such a camera when reading it back.
int Oxd_CameraInfo::WriteObject(ZArchive& archive)
{
    if (dynamic_cast<ZArchiveXML*>(&archive) == nullptr) {
        return SetRootErrorFromMap(OXD_CAMERAINFO_WRITEOBJECT_NO_ZARCHIVEXML, this);
    }
    if (!IsPositiveSize(m_volumeEndXSize)) return SetRootErrorFromMap(OXD_CAMERAINFO_WRITEOBJECT_INVALID_X_SIZE, this);
    if (!IsPositiveSize(m_volumeEndYSize)) return SetRootErrorFromMap(OXD_CAMERAINFO_WRITEOBJECT_INVALID_Y_SIZE, this);
    if (!IsPositiveSize(m_volumeEndZSize)) return SetRootErrorFromMap(OXD_CAMERAINFO_WRITEOBJECT_INVALID_Z_SIZE, this);
    if (m_modelName.empty()) return SetRootErrorFromMap(OXD_CAMERAINFO_WRITEOBJECT_EMPTY_MODEL_NAME, this);
    if (m_targetPositionIndeces.empty()) {
        return SetRootErrorFromMap(OXD_CAMERAINFO_WRITEOBJECT_NO_TARGET_POSITIONS, this);
    }

    FailureFlag failure;
    failure.Note(archive.WriteObject("VolumeEndXSize", m_volumeEndXSize));
    failure.Note(archive.WriteObject("VolumeEndYSize", m_volumeEndYSize));
    failure.Note(archive.WriteObject("VolumeEndZSize", m_volumeEndZSize));
    failure.Note(archive.WriteObject("ModelName", m_modelName));
    failure.Note(archive.WriteObject("StartRange", m_startRange));
    failure.Note(archive.WriteObject("EndRange", m_endRange));
    // Stored as unsigned numbers, as every file holds them.
    std::vector<uint32_t> indices(m_targetPositionIndeces.begin(), m_targetPositionIndeces.end());
    // The indices set by the constructor or by ReadObject are not negative and keep their value as
    // unsigned numbers. The list cannot be empty here, as that was refused above.
    failure.Note(archive.WriteArray("TargetPositionIndeces", indices.data(), static_cast<int>(indices.size())));
    return failure.Failed() ? AddCascadedError(OXD_CAMERAINFO_WRITEOBJECT, this) : 0;
}

// ---- Oxd_ResultGUISettings ----

Oxd_ResultGUISettings::Oxd_ResultGUISettings() = default;
Oxd_ResultGUISettings::~Oxd_ResultGUISettings() = default;

// A colour that fails keeps its value while the others are still read, so after an error the set
// can be a mixture. Oxd_Settings::ReadObject deals with that by replacing the whole set.
int Oxd_ResultGUISettings::ReadObject(ZArchive& archive)
{
    FailureFlag failure;
    failure.Note(ReadVector(archive, "DevBefore_InToleranceColor", m_devBeforeInTolerance));
    failure.Note(ReadVector(archive, "DevBefore_NotInToleranceColor", m_devBeforeNotInTolerance));
    failure.Note(ReadVector(archive, "DevAfter_InToleranceColor", m_devAfterInTolerance));
    failure.Note(ReadVector(archive, "DevAfter_NotInToleranceColor", m_devAfterNotInTolerance));
    return failure.Failed() ? AddCascadedError(OXD_GUISETTIGS_READOBJECT, this) : 0;
}

// Each colour is stored as a four-component matrix under the key its read uses; handing over the
// matrix keeps the text in the form ReadVector expects.
int Oxd_ResultGUISettings::WriteObject(ZArchive& archive)
{
    FailureFlag failure;
    failure.Note(
        archive.WriteObject("DevBefore_InToleranceColor", static_cast<const FltMatrix&>(m_devBeforeInTolerance)));
    failure.Note(
        archive.WriteObject("DevBefore_NotInToleranceColor", static_cast<const FltMatrix&>(m_devBeforeNotInTolerance)));
    failure.Note(
        archive.WriteObject("DevAfter_InToleranceColor", static_cast<const FltMatrix&>(m_devAfterInTolerance)));
    failure.Note(
        archive.WriteObject("DevAfter_NotInToleranceColor", static_cast<const FltMatrix&>(m_devAfterNotInTolerance)));
    return failure.Failed() ? AddCascadedError(OXD_GUISETTIGS_WRITEOBJECT, this) : 0;
}

// Holds the colours a newly constructed object has. Callers copy from the reference, as
// Oxd_Settings::ReadObject does, and change their own copy.
const Oxd_ResultGUISettings& Oxd_ResultGUISettings::GetDefault()
{
    // Made once, also when threads ask at the same time; destroyed at exit.
    // Const: settings read on the worker, a procedure's and the GUI thread
    // all fall back to it at once.
    static const Oxd_ResultGUISettings defaults;
    return defaults;
}

// ---- Oxd_Settings ----

Oxd_Settings::Oxd_Settings() = default;
Oxd_Settings::~Oxd_Settings() = default;

// On failure the members are not rolled back: the tolerances that were read and both record lists
// are already new, while m_calibIndices still holds its old content, being assigned only at the
// very end.
int Oxd_Settings::ReadObject(ZArchive& archive)
{
    auto* xml = dynamic_cast<ZArchiveXML*>(&archive);
    // The container reads below are called on the XML archive, so another kind is refused before
    // anything is cleared.
    if (xml == nullptr) return SetRootErrorFromMap(OXD_SETTINGS_READOBJECT_NO_ZARCHIVEXML, this);

    FailureFlag failure;
    failure.Note(xml->ReadObject("MaxMappingResidualTolerance", &m_maxMappingResidualTolerance));
    failure.Note(xml->ReadObject("MaxMappingConditionTolerance", &m_maxMappingConditionTolerance));
    failure.Note(xml->ReadObject("MinMappingModelDiameter", &m_minMappingModelDiameter));
    failure.Note(xml->ReadObject("QidentResidualTolerance", &m_qidentResidualTolerance));
    failure.Note(xml->ReadObject("AxisToleranceAngle", &m_axisToleranceAngle));
    failure.Note(xml->ReadObject("CenterToleranceX", &m_centerToleranceX));
    failure.Note(xml->ReadObject("CenterToleranceY", &m_centerToleranceY));
    failure.Note(xml->ReadObject("CenterToleranceZ", &m_centerToleranceZ));

    // The lists start empty; a record that fails to read ends its list, and
    // the records before it stay.
    m_targetPositions.clear();
    // Clearing first is what keeps a second read into the same object from appending to the first
    // one's records.
    failure.Note(xml->ReadObjectContainer("TargetPositions", m_targetPositions));
    m_cameraInfos.clear();
    failure.Note(xml->ReadObjectContainer("CameraInfo", m_cameraInfos));

    // Files of earlier releases have no colours: the defaults take their place.
    if (xml->ReadObject("GUISettings", static_cast<ZAnyObject&>(m_guiSettings)) != 0) {
        // The status is deliberately not noted, so missing colours do not fail the read. The whole
        // set is replaced: if three colours were read and the fourth failed, all four become the
        // defaults.
        m_guiSettings = Oxd_ResultGUISettings::GetDefault();
    }

    std::unique_ptr<int32_t[]> indices;
    int count = 0;
    failure.Note(xml->ReadArray("CalibIndices", indices, count));
    // Has to stand before the assignment, which relies on a successful array read. An array
    // without cells gives a count of 0 and thus an empty list, which is valid here, unlike a
    // camera's target positions.
    if (failure.Failed()) return AddCascadedError(OXD_SETTINGS_READOBJECT, this);
    m_calibIndices.assign(indices.get(), indices.get() + count);
    return 0;
}

// The tolerances go through the general archive interface; only the lists and colours need the XML
// archive. With another kind of archive the error therefore comes after the tolerances have been
// handed over.
int Oxd_Settings::WriteObject(ZArchive& archive)
{
    FailureFlag failure;
    failure.Note(archive.WriteObject("MaxMappingResidualTolerance", m_maxMappingResidualTolerance));
    failure.Note(archive.WriteObject("MaxMappingConditionTolerance", m_maxMappingConditionTolerance));
    failure.Note(archive.WriteObject("MinMappingModelDiameter", m_minMappingModelDiameter));
    failure.Note(archive.WriteObject("QidentResidualTolerance", m_qidentResidualTolerance));
    failure.Note(archive.WriteObject("AxisToleranceAngle", m_axisToleranceAngle));
    failure.Note(archive.WriteObject("CenterToleranceX", m_centerToleranceX));
    failure.Note(archive.WriteObject("CenterToleranceY", m_centerToleranceY));
    failure.Note(archive.WriteObject("CenterToleranceZ", m_centerToleranceZ));

    auto* xml = dynamic_cast<ZArchiveXML*>(&archive);
    if (xml == nullptr) return SetRootErrorFromMap(OXD_SETTINGS_WRITEOBJECT_NO_ZARCHIVEXML, this);

    // An empty list has no first element to hand over: it is stored as an
    // array without cells.
    failure.Note(xml->WriteArray("CalibIndices", m_calibIndices.empty() ? nullptr : m_calibIndices.data(),
                                 static_cast<int>(m_calibIndices.size())));
    failure.Note(xml->WriteContainer("TargetPositions", m_targetPositions));
    failure.Note(xml->WriteContainer("CameraInfo", m_cameraInfos));
    // The cast selects the overload for whole objects, as in ReadObject. It is not const because
    // an object's WriteObject is not a const method.
    failure.Note(xml->WriteObject("GUISettings", static_cast<ZAnyObject&>(m_guiSettings)));
    // One error stands for any number of failed keys, and the keys after a failed one have been
    // attempted too, so the archive may hold a partial set when this is not 0.
    return failure.Failed() ? AddCascadedError(OXD_SETTINGS_WRITEOBJECT, this) : 0;
}
