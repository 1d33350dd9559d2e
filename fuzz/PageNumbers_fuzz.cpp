// The numbers a user types into the settings sheet: the number fields of the
// plain preference pages (PageForm::ExchangeFromTexts, which reads them with
// ReadIntegerField and ReadDecimalField) and Dovan's nominal length. Input:
// one byte whose value modulo 11 picks one of the ten plain pages or Dovan's
// page, then the texts of its number fields, one per line, in the order of
// the page's bindings (the other controls keep what they show).
//
// Checks: a refused exchange changes no member and tells the user why; what
// an accepted exchange shows is accepted again and then shows the same. The
// same for the nominal length, which the Dovan page shows with three decimals.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/AppShellRegistration.h"
#include "app/shell/CDovanSettingsDlg.h"
#include "app/shell/CImageSettings.h"
#include "app/shell/CMeasureParams.h"
#include "app/shell/CPScan.h"
#include "app/shell/CPSecondButton.h"
#include "app/shell/CPropImageAdv.h"
#include "app/shell/CPropOptimization.h"
#include "app/shell/CPropPreTouchPoint.h"
#include "app/shell/CPropProbeAssistant.h"
#include "app/shell/CSoundSettings.h"
#include "app/shell/CWorkpieceParams.h"
#include "app/shell/PageForm.h"
#include "app_data/VornAppFileLocations.h"
#include "app_data/VornAppSettings.h"
#include "fuzz/FuzzSupport.h"
#include "settings/VornSettings.h"

namespace {

// The decimals of the nominal length's field (CDovanSettingsDlgWidget).
constexpr unsigned kNominalLengthDecimals = 3;

using PageFactory = std::function<std::unique_ptr<PageForm>(const VornSettings&)>;

template <class Page>
PageFactory Make()
{
    return [](const VornSettings& settings) { return std::make_unique<Page>(settings); };
}

const std::vector<PageFactory>& Pages()
{
    static const VornAppSettings application;
    static const std::vector<PageFactory> pages = {
        Make<CPScan>(),           Make<CPSecondButton>(),    Make<CSoundSettings>(),
        Make<CPropPreTouchPoint>(),
        [](const VornSettings& settings) { return std::make_unique<CPropProbeAssistant>(settings, application); },
        Make<CPropOptimization>(),
        Make<CMeasureParams>(),   Make<CWorkpieceParams>(),  Make<CImageSettings>(),
        Make<CPropImageAdv>(),
    };
    return pages;
}

bool SameTexts(const std::vector<PageFieldText>& a, const std::vector<PageFieldText>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].controlId != b[i].controlId || a[i].text != b[i].text) return false;
    }
    return true;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void CheckPage(const PageFactory& make, const std::vector<std::string>& lines)
{
    static const VornSettings settings;
    const std::unique_ptr<PageForm> page = make(settings);
    const std::vector<PageFieldText> before = page->MemberTexts();
    std::vector<PageFieldText> typed;
    size_t next = 0;
    for (const PageFieldText& shown : before) {
        const PageItem* item = page->FindItem(shown.controlId);
        if (item == nullptr || item->kind != PageItemKind::kNumber) {
            typed.push_back(shown);
        } else if (next < lines.size()) {
            typed.push_back({shown.controlId, lines[next++]});
        }
    }
    std::string message;
    if (page->ExchangeFromTexts(typed, message) != 0) {
        FUZZ_CHECK(SameTexts(page->MemberTexts(), before));
        FUZZ_CHECK(!message.empty());
        return;
    }
    const std::vector<PageFieldText> shown = page->MemberTexts();
    std::string again;
    FUZZ_CHECK(page->ExchangeFromTexts(shown, again) == 0);
    FUZZ_CHECK(SameTexts(page->MemberTexts(), shown));
}

void CheckNominalLength(const std::string& text)
{
    static const VornSettings settings;
    static const VornAppFileLocations locations;
    CDovanSettingsDlg page(settings, locations, fuzzsupport::Scratch() / "Dovan_settings.xml");
    page.m_nominalLength = 1500.0;
    std::string message;
    if (page.SetNominalLengthText(text, message) != 0) {
        FUZZ_CHECK(page.m_nominalLength == 1500.0);
        FUZZ_CHECK(!message.empty());
        return;
    }
    const std::string shown = DecimalFieldText(page.m_nominalLength, kNominalLengthDecimals);
    FUZZ_CHECK(page.SetNominalLengthText(shown, message) == 0);
    FUZZ_CHECK(DecimalFieldText(page.m_nominalLength, kNominalLengthDecimals) == shown);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RegisterLibraries();
    static const bool registered = (RegisterAppShellLibrary(), true);
    FUZZ_CHECK(registered);
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t pick = data[0] % (Pages().size() + 1);
    if (pick == Pages().size()) {
        CheckNominalLength(text);
    } else {
        CheckPage(Pages()[pick], Lines(text));
    }
    return 0;
}
