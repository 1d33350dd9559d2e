/*
 * Holds the table of preference pages and the functions that make them. A maker builds the page's
 * model from the sheet's inputs, completes it where needed and hands its ownership to the new
 * page. The table stores function pointers, so reading the entries creates no page. Once pages
 * exist, LinkPreferencePages connects the two that depend on each other.
 */
#include "app/gui/PreferencePageList.h"

#include "app_data/VornAppSettings.h"
#include "app/gui/PrefComportPage.h"
#include "app/gui/PrefDynRefAdvancedPage.h"
#include "app/gui/PrefSettingsDynRefPage.h"
#include "app/gui/PrefToolbarConfigPage.h"
#include "app/gui/ProbePreferencePages.h"
#include "app/shell/ResolveRelativePath.h"

namespace {

// The search path from the settings may be relative, so it is resolved against the program folder
// before the model gets it.
std::unique_ptr<PreferencePageWidget> MakeSettingsDynRefPage(const PreferenceSheetInputs& inputs)
{
    const std::string folder =
        ResolveRelativePath(inputs.appSettings.GetFileLocations().GetDynReferenceSearchPath(), inputs.programFolder);
    return std::make_unique<PrefSettingsDynRefPage>(std::make_unique<CPSettingsDynRef>(inputs.settings, folder),
                                                    inputs.messages);
}

std::unique_ptr<PreferencePageWidget> MakeDynRefAdvancedPage(const PreferenceSheetInputs& inputs)
{
    return std::make_unique<PrefDynRefAdvancedPage>(std::make_unique<CPDynRefAdvancedSettings>(inputs.settings),
                                                    inputs.messages);
}

std::unique_ptr<PreferencePageWidget> MakeToolbarConfigPage(const PreferenceSheetInputs& inputs)
{
    auto model = std::make_unique<CPropToolbarConfig>(inputs.settings, inputs.appSettings);
    // A copy of the current configuration, with its access levels.
    CToolbarConfig current;
    // Without a toolbar configuration in the settings, the model is loaded from a
    // default-constructed one.
    if (const CToolbarConfig* toolbar = inputs.settings.GetToolbarConfiguration()) {
        current.Copy(*toolbar);
    }
    // The model must be loaded before it is moved into the page, since the pointer here is empty
    // afterwards.
    model->LoadToolbarConfig(current);
    return std::make_unique<PrefToolbarConfigPage>(std::move(model), inputs.messages);
}

std::unique_ptr<PreferencePageWidget> MakeComportPage(const PreferenceSheetInputs& inputs)
{
    auto model = std::make_unique<CPComport>(inputs.settings);
    // Language and its fixed flag are not part of the settings given to the constructor; they come
    // from the sheet's inputs and are set while the model is still at hand.
    model->m_language = inputs.language;
    model->m_languageFixed = inputs.languageFixed;
    return std::make_unique<PrefComportPage>(std::move(model), inputs.programFolder, inputs.messages);
}

// The first value equals the entry's position. LinkPreferencePages asks for pages 0 and 1 by
// number, so moving those two entries means changing it as well.
constexpr PreferencePageEntry kPreferencePages[] = {
    {0, "Dynamic Reference", PreferenceTreeIcon::kReference, &MakeSettingsDynRefPage},
    {1, "Dynamic Reference::Advanced", PreferenceTreeIcon::kReference, &MakeDynRefAdvancedPage},
    {2, "Image Mode", PreferenceTreeIcon::kCamera, &MakeFormPage<CImageSettings>},
    {3, "Image Mode::Advanced", PreferenceTreeIcon::kCamera, &MakeFormPage<CPropImageAdv>},
    {4, "Pre-Touch Point", PreferenceTreeIcon::kTarget, &MakeFormPage<CPropPreTouchPoint>},
    {5, "Scanning ", PreferenceTreeIcon::kProbe, &MakeFormPage<CPScan>},
    {6, "Workpiece temperature compensation", PreferenceTreeIcon::kChart, &MakeFormPage<CWorkpieceParams>},
    {7, "Aerotip Assistant", PreferenceTreeIcon::kProbe, &MakeProbeAssistantPage},
    {8, "Dovan", PreferenceTreeIcon::kChart, &MakeDovanSettingsPage},
    {9, "Preferences::Measurement Parameters", PreferenceTreeIcon::kChart, &MakeFormPage<CMeasureParams>},
    {10, "Preferences::Aerotip Volume", PreferenceTreeIcon::kSound, &MakeFormPage<CSoundSettings>},
    {11, "Preferences::Aerotip Optimization", PreferenceTreeIcon::kProbe, &MakeFormPage<CPropOptimization>},
    {12, "Preferences::Aerotip Button Configuration", PreferenceTreeIcon::kProbe, &MakeFormPage<CPSecondButton>},
    {13, "Preferences::Toolbar Configuration", PreferenceTreeIcon::kToolbar, &MakeToolbarConfigPage},
    {14, "Hardware Configuration::Configuration", PreferenceTreeIcon::kWrench, &MakeComportPage},
    {15, "Hardware Configuration::Probe Configuration", PreferenceTreeIcon::kWrench, &MakeTipDatabasePage},
};

}  // namespace

// The span refers to a static array and stays valid for the whole run of the program.
std::span<const PreferencePageEntry> PreferencePageEntries()
{
    return kPreferencePages;
}

// The callback may give null for a page; dynamic_cast passes null on and also gives null for
// another page type. The link is made when both pages are there, otherwise nothing happens.
void LinkPreferencePages(const std::function<PreferencePageWidget*(int index)>& page)
{
    // The dynamic-reference page follows the advanced page's semi-automatic detection.
    auto* reference = dynamic_cast<PrefSettingsDynRefPage*>(page(0));
    auto* advanced = dynamic_cast<PrefDynRefAdvancedPage*>(page(1));
    if (reference != nullptr && advanced != nullptr) {
        // Hands over the address of the advanced page's value instead of a copy, so a later change
        // there can be seen without linking again. That value must exist as long as the reference
        // page's model may read it.
        reference->Values().SetSemiAutomaticFlag(&advanced->Values().m_semiAutomatic);
    }
}
