/*
 * Lets one class stand for two: a StandInSettings takes its id, name and way of creation from the
 * ZClassInfo it was built with, so cycle and camera objects differ only in that reference.
 * RegisterSeriesStandIns makes both creatable by id.
 */
#include "app/testsupport/SeriesStandIns.h"

#include "archive/ZArchive.h"

namespace app_test {

void StandInSettings::Assign(const ZAnyObject& source)
{
    if (const auto* other = dynamic_cast<const StandInSettings*>(&source)) m_value = other->m_value;
}

int StandInSettings::ReadObject(ZArchive& archive)
{
    return archive.ReadObject("Value", &m_value);
}

int StandInSettings::WriteObject(ZArchive& archive)
{
    return archive.WriteObject("Value", m_value);
}

const ZClassInfo& CycleStandInInfo()
{
    // The function names itself in the lambda, which is harmless only because the lambda runs
    // later, once info is complete.
    static const ZClassInfo info(
        "ZZ740CycleSettings", &ZAnyObject::ClassInfo(),
        []() -> std::unique_ptr<ZAnyObject> { return std::make_unique<StandInSettings>(CycleStandInInfo()); },
        &ZAnyObject::ClassInfo(), 83);
    return info;
}

const ZClassInfo& CameraStandInInfo()
{
    static const ZClassInfo info(
        "ZZ740CameraSettings", &ZAnyObject::ClassInfo(),
        []() -> std::unique_ptr<ZAnyObject> { return std::make_unique<StandInSettings>(CameraStandInInfo()); },
        &ZAnyObject::ClassInfo(), 85);
    return info;
}

std::unique_ptr<StandInSettings> MakeCycleStandIn(int32_t value)
{
    auto object = std::make_unique<StandInSettings>(CycleStandInInfo());
    object->m_value = value;
    return object;
}

std::unique_ptr<StandInSettings> MakeCameraStandIn(int32_t value)
{
    auto object = std::make_unique<StandInSettings>(CameraStandInInfo());
    object->m_value = value;
    return object;
}

void RegisterSeriesStandIns()
{
    // The static's initializer runs on the first call only, so repeated calls register nothing
    // twice.
    static const bool registered = [] {
        ZClassRegistrar(CycleStandInInfo(), 83);
        ZClassRegistrar(CameraStandInInfo(), 85);
        return true;
    }();
    (void)registered;
}

}  // namespace app_test
