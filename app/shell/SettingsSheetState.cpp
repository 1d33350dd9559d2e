#include "app/shell/SettingsSheetState.h"

#include "app/shell/PreferencePage.h"

namespace {

struct SheetPageForButton {
    int commandId;
    int page;
};

// Dovan, pre-touch, dynamic reference, workpiece, image mode, settings, assistant.
constexpr SheetPageForButton kSheetPageForButton[] = {
    {1112, 8}, {1115, 4}, {1117, 0}, {1118, 6}, {1120, 2}, {1121, 0}, {1122, 7},
};

constexpr uint32_t kSheetEndProtocolMessage = 7;
constexpr uint32_t kSheetStartThreadsMessage = 5;

}  // namespace

void SettingsSheetState::ChooseForButton(int commandId)
{
    for (const SheetPageForButton& entry : kSheetPageForButton) {
        if (entry.commandId == commandId) m_pageToOpen = entry.page;
    }
}

bool SettingsSheetState::Open()
{
    if (m_open) return false;
    m_open = true;
    return true;
}

int SettingsSheetState::TakePageToOpen()
{
    const int page = m_pageToOpen;
    m_pageToOpen = 0;
    return page;
}

void SettingsSheetState::Cancel(SettingsSheetOwner& owner)
{
    m_open = false;
    owner.ReleaseSettings(false);
}

void SettingsSheetState::Accept(std::span<PreferencePage* const> pages, PreferenceWriteBack& back,
                                SettingsSheetOwner& owner, bool saveAppSettings)
{
    for (PreferencePage* page : pages) page->StoreSettings(back);
    // The language the user chose is the program's from now on; it is saved
    // with the application settings, but no setting of the tree changed.
    if (back.language) owner.SetLanguage(*back.language);
    if (back.assistantShown) owner.SetAssistantShown(*back.assistantShown);
    // The protocol must not run the old script while the new one is stored.
    if (back.scriptEdited) owner.PostMainWindowMessage(kSheetEndProtocolMessage);
    if (back.toolbarMoved) owner.LayoutOnDesktop();

    owner.ReleaseSettings(back.changed);
    owner.RenewProtocolGates();
    if (saveAppSettings) owner.SaveAppSettings();
    if (back.dynamicReferenceChanged) owner.UpdateDynReferenceDropDown();
    if (back.scriptEdited) owner.PostMainWindowMessage(kSheetStartThreadsMessage);
    m_open = false;
    owner.UpdateDialog();
    for (const std::string& error : back.errors) owner.ShowError(error);
}
