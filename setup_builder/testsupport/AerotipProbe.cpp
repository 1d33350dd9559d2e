/*
 * Prepares the arguments of one DefineAerotip call and keeps them as public members. The
 * constructor fills in models and settings, a test may then change members or call
 * SetGoldenTolerances, and Define passes on whatever they hold at that moment, so changes have to
 * come before it.
 */
#include "setup_builder/testsupport/AerotipProbe.h"

#include <utility>

#include "math/Vector.h"
#include "setup_builder/ZVornXmlBuilder.h"

TestAerotip::TestAerotip(std::string serial_, std::string camera_)
    : serial(std::move(serial_)), camera(std::move(camera_)), ledModel(9, 1.0), orientationModel(3, 1.0)
{
    // The axes share no number: x runs from 1 to 9, y from 10 to 90 and z from 100 to 900. A 30 in
    // a written set-up is thus the y of the third LED.
    for (int i = 0; i < 9; ++i) ledModel.SetVector(i, Vector(i + 1, 10.0 * (i + 1), 100.0 * (i + 1), 1));
    // Negative x values, -1 to -3, tell these vectors from the LED model, which has only positive
    // ones.
    for (int j = 0; j < 3; ++j) orientationModel.SetVector(j, Vector(-(j + 1), 0, 0, 1));
    probeSettings.SetProbeFeedbackAngle(60.0);
    probeSettings.SetScanningButtonDelay_ms(700);
    // Every tolerance is set to 0 explicitly, so that the tests don't depend on the defaults of
    // ZProbeSettings.
    probeSettings.SetC1Tolerance_sum3x3mappingResiduGreenOrange(0);
    probeSettings.SetC2Tolerance_sum3x3mappingResiduGreenOrange(0);
    probeSettings.SetC3Tolerance_sum3x3mappingResiduGreenOrange(0);
    probeSettings.SetC1Tolerance_sum3x3mappingResiduOrangeRed(0);
    probeSettings.SetC2Tolerance_sum3x3mappingResiduOrangeRed(0);
    probeSettings.SetC3Tolerance_sum3x3mappingResiduOrangeRed(0);
    probeSettings.SetC1Tolerance_sum1x9mappingResiduGreenOrange(0);
    probeSettings.SetC2Tolerance_sum1x9mappingResiduGreenOrange(0);
    probeSettings.SetC3Tolerance_sum1x9mappingResiduGreenOrange(0);
    probeSettings.SetC1Tolerance_sum1x9mappingResiduOrangeRed(0);
    probeSettings.SetC2Tolerance_sum1x9mappingResiduOrangeRed(0);
    probeSettings.SetC3Tolerance_sum1x9mappingResiduOrangeRed(0);
    probeSettings.SetC1Tolerance_3x3TipMaxDistanceGreenOrange(0);
    probeSettings.SetC2Tolerance_3x3TipMaxDistanceGreenOrange(0);
    probeSettings.SetC3Tolerance_3x3TipMaxDistanceGreenOrange(0);
    probeSettings.SetC1Tolerance_3x3TipMaxDistanceOrangeRed(0);
    probeSettings.SetC2Tolerance_3x3TipMaxDistanceOrangeRed(0);
    probeSettings.SetC3Tolerance_3x3TipMaxDistanceOrangeRed(0);
    probeSettings.SetC1Tolerance_ProbeMaxTipSlipGreenRed(0);
    probeSettings.SetC2Tolerance_ProbeMaxTipSlipGreenRed(0);
    probeSettings.SetC3Tolerance_ProbeMaxTipSlipGreenRed(0);
    temperatureSettings.SetMinProbeTemperature(15.0);
    temperatureSettings.SetMaxProbeTemperature(35.0);
}

// Hands back the builder's own result unchanged, for the test to check.
int TestAerotip::Define(ZVornXmlBuilder& builder, bool withoutStatus40Event)
{
    return builder.DefineAerotip(camera, serial, tip, ledModel, orientationModel, probeSettings,
                                 temperatureSettings, withoutStatus40Event);
}

// Sets only the tolerances that differ from 0 and resets none, so it relies on the zeros from the
// constructor: a tolerance a test changed before and that isn't listed here keeps its changed
// value.
void TestAerotip::SetGoldenTolerances()
{
    ZProbeSettings& s = probeSettings;
    s.SetC1Tolerance_sum3x3mappingResiduGreenOrange(100);
    s.SetC1Tolerance_sum3x3mappingResiduOrangeRed(200);
    // The C1 tolerance for green to orange stays 0 in this group, while all three for orange to
    // red are set.
    s.SetC2Tolerance_sum1x9mappingResiduGreenOrange(1000);
    s.SetC1Tolerance_sum1x9mappingResiduOrangeRed(1000);
    s.SetC2Tolerance_sum1x9mappingResiduOrangeRed(2000);
    s.SetC3Tolerance_sum1x9mappingResiduOrangeRed(3000);
    s.SetC1Tolerance_3x3TipMaxDistanceGreenOrange(5);
    s.SetC2Tolerance_3x3TipMaxDistanceGreenOrange(3);
    s.SetC3Tolerance_3x3TipMaxDistanceGreenOrange(2);
    // For orange to red only C1 is set; C2 and C3 stay 0, unlike the green to orange values above.
    s.SetC1Tolerance_3x3TipMaxDistanceOrangeRed(50);
    s.SetC1Tolerance_ProbeMaxTipSlipGreenRed(30);
}
