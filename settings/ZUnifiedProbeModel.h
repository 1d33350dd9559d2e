#pragma once
// Probe models: what the system knows of one calibrated object that the
// cameras track by its LEDs. Every model holds the LED positions (one
// homogeneous vector per column) and a calibration record; each kind adds
// its own members. Models live in probe files and in the probe selection of
// the settings, which copy them with Assign into objects of the same class.
//
// Matrices are stored as matrix text with six significant digits, as every
// stored probe file holds them. Models carry no access levels.
//
// Reading and writing attempt every key of a class's own part; a failing
// common part (record and markers) ends a subclass's read or write at once
// with its base code. Values are plain members: one thread at a time.

#include <string>
#include <vector>

#include "core/ZAnyObject.h"
#include "math/FltMatrix.h"
#include "math/VectorArray.h"

// By what and when a model was calibrated.
class ZCalibrationRecord : public ZAnyObject {
    VORN_DECLARE_CLASS(ZCalibrationRecord)
public:
    ZCalibrationRecord() = default;
    ZCalibrationRecord(const ZCalibrationRecord& other) = default;
    ZCalibrationRecord& operator=(const ZCalibrationRecord& other) = default;
    ~ZCalibrationRecord() override = default;

    const std::string& GetAgent() const { return m_agent; }
    const std::string& GetDate() const { return m_date; }
    const std::string& GetTime() const { return m_time; }
    void SetAgent(const std::string& agent) { m_agent = agent; }
    void SetDate(const std::string& date) { m_date = date; }
    void SetTime(const std::string& time) { m_time = time; }

    // Copies the three texts of another record; any other object is ignored.
    void Assign(const ZAnyObject& source) override;
    [[nodiscard]] int ReadObject(ZArchive& archive) override;
    [[nodiscard]] int WriteObject(ZArchive& archive) override;

private:
    std::string m_agent;
    std::string m_date;   // "%Y-%m-%d" from the calibration program
    std::string m_time;   // "%H:%M:%S"
};

// The part every model shares.
class ZUnifiedProbeModel : public ZAnyObject {
    VORN_DECLARE_CLASS(ZUnifiedProbeModel)
public:
    ZUnifiedProbeModel() = default;
    ZUnifiedProbeModel(const ZUnifiedProbeModel& other) = default;
    ZUnifiedProbeModel& operator=(const ZUnifiedProbeModel& other) = default;
    ~ZUnifiedProbeModel() override = default;

    virtual ZCalibrationRecord& GetCalibrationRecord() { return m_calibrationRecord; }
    virtual VectorArray& GetMarkers() { return m_markers; }
    // A whole copy of the record (object base included).
    virtual void SetCalibrationRecord(const ZCalibrationRecord& record) { m_calibrationRecord = record; }
    virtual void SetMarkers(const VectorArray& markers) { m_markers = markers; }
    const ZCalibrationRecord& GetCalibrationRecord() const { return m_calibrationRecord; }
    const VectorArray& GetMarkers() const { return m_markers; }

    // Copies record and markers of any model; an object that is no model is ignored.
    void Assign(const ZAnyObject& source) override;
    // The common part alone: 0 or the root error 1250100 / 1250101.
    [[nodiscard]] int ReadObject(ZArchive& archive) override;
    [[nodiscard]] int WriteObject(ZArchive& archive) override;

private:
    VectorArray m_markers;
    ZCalibrationRecord m_calibrationRecord;
};

// One tip of an Aerotip probe.
class ZUnifiedAerotipModel : public ZUnifiedProbeModel {
    VORN_DECLARE_CLASS(ZUnifiedAerotipModel)
public:
    ZUnifiedAerotipModel() = default;
    ~ZUnifiedAerotipModel() override = default;

    virtual int GetTipNumber() const { return m_tipNumber; }
    virtual double GetTipRadius() const { return m_tipRadius; }
    virtual void SetTipNumber(int tipNumber) { m_tipNumber = tipNumber; }
    virtual void SetTipRadius(double tipRadius) { m_tipRadius = tipRadius; }

    // The common part always; tip number and radius only from an Aerotip model.
    void Assign(const ZAnyObject& source) override;
    [[nodiscard]] int ReadObject(ZArchive& archive) override;
    [[nodiscard]] int WriteObject(ZArchive& archive) override;

private:
    int32_t m_tipNumber = 12;
    double m_tipRadius = -1.0;
};

// A Veliq laser-scanner probe.
class ZUnifiedVeliqProbeModel : public ZUnifiedProbeModel {
    VORN_DECLARE_CLASS(ZUnifiedVeliqProbeModel)
public:
    ZUnifiedVeliqProbeModel() = default;
    ~ZUnifiedVeliqProbeModel() override = default;

    virtual int GetAlgorithm() const { return m_algorithm; }
    virtual VectorArray& GetNormals() { return m_normals; }
    virtual FltMatrix& GetParameters() { return m_parameters; }
    virtual void SetAlgorithm(int algorithm) { m_algorithm = algorithm; }
    virtual void SetNormals(const VectorArray& normals) { m_normals = normals; }
    virtual void SetParameters(const FltMatrix& parameters) { m_parameters = parameters; }

