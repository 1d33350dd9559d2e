#pragma once
// The pages of the settings sheet, in the sheet's order: one entry per page
// with its number (the right-click page choice and the write-back use it),
// its caption ("Parent::Child" nests it under Parent in the sheet's tree),
// its tree icon and how it is made. A page is added by one entry here.
//
// GUI thread only.

#include <functional>
#include <memory>
#include <span>
#include <string>

class PreferenceMessages;
class PreferencePageWidget;
class VornAppSettings;
class VornSettings;

// What the sheet's owner hands every page it makes.
struct PreferenceSheetInputs {
    VornSettings& settings;               // the current tree; each page copies it
    const VornAppSettings& appSettings;   // read by the pages that show application settings
    std::string language;                 // the program's language now
    bool languageFixed = false;           // given on the command line
    std::string programFolder;            // the program's own folder ("bin")
    PreferenceMessages& messages;
    double scale = 1.0;                   // the screen's scale factor; the sheet sets it
};

// The shapes the tree draws before a caption.
enum class PreferenceTreeIcon { kFolder, kReference, kCamera, kProbe, kTarget, kChart, kWrench, kSound, kToolbar };

struct PreferencePageEntry {
    int index;
    const char* caption;
    PreferenceTreeIcon icon;
    std::unique_ptr<PreferencePageWidget> (*make)(const PreferenceSheetInputs& inputs);
};

std::span<const PreferencePageEntry> PreferencePageEntries();
// Gives pages what they take from each other, once all are made; page(n)
// is the page of that number or null.
void LinkPreferencePages(const std::function<PreferencePageWidget*(int index)>& page);
