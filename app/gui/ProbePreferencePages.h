#pragma once
// How the settings sheet makes the probe, measurement, workpiece,
// image-mode, reference-check and probe configuration pages from what its
// owner hands every page (PreferencePageList).

#include <memory>

#include "app/gui/FormPageWidget.h"
#include "app/gui/PreferencePageList.h"
#include "app/shell/CImageSettings.h"
#include "app/shell/CMeasureParams.h"
#include "app/shell/CPScan.h"
#include "app/shell/CPSecondButton.h"
#include "app/shell/CPropImageAdv.h"
#include "app/shell/CPropOptimization.h"
#include "app/shell/CPropPreTouchPoint.h"
#include "app/shell/CSoundSettings.h"
#include "app/shell/CWorkpieceParams.h"

// A plain page on the current settings tree.
template <class Page>
std::unique_ptr<PreferencePageWidget> MakeFormPage(const PreferenceSheetInputs& inputs)
{
    return std::make_unique<FormPageWidget>(std::make_unique<Page>(inputs.settings), inputs.messages);
}

std::unique_ptr<PreferencePageWidget> MakeProbeAssistantPage(const PreferenceSheetInputs& inputs);
// The folders of the application settings are taken against the program's folder.
std::unique_ptr<PreferencePageWidget> MakeDovanSettingsPage(const PreferenceSheetInputs& inputs);
std::unique_ptr<PreferencePageWidget> MakeTipDatabasePage(const PreferenceSheetInputs& inputs);