    void Assign(const ZAnyObject& source) override;
    // A missing Algorithm leaves the algorithm number 0.
    [[nodiscard]] int ReadObject(ZArchive& archive) override;
    [[nodiscard]] int WriteObject(ZArchive& archive) override;

private:
    int32_t m_algorithm = 0;
    VectorArray m_normals;
    FltMatrix m_parameters;
};

// A walk-around reference object: LED positions and record only.
class ZUnifiedPerivoProbeModel : public ZUnifiedProbeModel {
    VORN_DECLARE_CLASS(ZUnifiedPerivoProbeModel)
public:
    ZUnifiedPerivoProbeModel() = default;
    ~ZUnifiedPerivoProbeModel() override = default;

    [[nodiscard]] int ReadObject(ZArchive& archive) override;
    [[nodiscard]] int WriteObject(ZArchive& archive) override;
};

// A user-defined probe.
class ZUnifiedUserProbeModel : public ZUnifiedProbeModel {
    VORN_DECLARE_CLASS(ZUnifiedUserProbeModel)
public:
    ZUnifiedUserProbeModel() = default;
    ~ZUnifiedUserProbeModel() override = default;

    virtual double GetTipRadius() const { return m_tipRadius; }
    virtual void SetTipRadius(double tipRadius) { m_tipRadius = tipRadius; }

    void Assign(const ZAnyObject& source) override;
    [[nodiscard]] int ReadObject(ZArchive& archive) override;
    [[nodiscard]] int WriteObject(ZArchive& archive) override;

private:
    double m_tipRadius = 0.0;
};

// An automatic reference bar. A valid bar has 6 LEDs: 6 marker columns,
// 6 normals, 3 lengths and 6 exposure indices; a read of another shape
// keeps what it read and reports 1250704.
class ZUnifiedEzqModel : public ZUnifiedProbeModel {
    VORN_DECLARE_CLASS(ZUnifiedEzqModel)
public:
    ZUnifiedEzqModel() = default;
    ~ZUnifiedEzqModel() override = default;

    virtual VectorArray& GetNormals() { return m_normals; }
    virtual void SetNormals(const VectorArray& normals) { m_normals = normals; }
    virtual VectorArray& GetLengths() { return m_lengths; }
    // The first component of every column of the lengths, in column order.
    virtual std::vector<double> GetLengthValues() const;
    virtual void SetLengths(const VectorArray& lengths) { m_lengths = lengths; }
    virtual VectorArray& GetExposureIndex() { return m_exposureIndex; }
    // The first component of every column, truncated toward zero.
    virtual std::vector<int> GetExposureIndices() const;
    virtual void SetExposureIndex(const VectorArray& exposureIndex) { m_exposureIndex = exposureIndex; }

    void Assign(const ZAnyObject& source) override;
    [[nodiscard]] int ReadObject(ZArchive& archive) override;
    [[nodiscard]] int WriteObject(ZArchive& archive) override;

private:
    VectorArray m_normals;
    VectorArray m_lengths;
    VectorArray m_exposureIndex;
};

enum : int {
    ZCALIBRATIONRECORD_READOBJECT_FAILED = 1250000,
    ZCALIBRATIONRECORED_WRITEOBJECT_FAILED = 1250001,
    ZUNIFIEDPROBEMODEL_READOBJECT_FAILED = 1250100,
    ZUNIFIEDPROBEMODEL_WRITEOBJECT_FAILED = 1250101,
    ZUNIFIEDAEROTIPMODEL_READOBJECT = 1250200,
    ZUNIFIEDAEROTIPMODEL_READOBJECT_FAILED = 1250201,
    ZUNIFIEDAEROTIPMODEL_WRITEOBJECT = 1250202,
    ZUNIFIEDAEROTIPMODEL_WRITEOBJECT_FAILED = 1250203,
    ZUNIFIEDVELIQPROBEMODEL_READOBJECT = 1250300,
    ZUNIFIEDVELIQPROBEMODEL_READOBJECT_FAILED = 1250301,
    ZUNIFIEDVELIQPROBEMODEL_WRITEOBJECT = 1250302,
    ZUNIFIEDVELIQPROBEMODEL_WRITEOBJECT_FAILED = 1250303,
    ZUNIFIEDPERIVOPROBEMODEL_READOBJECT = 1250400,
    ZUNIFIEDPERIVOPROBEMODEL_WRITEOBJECT = 1250401,
    ZUNIFIEDUSERPROBEMODEL_READOBJECT = 1250500,
    ZUNIFIEDUSERPROBEMODEL_READOBJECT_FAILED = 1250501,
    ZUNIFIEDUSERPROBEMODEL_WRITEOBJECT = 1250502,
    ZUNIFIEDUSERPROBEMODEL_WRITEOBJECT_FAILED = 1250503,
    ZUNIFIEDEZQMODEL_READOBJECT = 1250700,
    ZUNIFIEDEZQMODEL_READOBJECT_FAILED = 1250701,
    ZUNIFIEDEZQMODEL_WRITEOBJECT = 1250702,
    ZUNIFIEDEZQMODEL_WRITEOBJECT_FAILED = 1250703,
    ZUNIFIEDEZQMODEL_READOBJECT_CORRUPTED = 1250704,
};
