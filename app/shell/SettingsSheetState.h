#pragma once
// What the toolbar window keeps of its settings sheet, without windows: the
// page the sheet opens on (chosen by the button the user right-clicked), the
// flag that keeps a second sheet from opening while one is open, and what
// happens when the sheet closes: Cancel releases the settings unchanged;
// OK lets every page store its values, in the sheet's order, into the live
// settings, then releases them with the changed flag the pages gathered and
// runs the follow-ups (the output protocol's fresh gates, whatever changed,
// saving, the toolbar's refresh, the output protocol's restart after its
// script was edited, the band's move to the other edge).
//
//   if (!state.Open()) return;                 // a sheet is open already
//   const int first = state.TakePageToOpen();
//   ... the sheet runs; on OK ...
//   PreferenceWriteBack back(app.GetSettings(), app.GetAppSettings());
//   state.Accept(pages, back, owner, save);    // or state.Cancel(owner)
//
// GUI thread only.

#include <cstdint>
#include <span>
#include <string>

class PreferencePage;
struct PreferenceWriteBack;

// What the sheet's close reaches of the program.
class SettingsSheetOwner {
public:
    virtual ~SettingsSheetOwner() = default;
    virtual void ReleaseSettings(bool changed) = 0;
    // The output protocol tells the next failure of each kind again: the
    // user has looked at the settings and acted.
    virtual void RenewProtocolGates() = 0;
    virtual void SaveAppSettings() = 0;
    virtual void SetLanguage(const std::string& language) = 0;
    // A message to the main window: 7 ends the output protocol, 5 starts
    // the threads again (the user message's number).
    virtual void PostMainWindowMessage(uint32_t userMessage) = 0;
    // The band goes to the edge the application settings name.
    virtual void LayoutOnDesktop() = 0;
    virtual void UpdateDynReferenceDropDown() = 0;
    // The probe assistant's shown flag, which the next refresh follows.
    virtual void SetAssistantShown(bool shown) = 0;
    virtual void UpdateDialog() = 0;
    // A box telling the user what could not be stored.
    virtual void ShowError(const std::string& text) = 0;
};

class SettingsSheetState {
public:
    // The pages a right-click on a toolbar button opens; other buttons keep
    // the page chosen last.
    void ChooseForButton(int commandId);
    // The settings button opens the first page.
    void ChooseFirstPage() { m_pageToOpen = 0; }
    // False, changing nothing, while a sheet is open; else marks it open.
    [[nodiscard]] bool Open();
    bool IsOpen() const { return m_open; }
    // The page chosen, which then goes back to the first.
    int TakePageToOpen();

    void Cancel(SettingsSheetOwner& owner);
    // pages: the sheet's pages in its order (not owned).
    void Accept(std::span<PreferencePage* const> pages, PreferenceWriteBack& back, SettingsSheetOwner& owner,
                bool saveAppSettings);

private:
    bool m_open = false;
    int m_pageToOpen = 0;
};
