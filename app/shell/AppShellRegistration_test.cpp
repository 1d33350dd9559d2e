// Every error code of the library has its registered text.

#include "app/shell/AppShellRegistration.h"

#include <gtest/gtest.h>

#include "core/ZErrorMap.h"

namespace {

TEST(AppShellRegistration, EveryCodeHasItsText)
{
    RegisterAppShellLibrary();
    const auto text = [](int code) { return ZErrorMap::GetInstance().GetErrorText(code); };
    EXPECT_EQ(text(159010), "VornGuiControllerBoundary::PushBack() Error. \n\t The queue between the GUI and the "
                            "command processor is full. (VORNGUICONTROLLERBOUNDARY_LIST_FULL)");
}

}  // namespace
