/*
 * Builds comma-separated probe messages, each call replacing the previous content of `text`.
 */
#include "setup_builder/ProbeFeedbackTexts.h"

void FormatProbeButtonEvent(const std::string& serial, int button, const std::string& word, std::string& text)
{
    text = serial + "," + std::to_string(button) + "," + word;
}

// `total` is written as given, not computed from the tones: 3 with tones (2, 100) and (4, 50)
// gives "BEEP,3,2,100,4,50".
void FormatBeepSequence(int total, const ToneList& tones, std::string& text)
{
    text = "BEEP," + std::to_string(total);
    for (const auto& [tone, duration] : tones) {
        text += ',';
        text += std::to_string(tone);
        text += ',';
        text += std::to_string(duration);
    }
}

void FormatContinuousBeep(int tone, std::string& text)
{
    // Tone 7 gives "BEEP,-1,7,-1".
    FormatBeepSequence(-1, {{tone, -1}}, text);
}

void FormatBeepOff(std::string& text)
{
    text = "BEEP,0";
}

void FormatLedCommand(const std::string& led, int a, int b, int c, std::string& text)
{
    text = "LED," + led + "," + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c);
}
