#pragma once
// The workpiece temperature compensation and the accepted probe temperature
// range. The set-up scales the workpiece by 1 + coefficient x (temperature -
// reference temperature) about WorkpieceCenterPoint, which is stored as a
// point in matrix text. Temperatures in degrees Celsius; the coefficient and
// the two workpiece temperatures are single precision.

#include <cstdint>
#include <memory>
#include <string>

#include "core/ZAnyObject.h"
#include "math/Vector.h"
#include "settings/SettingKeys.h"

class ZTemperatureSettings : public ZAnyObject, private settings_keys::CustomValues {
    VORN_DECLARE_CLASS(ZTemperatureSettings)
public:
    enum KeyIndex : size_t {
        kWorkpieceCompensation,
        kWorkpieceExpansionCoeff,
        kWorkpieceExpansionSelection,
        kWorkpieceTemperature,
        kWorkpieceReferenceTemperature,
        kWorkpieceEstimateFromDynRef,
        kWorkpieceEstimateFromDynRefdT,
        kMaxDeltaEstimateFromDynRef,
        kMaxProbeTemperature,
        kMinProbeTemperature,
        kWorkpieceCenterPoint,
    };

    VORN_SETTINGS_OBJECT(ZTemperatureSettings)

    VORN_SETTING(bool, WorkpieceCompensation)
    VORN_SETTING(float, WorkpieceExpansionCoeff)
    VORN_SETTING(int32_t, WorkpieceExpansionSelection)
    VORN_SETTING(float, WorkpieceTemperature)
    VORN_SETTING(float, WorkpieceReferenceTemperature)
    VORN_SETTING(bool, WorkpieceEstimateFromDynRef)
    VORN_SETTING(double, WorkpieceEstimateFromDynRefdT)
    VORN_SETTING(double, MaxDeltaEstimateFromDynRef)
    VORN_SETTING(double, MaxProbeTemperature)
    VORN_SETTING(double, MinProbeTemperature)
    Vector GetWorkpieceCenterPoint(int* accessLevel = nullptr) const
    {
        if (accessLevel != nullptr) *accessLevel = m_keys.GetLevel(kWorkpieceCenterPoint);
        return m_workpieceCenterPoint;
    }
    void SetWorkpieceCenterPoint(const Vector& point, const int* accessLevel = nullptr)
    {
        m_workpieceCenterPoint = point;
        if (accessLevel != nullptr) m_keys.SetLevel(kWorkpieceCenterPoint, *accessLevel);
    }


private:
    [[nodiscard]] int ReadCustom(ZArchive& archive, size_t index) override;
    [[nodiscard]] int WriteCustom(ZArchive& archive, size_t index) override;
    settings_keys::Table m_keys;
    Vector m_workpieceCenterPoint{0.0, 0.0, -4000.0, 1.0};
};

enum : int {
    ZTEMPERATURESETTINGS_READOBJECT = 90600,
    ZTEMPERATURESETTINGS_WRITEOBJECT = 90601,
};
