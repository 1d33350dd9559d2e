#include "settings/ZUnifiedProbeModelArchive.h"

#include <filesystem>
#include <system_error>

#include "archive/ZArchiveXML.h"
#include "core/ZErrorReport.h"

VORN_DEFINE_CLASS(ZUnifiedProbeModelArchive, ZAnyObject, 12506)

namespace {

// A new object of the model's class holding the model's state; null when the
// class is not registered as a model.
std::unique_ptr<ZUnifiedProbeModel> CopyOf(const ZUnifiedProbeModel& model)
{
    std::unique_ptr<ZAnyObject> created = ZAnyObject::CreateObject(model.GetClassID());
    auto* copy = dynamic_cast<ZUnifiedProbeModel*>(created.get());
    if (copy == nullptr) return nullptr;
    created.release();
    std::unique_ptr<ZUnifiedProbeModel> owned(copy);
    owned->Assign(model);
    return owned;
}

}  // namespace

ZUnifiedProbeModelArchive::ZUnifiedProbeModelArchive(const ZUnifiedProbeModelArchive& other) : ZAnyObject(other)
{
    Copy(other);
}

ZUnifiedProbeModelArchive& ZUnifiedProbeModelArchive::operator=(const ZUnifiedProbeModelArchive& other)
{
    Copy(other);
    return *this;
}

ZUnifiedProbeModelArchive::~ZUnifiedProbeModelArchive() = default;

void ZUnifiedProbeModelArchive::Copy(const ZUnifiedProbeModelArchive& other)
{
    if (&other == this) return;
    m_version = other.m_version;
    m_probeName = other.m_probeName;
    m_probeSerialNumber = other.m_probeSerialNumber;
    SetProbeModels(other.m_models);
}

void ZUnifiedProbeModelArchive::SetProbeModels(const ModelList& models)
{
    if (&models == &m_models) return;
    m_models.clear();
    for (const auto& model : models) {
        if (model) AddProbeModel(*model);
    }
}

ZUnifiedProbeModel* ZUnifiedProbeModelArchive::GetProbeModel(int index) const
{
    if (static_cast<unsigned>(index) >= m_models.size()) return nullptr;
    return m_models[static_cast<size_t>(index)].get();
}

void ZUnifiedProbeModelArchive::AddProbeModel(const ZUnifiedProbeModel& model)
{
    // Every model class is registered; a copy that cannot be made is not appended.
    if (auto copy = CopyOf(model)) m_models.push_back(std::move(copy));
}

void ZUnifiedProbeModelArchive::RemoveProbeModel(int index)
{
    if (static_cast<unsigned>(index) >= m_models.size()) return;
    m_models.erase(m_models.begin() + index);
}

int ZUnifiedProbeModelArchive::ReadFromFile(const std::string& path)
{
    if (path.empty()) return SetRootErrorFromMap(ZUNIFIEDPROBEMODELARCHIVE_READFROMFILE_NOFILESPECIFIED, this);
    DeleteAllProbeModels();
    ZArchiveXML archive(path, 0, true, {});
    if (archive.Open(true) != 0) return AddCascadedError(ZUNIFIEDPROBEMODELARCHIVE_READFROMFILE, this);
    if (archive.ReadObject("ProbeArchive", static_cast<ZAnyObject&>(*this)) != 0) {
        return AddCascadedError(ZUNIFIEDPROBEMODELARCHIVE_READFROMFILE, this);
    }
    if (archive.Close() != 0) return AddCascadedError(ZUNIFIEDPROBEMODELARCHIVE_READFROMFILE, this);
    return 0;
}

int ZUnifiedProbeModelArchive::WriteToFile(const std::string& path)
{
    if (path.empty()) return SetRootErrorFromMap(ZUNIFIEDPROBEMODELARCHIVE_WRITETOFILE_NOFILESPECIFIED, this);
    // Whatever stands at the path must read as a probe file before it is replaced: a
    // damaged file, one enciphered with another key or anything that is no regular file
    // stays as it was, for the user to recover.
    std::error_code ignored;
    if (std::filesystem::symlink_status(path, ignored).type() != std::filesystem::file_type::not_found) {
        ZArchiveXML existing(path, 0, true, {});
        if (existing.Open(true) != 0) return AddCascadedError(ZUNIFIEDPROBEMODELARCHIVE_WRITETOFILE, this);
    }
    // The whole file is this archive: start from an empty document, so nothing of the old
    // file (a model removed since) survives; Close renames a temporary file over the old one.
    ZArchiveXML archive(path, 0, true, {});
    if (archive.OpenNew() != 0) return AddCascadedError(ZUNIFIEDPROBEMODELARCHIVE_WRITETOFILE, this);
    if (archive.WriteObject("ProbeArchive", static_cast<ZAnyObject&>(*this)) != 0) {
        return AddCascadedError(ZUNIFIEDPROBEMODELARCHIVE_WRITETOFILE, this);
    }
    if (archive.Close() != 0) return AddCascadedError(ZUNIFIEDPROBEMODELARCHIVE_WRITETOFILE, this);
    return 0;
}

int ZUnifiedProbeModelArchive::ReadObject(ZArchive& archive)
{
    auto* xml = dynamic_cast<ZArchiveXML*>(&archive);
    if (xml == nullptr) return SetRootErrorFromMap(ZUNIFIEDPROBEMODELARCHIVE_READOBJECT_INVALID_ARCHIVE_TYPE, this);
    bool failed = xml->ReadObject("Version", &m_version) != 0;
    failed = (xml->ReadObject("ProbeName", &m_probeName) != 0) || failed;
    failed = (xml->ReadObject("ProbeSerialNumber", &m_probeSerialNumber) != 0) || failed;
    // Each entry's classID names the model class; one that is no model fails the list.
    m_models.clear();
    failed = (xml->ReadObjectContainer("ProbeModels", m_models) != 0) || failed;
    return failed ? SetRootErrorFromMap(ZUNIFIEDPROBEMODELARCHIVE_READOBJECT_FAILED, this) : 0;
}

int ZUnifiedProbeModelArchive::WriteObject(ZArchive& archive)
{
    auto* xml = dynamic_cast<ZArchiveXML*>(&archive);
    if (xml == nullptr) return SetRootErrorFromMap(ZUNIFIEDPROBEMODELARCHIVE_WRITEOBJECT_INVALID_ARCHIVE_TYPE, this);
    bool failed = xml->WriteObject("Version", m_version) != 0;
    failed = (xml->WriteObject("ProbeName", m_probeName) != 0) || failed;
    failed = (xml->WriteObject("ProbeSerialNumber", m_probeSerialNumber) != 0) || failed;
    failed = (xml->WriteContainer("ProbeModels", m_models) != 0) || failed;
    return failed ? SetRootErrorFromMap(ZUNIFIEDPROBEMODELARCHIVE_WRITEOBJECT_FAILED, this) : 0;
}
