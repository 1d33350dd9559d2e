/*
 * Copies, loads and stores the calibrated probe models member by member. A subclass runs the
 * ZUnifiedProbeModel version of Assign, ReadObject or WriteObject first, for the record and
 * markers, and then handles its own members. Keys pass through the ZArchive by name, so the text
 * of a key must be the same in ReadObject and in its WriteObject. A result of 0 means success; a
 * failing key of a class's own part sets a root error, while a failing common part adds a cascaded
 * error of the subclass. The reference bar also checks its shape after reading.
 */
#include "settings/ZUnifiedProbeModel.h"

#include "archive/ZArchive.h"
#include "core/ZErrorReport.h"

// The number is the class ID, from which a model's class is created again when it is copied or
// read from a probe file, so it must stay unique and unchanged. 12506 belongs to
// ZUnifiedProbeModelArchive. The error codes follow the same numbers: class 12503 uses 1250300 to
// 1250303.
VORN_DEFINE_CLASS(ZCalibrationRecord, ZAnyObject, 12500)
VORN_DEFINE_CLASS(ZUnifiedProbeModel, ZAnyObject, 12501)
VORN_DEFINE_CLASS(ZUnifiedAerotipModel, ZUnifiedProbeModel, 12502)
VORN_DEFINE_CLASS(ZUnifiedVeliqProbeModel, ZUnifiedProbeModel, 12503)
VORN_DEFINE_CLASS(ZUnifiedPerivoProbeModel, ZUnifiedProbeModel, 12504)
VORN_DEFINE_CLASS(ZUnifiedUserProbeModel, ZUnifiedProbeModel, 12505)
VORN_DEFINE_CLASS(ZUnifiedEzqModel, ZUnifiedProbeModel, 12507)

namespace {

// Matrices go through the archive's matrix text (six significant digits).
[[nodiscard]] int ReadMatrix(ZArchive& archive, const char* name, FltMatrix& matrix)
{
    // Taking FltMatrix& lets the VectorArray members and the plain FltMatrix of parameters share
    // one storage path.
    return archive.ReadObject(name, &matrix);
}

[[nodiscard]] int WriteMatrix(ZArchive& archive, const char* name, const FltMatrix& matrix)
{
    // With six digits a value need not come back exactly: 1234.5678 is stored as 1234.57.
    return archive.WriteObject(name, matrix);
}

}  // namespace

// ---- Calibration record ----

void ZCalibrationRecord::Assign(const ZAnyObject& source)
{
    const auto* other = dynamic_cast<const ZCalibrationRecord*>(&source);
    // The cast gives null for an object of another class, and the record then stays as it was.
    if (other == nullptr || other == this) return;
    m_agent = other->m_agent;
    m_date = other->m_date;
    m_time = other->m_time;
}

int ZCalibrationRecord::ReadObject(ZArchive& archive)
{
    bool failed = archive.ReadObject("Agent", &m_agent) != 0;
    // The archive call stands left of || so that it runs even after an earlier failure. With
    // failed first, short-circuiting would skip the remaining keys. Nothing is rolled back, so
    // keys that were read keep their new values when the method reports an error.
    failed = (archive.ReadObject("Date", &m_date) != 0) || failed;
    failed = (archive.ReadObject("Time", &m_time) != 0) || failed;
    return failed ? SetRootErrorFromMap(ZCALIBRATIONRECORD_READOBJECT_FAILED, this) : 0;
}

int ZCalibrationRecord::WriteObject(ZArchive& archive)
{
    bool failed = archive.WriteObject("Agent", m_agent) != 0;
    failed = (archive.WriteObject("Date", m_date) != 0) || failed;
    failed = (archive.WriteObject("Time", m_time) != 0) || failed;
    return failed ? SetRootErrorFromMap(ZCALIBRATIONRECORED_WRITEOBJECT_FAILED, this) : 0;
}

// ---- Common part ----

void ZUnifiedProbeModel::Assign(const ZAnyObject& source)
{
    const auto* other = dynamic_cast<const ZUnifiedProbeModel*>(&source);
    if (other == nullptr || other == this) return;
    // Goes through the record's Assign, which takes just the three texts, whereas
    // SetCalibrationRecord copies the whole object.
    m_calibrationRecord.Assign(other->m_calibrationRecord);
    m_markers = other->m_markers;
}

int ZUnifiedProbeModel::ReadObject(ZArchive& archive)
{
    bool failed = archive.ReadObject("CalibrationRecord", m_calibrationRecord) != 0;
    failed = (ReadMatrix(archive, "Markers", m_markers) != 0) || failed;
    return failed ? SetRootErrorFromMap(ZUNIFIEDPROBEMODEL_READOBJECT_FAILED, this) : 0;
}

