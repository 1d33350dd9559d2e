/*
 * Describes the controls of the workpiece temperature page, fills its fields from the temperature
 * settings and writes them back. The constructor reads each value with its access level, Items and
 * Bindings tell the form which controls exist and which member each one edits, and Store writes
 * the members to the tree. The custom coefficient is held in millionths per degree on the page but
 * per degree in the settings, so the constructor and Store convert in opposite directions.
 */
#include "app/shell/CWorkpieceParams.h"

#include "app/shell/internal/PageStore.h"
#include "settings/VornSettings.h"

namespace {

// Temperatures a workpiece can have, and coefficients of real materials
// (in millionths per degree), so that no typed value overflows the stored
// single-precision numbers.
constexpr double kLowestTemperature = -273.15;
constexpr double kHighestTemperature = 1000.0;
// In the page's unit: 1000 millionths are stored as 0.001 per degree.
constexpr double kLargestCoefficient = 1000.0;

// The three radio buttons stand in the order of the selection values 0, 1 and 2, which is also the
// order of the coefficients in Store. The degree sign and the "C" are separate literals because a
// hexadecimal escape would take the "C" as another digit.
constexpr PageItem kCWorkpieceParamsItems[] = {
    {PageItemKind::kCheck, 1284, "Activate workpiece temperature compensation"},
    {PageItemKind::kGroup, 1293, "Workpiece Parameters"},
    {PageItemKind::kRadio, 1286, "Steel (12x10-6m/m\xB0" "C)"},
    {PageItemKind::kRadio, 1287, "Aluminium (23x10-6m/m\xB0" "C)"},
    {PageItemKind::kRadio, 1288, "Custom"},
    {PageItemKind::kNumber, 1289, "Custom", 0, 1294, "x10-6m/m\xB0" "C", -kLargestCoefficient, kLargestCoefficient,
     2},
    {PageItemKind::kNumber, 1291, "Reference temperature", 1290, 1394, "\xB0" "C", kLowestTemperature,
     kHighestTemperature, 2},
    {PageItemKind::kEndGroup},
    {PageItemKind::kGroup, 1295, "Manual workpiece temperature entry"},
    {PageItemKind::kNumber, 1292, "Workpiece temperature", 1395, 1396, "\xB0" "C", kLowestTemperature,
     kHighestTemperature, 2},
    {PageItemKind::kEndGroup},
};

}  // namespace

CWorkpieceParams::CWorkpieceParams(const VornSettings& settings)
    : PageForm(settings)
{
    const ZTemperatureSettings& temperatures = *m_settings.GetTemperatures();
    // Each getter below overwrites this one variable, so a level must be applied before the next
    // value is read.
    int level = 0;
    m_compensationOn = temperatures.GetWorkpieceCompensation(&level) ? 1 : 0;
    m_access.Set(1284, FeatureAccessLevel(level, m_settings.GetToolbarConfiguration()->GetEnableWorkPiece()));
    m_expansionSelection = temperatures.GetWorkpieceExpansionSelection(&level);
    SetLevel(level, {1286, 1287, 1288, 1289, 1294, 1293});
    // The field starts from the stored coefficient whatever the selection is: with steel's 1.2E-5
    // stored it shows about 12.
    m_customCoefficient = temperatures.GetWorkpieceExpansionCoeff(&level) * 1000000.0f;
    m_access.Set(1289, level);
    m_referenceTemperature = temperatures.GetWorkpieceReferenceTemperature(&level);
    SetLevel(level, {1290, 1291, 1394});
    m_workpieceTemperature = temperatures.GetWorkpieceTemperature(&level);
    SetLevel(level, {1292, 1295, 1395, 1396});
}

std::span<const PageItem> CWorkpieceParams::Items() const { return kCWorkpieceParamsItems; }

std::vector<PageBinding> CWorkpieceParams::Bindings()
{
    // The radio group is bound once, through its first button 1286. The pointers lead into this
    // object, so they must not be used after it is gone.
    return {{1284, &m_compensationOn},
            {1286, &m_expansionSelection},
            {1289, &m_customCoefficient},
            {1291, &m_referenceTemperature},
            {1292, &m_workpieceTemperature}};
}

bool CWorkpieceParams::Store(VornSettings& settings) const
{
    ZTemperatureSettings& temperatures = *settings.GetTemperatures();
    bool changed = false;
    StoreSetting(temperatures, &ZTemperatureSettings::GetWorkpieceCompensation,
                 &ZTemperatureSettings::SetWorkpieceCompensation, m_compensationOn != 0, changed);
    StoreSetting(temperatures, &ZTemperatureSettings::GetWorkpieceReferenceTemperature,
                 &ZTemperatureSettings::SetWorkpieceReferenceTemperature, m_referenceTemperature, changed);
    StoreSetting(temperatures, &ZTemperatureSettings::GetWorkpieceTemperature,
                 &ZTemperatureSettings::SetWorkpieceTemperature, m_workpieceTemperature, changed);
    StoreSetting(temperatures, &ZTemperatureSettings::GetWorkpieceExpansionSelection,
                 &ZTemperatureSettings::SetWorkpieceExpansionSelection, m_expansionSelection, changed);
    // Indexed by the selection; a custom entry of 15.5 is stored as 1.55E-5.
    const float coefficients[] = {1.2E-5f, 2.3E-5f, m_customCoefficient * 1E-6f};
    // Any other selection would read past the array, so the stored coefficient is then left as it
    // is.
    if (m_expansionSelection >= 0 && m_expansionSelection <= 2) {
        StoreSetting(temperatures, &ZTemperatureSettings::GetWorkpieceExpansionCoeff,
                     &ZTemperatureSettings::SetWorkpieceExpansionCoeff, coefficients[m_expansionSelection], changed);
    }
    return changed;
}
