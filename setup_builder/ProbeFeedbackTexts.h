#pragma once
// The texts that travel between a set-up and the probe drivers: the button
// messages the drivers send and the beeper and LED commands they take. Every
// operation that wires up a probe's buttons or feedback makes its texts here,
// so they all read the same. Each writes its result into `text`, replacing
// what was there; numbers are written as "%d" writes them.
//
//   FormatProbeButtonEvent("A123", 2, "LONGPRESSED", text);   // "A123,2,LONGPRESSED"
//   FormatBeepSequence(1800, {{2000, 210}, {0, 90}}, text);   // "BEEP,1800,2000,210,0,90"
//   FormatLedCommand("EXTERIORBUTTON", -1, -1, -1, text);     // "LED,EXTERIORBUTTON,-1,-1,-1"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// (tone, duration in ms); the tone 0 is a pause.
using ToneList = std::vector<std::pair<int32_t, int32_t>>;

// "serial,button,word"
void FormatProbeButtonEvent(const std::string& serial, int button, const std::string& word, std::string& text);
// "BEEP,total" and ",tone,duration" per pair in order.
void FormatBeepSequence(int total, const ToneList& tones, std::string& text);
// "BEEP,-1,tone,-1": sounds until a "BEEP,0".
void FormatContinuousBeep(int tone, std::string& text);
// "BEEP,0"
void FormatBeepOff(std::string& text);
// "LED,led,a,b,c"
void FormatLedCommand(const std::string& led, int a, int b, int c, std::string& text);

// The button event words, by their index in a button event code.
inline constexpr const char* kButtonEventWords[4] = {"SHORTPRESSED", "SHORTRELEASED", "LONGPRESSED",
                                                     "LONGRELEASED"};