int ZUnifiedProbeModel::WriteObject(ZArchive& archive)
{
    bool failed = archive.WriteObject("CalibrationRecord", m_calibrationRecord) != 0;
    failed = (WriteMatrix(archive, "Markers", m_markers) != 0) || failed;
    return failed ? SetRootErrorFromMap(ZUNIFIEDPROBEMODEL_WRITEOBJECT_FAILED, this) : 0;
}

// ---- Aerotip ----

void ZUnifiedAerotipModel::Assign(const ZAnyObject& source)
{
    // Runs before the class check, so a model of another kind still hands over its record and
    // markers: assigning a Veliq model here changes those and leaves tip number and radius alone.
    ZUnifiedProbeModel::Assign(source);
    const auto* other = dynamic_cast<const ZUnifiedAerotipModel*>(&source);
    if (other == nullptr || other == this) return;
    m_tipNumber = other->m_tipNumber;
    m_tipRadius = other->m_tipRadius;
}

int ZUnifiedAerotipModel::ReadObject(ZArchive& archive)
{
    // The base has already set root error 1250100, and 1250200 is added on top of it. Returning
    // here leaves tip number and radius untouched, 12 and -1.0 in a new object.
    if (ZUnifiedProbeModel::ReadObject(archive) != 0) return AddCascadedError(ZUNIFIEDAEROTIPMODEL_READOBJECT, this);
    bool failed = archive.ReadObject("TipNumber", &m_tipNumber) != 0;
    failed = (archive.ReadObject("TipRadius", &m_tipRadius) != 0) || failed;
    return failed ? SetRootErrorFromMap(ZUNIFIEDAEROTIPMODEL_READOBJECT_FAILED, this) : 0;
}

int ZUnifiedAerotipModel::WriteObject(ZArchive& archive)
{
    if (ZUnifiedProbeModel::WriteObject(archive) != 0) return AddCascadedError(ZUNIFIEDAEROTIPMODEL_WRITEOBJECT, this);
    bool failed = archive.WriteObject("TipNumber", m_tipNumber) != 0;
    failed = (archive.WriteObject("TipRadius", m_tipRadius) != 0) || failed;
    return failed ? SetRootErrorFromMap(ZUNIFIEDAEROTIPMODEL_WRITEOBJECT_FAILED, this) : 0;
}

// ---- Veliq ----

void ZUnifiedVeliqProbeModel::Assign(const ZAnyObject& source)
{
    ZUnifiedProbeModel::Assign(source);
    const auto* other = dynamic_cast<const ZUnifiedVeliqProbeModel*>(&source);
    if (other == nullptr || other == this) return;
    m_algorithm = other->m_algorithm;
    m_normals = other->m_normals;
    m_parameters = other->m_parameters;
}

int ZUnifiedVeliqProbeModel::ReadObject(ZArchive& archive)
{
    if (ZUnifiedProbeModel::ReadObject(archive) != 0) {
        return AddCascadedError(ZUNIFIEDVELIQPROBEMODEL_READOBJECT, this);
    }
    // Reset first, so that an object being read a second time cannot keep the algorithm of its
    // earlier content.
    m_algorithm = 0;
    bool failed = archive.ReadObject("Algorithm", &m_algorithm) != 0;
    failed = (ReadMatrix(archive, "Normals", m_normals) != 0) || failed;
    failed = (ReadMatrix(archive, "Parameters", m_parameters) != 0) || failed;
    return failed ? SetRootErrorFromMap(ZUNIFIEDVELIQPROBEMODEL_READOBJECT_FAILED, this) : 0;
}

int ZUnifiedVeliqProbeModel::WriteObject(ZArchive& archive)
{
    if (ZUnifiedProbeModel::WriteObject(archive) != 0) {
        return AddCascadedError(ZUNIFIEDVELIQPROBEMODEL_WRITEOBJECT, this);
    }
    bool failed = archive.WriteObject("Algorithm", m_algorithm) != 0;
    failed = (WriteMatrix(archive, "Normals", m_normals) != 0) || failed;
    failed = (WriteMatrix(archive, "Parameters", m_parameters) != 0) || failed;
    return failed ? SetRootErrorFromMap(ZUNIFIEDVELIQPROBEMODEL_WRITEOBJECT_FAILED, this) : 0;
}

// ---- Perivo ----

int ZUnifiedPerivoProbeModel::ReadObject(ZArchive& archive)
{
    // This class has no keys of its own, so the cascaded code is the only one it needs. It also
    // has no Assign, because the inherited one already copies everything it holds.
    if (ZUnifiedProbeModel::ReadObject(archive) != 0) {
        return AddCascadedError(ZUNIFIEDPERIVOPROBEMODEL_READOBJECT, this);
    }
    return 0;
}

int ZUnifiedPerivoProbeModel::WriteObject(ZArchive& archive)
{
    if (ZUnifiedProbeModel::WriteObject(archive) != 0) {
        return AddCascadedError(ZUNIFIEDPERIVOPROBEMODEL_WRITEOBJECT, this);
    }
    return 0;
}

// ---- User-defined probe ----

