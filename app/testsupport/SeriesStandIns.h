#pragma once
// Stand-ins registered under the class ids and names of the cycle settings
// (83) and camera settings (85), which live in a library this one does not
// link: one int value each, enough to follow entries through reads, writes
// and copies.

#include <cstdint>
#include <memory>

#include "core/ZAnyObject.h"

namespace app_test {

class StandInSettings : public ZAnyObject {
public:
    explicit StandInSettings(const ZClassInfo& info) : m_info(info) {}
    short GetClassID() const override { return m_info.m_classId; }
    const char* GetClassName() const override { return m_info.m_className; }
    using ZAnyObject::CreateObject;
    std::unique_ptr<ZAnyObject> CreateObject() const override { return m_info.m_create(); }
    void Assign(const ZAnyObject& source) override;
    [[nodiscard]] int ReadObject(ZArchive& archive) override;
    [[nodiscard]] int WriteObject(ZArchive& archive) override;

    int32_t m_value = 0;

private:
    const ZClassInfo& m_info;
};

const ZClassInfo& CycleStandInInfo();
const ZClassInfo& CameraStandInInfo();
std::unique_ptr<StandInSettings> MakeCycleStandIn(int32_t value);
std::unique_ptr<StandInSettings> MakeCameraStandIn(int32_t value);
// Registers both; once per process.
void RegisterSeriesStandIns();

}  // namespace app_test
