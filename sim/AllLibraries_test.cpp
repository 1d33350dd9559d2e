// Every library of the tree registered together, as a program that links them
// all does: no two libraries may claim one class id or one error code, since
// the registries keep the first and a program would then create the wrong
// object from a frame or show another library's text for an error. A library
// with a registration function of its own joins the list below.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/AppShellRegistration.h"
#include "app/shell/COxdUtility.h"
#include "app/shell/LanguageSettings.h"
#include "app/shell/ProcessLauncher.h"
#include "app/shell/VornGuiController.h"
#include "app_data/AppCoreRegistration.h"
#include "archive/ArchiveRegistration.h"
#include "command/CommandRegistration.h"
#include "command/protocol/ProtocolRegistration.h"
#include "command/remote/RemoteRegistration.h"
#include "converters/ConvertersRegistration.h"
#include "core/CoreRegistration.h"
#include "core/ZAnyObject.h"
#include "core/ZErrorMap.h"
#include "link/LinkRegistration.h"
#include "net/NetRegistration.h"
#include "probe_calibration/ProbeCalibrationRegistration.h"
#include "reference/ReferenceRegistration.h"
#include "reference_verification/ZCameraParamSettings.h"
#include "settings/SettingsRegistration.h"
#include "setup_builder/SetupBuilderRegistration.h"
#include "setup_model/SetupModelRegistration.h"
#include "viewer_control/ViewerControlRegistration.h"
#include "worker/WorkerRegistration.h"

namespace {

void RegisterEveryLibrary()
{
    RegisterCoreLibrary();
    RegisterArchiveLibrary();
    RegisterNetLibrary();
    RegisterLinkLibrary();
    RegisterSetupModelLibrary();
    RegisterSettingsLibrary();
    RegisterSetupBuilderLibrary();
    RegisterAppCoreLibrary();
    RegisterCommandLibrary();
    RegisterProtocolLibrary();
    RegisterRemoteLibrary();
    RegisterReferenceLibrary();
    RegisterReferenceVerificationLibrary();
    RegisterWorkerLibrary();
    RegisterConvertersLibrary();
    RegisterViewerControlLibrary();
    RegisterProbeCalibrationLibrary();
    RegisterAppShellLibrary();
}

std::string Describe(const ZClassInfo* info)
{
    return info == nullptr ? std::string("(none)") : std::string(info->m_className);
}

TEST(AllLibraries, ClaimNoClassIdTwice)
{
    RegisterEveryLibrary();
    int total = 0;
    const std::vector<ZClassRefusal> refused = ZAnyObject::GetRefusedRegistrations(&total);
    for (const ZClassRefusal& refusal : refused) {
        ADD_FAILURE() << "class id " << refusal.classId << ": " << Describe(refusal.refused)
                      << " refused, the registry keeps " << Describe(refusal.kept);
    }
    EXPECT_EQ(total, 0);
}

TEST(AllLibraries, ClaimNoErrorCodeTwice)
{
    RegisterEveryLibrary();
    for (const ZErrorMap::Duplicate& duplicate : ZErrorMap::GetInstance().GetDuplicates()) {
        ADD_FAILURE() << "error code " << duplicate.code << " registered as \"" << duplicate.refusedText
                      << "\" (root " << duplicate.refusedRoot << ") is refused; the map keeps \""
                      << duplicate.keptText << "\"";
    }
}

TEST(AllLibraries, EveryClassCreatesItsObject)
{
    RegisterEveryLibrary();
    for (int position = 0; position < ZAnyObject::GetRegisteredClassCount(); ++position) {
        const ZClassInfo* info = ZAnyObject::GetRegisteredClassAt(position);
        ASSERT_NE(info, nullptr);
        SCOPED_TRACE(info->m_className);
        const auto object = ZAnyObject::CreateObject(info->m_classId);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetClassID(), info->m_classId);
        EXPECT_STREQ(object->GetClassName(), info->m_className);
        EXPECT_EQ(ZAnyObject::IsKindOf(info->m_classId, ZAnyObject::kClassId), 1);
    }
}

// A library left out of the list above escapes both checks: its tables are
// looked for here, one error code of each kind of table.
TEST(AllLibraries, TheShellsErrorTextsAreAmongThem)
{
    RegisterEveryLibrary();
    const int codes[] = {VORNGUICONTROLLER_HANDLEEVENTS, LANGUAGESETTINGS_READFROMFILE_INVALID_LANGUAGE,
                         LAUNCHPROCESS_START_FAILED, VORNOXDUTILITY_INIT_EMPTY_CAMERA_SERIAL};
    for (int code : codes) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(ZErrorMap::GetInstance().IsRegistered(code));
    }
}

}  // namespace