void ZUnifiedUserProbeModel::Assign(const ZAnyObject& source)
{
    ZUnifiedProbeModel::Assign(source);
    const auto* other = dynamic_cast<const ZUnifiedUserProbeModel*>(&source);
    if (other == nullptr || other == this) return;
    m_tipRadius = other->m_tipRadius;
}

int ZUnifiedUserProbeModel::ReadObject(ZArchive& archive)
{
    if (ZUnifiedProbeModel::ReadObject(archive) != 0) {
        return AddCascadedError(ZUNIFIEDUSERPROBEMODEL_READOBJECT, this);
    }
    // A single key needs no accumulated flag. In a new object the radius is 0.0 until this read
    // sets it.
    const bool failed = archive.ReadObject("TipRadius", &m_tipRadius) != 0;
    return failed ? SetRootErrorFromMap(ZUNIFIEDUSERPROBEMODEL_READOBJECT_FAILED, this) : 0;
}

int ZUnifiedUserProbeModel::WriteObject(ZArchive& archive)
{
    if (ZUnifiedProbeModel::WriteObject(archive) != 0) {
        return AddCascadedError(ZUNIFIEDUSERPROBEMODEL_WRITEOBJECT, this);
    }
    const bool failed = archive.WriteObject("TipRadius", m_tipRadius) != 0;
    return failed ? SetRootErrorFromMap(ZUNIFIEDUSERPROBEMODEL_WRITEOBJECT_FAILED, this) : 0;
}

// ---- Reference bar ----

std::vector<double> ZUnifiedEzqModel::GetLengthValues() const
{
    std::vector<double> values;
    // Row 0 exists only if the matrix has rows; without this test an empty matrix with columns
    // would be indexed outside its data.
    if (m_lengths.GetRows() == 0) return values;
    for (int column = 0; column < m_lengths.GetColumns(); ++column) values.push_back(m_lengths(0, column));
    return values;
}

std::vector<int> ZUnifiedEzqModel::GetExposureIndices() const
{
    std::vector<int> indices;
    if (m_exposureIndex.GetRows() == 0) return indices;
    for (int column = 0; column < m_exposureIndex.GetColumns(); ++column) {
        // The matrix holds floating-point numbers, so the cast drops any fraction: 2.9 becomes 2.
        indices.push_back(static_cast<int>(m_exposureIndex(0, column)));
    }
    return indices;
}

void ZUnifiedEzqModel::Assign(const ZAnyObject& source)
{
    ZUnifiedProbeModel::Assign(source);
    const auto* other = dynamic_cast<const ZUnifiedEzqModel*>(&source);
    if (other == nullptr || other == this) return;
    m_normals = other->m_normals;
    m_lengths = other->m_lengths;
    m_exposureIndex = other->m_exposureIndex;
}

int ZUnifiedEzqModel::ReadObject(ZArchive& archive)
{
    if (ZUnifiedProbeModel::ReadObject(archive) != 0) return AddCascadedError(ZUNIFIEDEZQMODEL_READOBJECT, this);
    bool failed = ReadMatrix(archive, "Normals", m_normals) != 0;
    failed = (ReadMatrix(archive, "Lengths", m_lengths) != 0) || failed;
    failed = (ReadMatrix(archive, "ExposureIndex", m_exposureIndex) != 0) || failed;
    // Leaves before the shape test, so 1250701 means that a key failed and 1250704 that all keys
    // were read but the column counts do not fit.
    if (failed) return SetRootErrorFromMap(ZUNIFIEDEZQMODEL_READOBJECT_FAILED, this);
    // Only columns are counted, one per LED or length; a bar with 6 markers, 6 normals and 6
    // indices but 2 lengths is reported as corrupted. The markers come from the common part, hence
    // the getter.
    const bool shaped = m_normals.GetColumns() == 6 && m_lengths.GetColumns() == 3 &&
                        m_exposureIndex.GetColumns() == 6 && GetMarkers().GetColumns() == 6;
    return shaped ? 0 : SetRootErrorFromMap(ZUNIFIEDEZQMODEL_READOBJECT_CORRUPTED, this);
}

int ZUnifiedEzqModel::WriteObject(ZArchive& archive)
{
    if (ZUnifiedProbeModel::WriteObject(archive) != 0) return AddCascadedError(ZUNIFIEDEZQMODEL_WRITEOBJECT, this);
    // The shape is not tested on writing. Callers must set 6 normals, 3 lengths, 6 exposure
    // indices and 6 markers beforehand, or a later read of the stored bar reports 1250704.
    bool failed = WriteMatrix(archive, "Normals", m_normals) != 0;
    failed = (WriteMatrix(archive, "Lengths", m_lengths) != 0) || failed;
    failed = (WriteMatrix(archive, "ExposureIndex", m_exposureIndex) != 0) || failed;
    return failed ? SetRootErrorFromMap(ZUNIFIEDEZQMODEL_WRITEOBJECT_FAILED, this) : 0;
}
