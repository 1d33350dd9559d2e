#pragma once
// The user's presses in a calibration with a companion program (Ostrel,
// Dovan), written as a script for the calibration states' tests:
//   p   the user holds a position (a burst of frames, a bar end's samples)
//   d   the probe's delete button
//   c   the probe's confirm button
//   [   the companion stops (a stopped process, a debugger); "[4" once it
//       has taken four more codes
//   ]   it runs again
//   t   a life tick passes
// The worker steps once after each press, without a life tick. The presses
// are written as words: "p" and the first x of the position's samples
// ("p10"), "d", "c".

#include <cctype>
#include <cmath>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "worker/testsupport/PlayedCompanion.h"

struct PressScriptSteps {
    double firstPosition = 0.0;   // the first x of the first position's samples
    double spacing = 0.0;         // between the positions' first x
    std::function<bool()> gathers;   // whether the state takes in a position now
    std::function<void(double first)> holdPosition;
    std::function<void(const char* button)> pressButton;   // "11" delete, "1" confirm
    std::function<void(size_t codes)> pauseAfter;
    std::function<void()> resume;
    std::function<void()> tick;
    std::function<void()> step;   // the worker's step after a press
};

// The companion's stops and runs are those of a stepped companion, which
// outlives the steps.
template <class Link>
void StallsOf(SteppedCompanion<Link>& companion, PressScriptSteps& steps)
{
    steps.pauseAfter = [&companion](size_t codes) { companion.PauseAfter(codes); };
    steps.resume = [&companion] { companion.Resume(); };
}

// Plays the script; the presses the state took in, in order (a position
// only when the state gathered it).
inline std::vector<std::string> PlayPressScript(const std::string& script, const PressScriptSteps& steps)
{
    std::vector<std::string> pressed;
    double next = steps.firstPosition;
    for (size_t at = 0; at < script.size(); ++at) {
        const char token = script[at];
        if (token == '[') {
            size_t codes = 0;
            while (at + 1 < script.size() && std::isdigit(static_cast<unsigned char>(script[at + 1])) != 0) {
                codes = 10 * codes + static_cast<size_t>(script[++at] - '0');
            }
            steps.pauseAfter(codes);
        } else if (token == ']') {
            steps.resume();
        } else if (token == 't') {
            steps.tick();
        } else {
            if (token == 'p') {
                if (steps.gathers()) pressed.push_back("p" + std::to_string(std::lround(next)));
                steps.holdPosition(next);
                next += steps.spacing;
            } else {
                steps.pressButton(token == 'd' ? "11" : "1");
                pressed.emplace_back(1, token);
            }
            steps.step();
        }
    }
    return pressed;
}

// What the companion took as the user's presses, in order: the samples of
// a position (those for which isPositionSample holds) as one word, "p" and
// the position's first x, its positions' first x being multiples of
// spacing; "d" and "c"; life ticks left out.
template <class IsPositionSample>
std::vector<std::string> TakenPresses(const std::vector<TakenBlock>& taken, long spacing,
                                      IsPositionSample isPositionSample)
{
    std::vector<std::string> words;
    for (const TakenBlock& block : taken) {
        if (block.code == SharedMemoryCode::NewData && isPositionSample(block)) {
            const std::string word = "p" + std::to_string(std::lround(block.firstX) / spacing * spacing);
            if (words.empty() || words.back() != word) words.push_back(word);
        } else if (block.code == SharedMemoryCode::Delete) {
            words.emplace_back("d");
        } else if (block.code == SharedMemoryCode::Confirm) {
            words.emplace_back("c");
        }
    }
    return words;
}

// Every sequence of one to maxPresses presses (p, d, c), each with the
// companion stopped before one of its presses and running again after the
// same or a later one: "[pd]c", "p[dc]", ...
inline std::vector<std::string> EveryStalledPressScript(size_t maxPresses)
{
    std::vector<std::string> scripts;
    std::vector<std::string> sequences = {""};
    for (size_t length = 1; length <= maxPresses; ++length) {
        std::vector<std::string> longer;
        for (const std::string& sequence : sequences) {
            for (const char press : {'p', 'd', 'c'}) longer.push_back(sequence + press);
        }
        sequences = longer;
        for (const std::string& sequence : sequences) {
            for (size_t first = 0; first < length; ++first) {
                for (size_t last = first; last < length; ++last) {
                    scripts.push_back(sequence.substr(0, first) + "[" + sequence.substr(first, last - first + 1) + "]" +
                                      sequence.substr(last + 1));
                }
            }
        }
    }
    return scripts;
}
