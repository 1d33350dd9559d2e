#pragma once
// A probe file: version text, display name, serial number and the probe's
// models, stored as one enciphered XML archive document ("<serial>.probe").
// Readers load it, copy the models they need (typed iteration and Assign)
// and drop it; writers load the old file, replace models, and store the
// whole document anew, so a removed model never stays behind in the file and
// a failed store leaves the old file as it was.
//
//   ZUnifiedProbeModelArchive file;
//   if (file.ReadFromFile(path) != 0) return;                 // no usable file
//   ZUnifiedProbeModelArchiveIterator<ZUnifiedAerotipModel> tips(file);
//   for (tips.m_position = file.FindFirstModel<ZUnifiedAerotipModel>();
//        tips.m_position != ZUnifiedProbeModelArchiveIterator<ZUnifiedAerotipModel>::kEnd; tips.Next()) {
//       use(*tips.Current());
//   }
//
// The archive owns its models; one thread at a time.

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "core/ZAnyObject.h"
#include "settings/ZUnifiedProbeModel.h"

class ZUnifiedProbeModelArchive : public ZAnyObject {
    VORN_DECLARE_CLASS(ZUnifiedProbeModelArchive)
public:
    using ModelList = std::vector<std::unique_ptr<ZUnifiedProbeModel>>;
    static constexpr int kNoModel = INT_MAX;

    ZUnifiedProbeModelArchive() = default;
    ZUnifiedProbeModelArchive(const ZUnifiedProbeModelArchive& other);
    ZUnifiedProbeModelArchive& operator=(const ZUnifiedProbeModelArchive& other);
    ~ZUnifiedProbeModelArchive() override;

    // The texts, then a copy of every model of the other archive.
    void Copy(const ZUnifiedProbeModelArchive& other);

    const std::string& GetVersion() const { return m_version; }
    const std::string& GetProbeName() const { return m_probeName; }
    const std::string& GetProbeSerialNumber() const { return m_probeSerialNumber; }
    const ModelList& GetProbeModels() const { return m_models; }
    void SetVersion(const std::string& version) { m_version = version; }
    void SetProbeName(const std::string& name) { m_probeName = name; }
    void SetProbeSerialNumber(const std::string& serialNumber) { m_probeSerialNumber = serialNumber; }
    // Replaces the models by copies of the given ones (which stay the caller's).
    void SetProbeModels(const ModelList& models);

    int GetNumberOfProbeModels() const { return static_cast<int>(m_models.size()); }
    // The model at the index, or null for an index outside the list.
    ZUnifiedProbeModel* GetProbeModel(int index) const;
    // Appends a copy of the model (a new object of its class, assigned).
    void AddProbeModel(const ZUnifiedProbeModel& model);
    // Removes the model at the index; an index outside the list does nothing.
    void RemoveProbeModel(int index);
    void DeleteAllProbeModels() { m_models.clear(); }

    // 0 or an error code (1250602/1250604; 1250603/1250605).
    [[nodiscard]] int ReadFromFile(const std::string& path);
    [[nodiscard]] int WriteToFile(const std::string& path);

    // Only the XML archive carries a probe file (1250606 / 1250607 otherwise).
    [[nodiscard]] int ReadObject(ZArchive& archive) override;
    [[nodiscard]] int WriteObject(ZArchive& archive) override;

    // The index of the first model of kind T, or kNoModel.
    template <class T>
    int FindFirstModel() const
    {
        for (size_t i = 0; i < m_models.size(); ++i) {
            if (dynamic_cast<const T*>(m_models[i].get()) != nullptr) return static_cast<int>(i);
        }
        return kNoModel;
    }

private:
    std::string m_version;
    std::string m_probeName;
    std::string m_probeSerialNumber;
    ModelList m_models;
};

// Walks the models of kind T of an archive that outlives it. The position is
// read and set directly: kEnd after the last model, kBegin before the first.
template <class T>
class ZUnifiedProbeModelArchiveIterator {
public:
    static constexpr int kEnd = INT_MAX;
    static constexpr int kBegin = INT_MIN;

    explicit ZUnifiedProbeModelArchiveIterator(const ZUnifiedProbeModelArchive& archive) : m_archive(&archive) {}
    virtual ~ZUnifiedProbeModelArchiveIterator() = default;

    void Next()
    {
        if (m_position == kEnd) return;
        const int start = m_position < 0 ? 0 : m_position + 1;
        m_position = kEnd;
        for (int i = start; i < m_archive->GetNumberOfProbeModels(); ++i) {
            if (dynamic_cast<T*>(m_archive->GetProbeModel(i)) != nullptr) {
                m_position = i;
                return;
            }
        }
    }

    void Previous()
    {
        const int count = m_archive->GetNumberOfProbeModels();
        const int start = m_position >= count ? count - 1 : m_position - 1;
        m_position = kBegin;
        for (int i = start; i >= 0; --i) {
            if (dynamic_cast<T*>(m_archive->GetProbeModel(i)) != nullptr) {
                m_position = i;
                return;
            }
        }
    }

    // The model at the position, or null when there is none of kind T.
    T* Current() const
    {
        if (m_position < 0) return nullptr;
        return dynamic_cast<T*>(m_archive->GetProbeModel(m_position));
    }

    int m_position = -1;

private:
    const ZUnifiedProbeModelArchive* m_archive;
};

enum : int {
    ZUNIFIEDPROBEMODELARCHIVE_READOBJECT_FAILED = 1250600,
    ZUNIFIEDPROBEMODELARCHIVE_WRITEOBJECT_FAILED = 1250601,
    ZUNIFIEDPROBEMODELARCHIVE_READFROMFILE_NOFILESPECIFIED = 1250602,
    ZUNIFIEDPROBEMODELARCHIVE_WRITETOFILE_NOFILESPECIFIED = 1250603,
    ZUNIFIEDPROBEMODELARCHIVE_READFROMFILE = 1250604,
    ZUNIFIEDPROBEMODELARCHIVE_WRITETOFILE = 1250605,
    ZUNIFIEDPROBEMODELARCHIVE_READOBJECT_INVALID_ARCHIVE_TYPE = 1250606,
    ZUNIFIEDPROBEMODELARCHIVE_WRITEOBJECT_INVALID_ARCHIVE_TYPE = 1250607,
};
