/*
 * Produces repeatable pseudo-random integers and, from them, normal values. Both draw on one state
 * per thread, so asking for normal values also advances the integer sequence.
 */
#include "math/RandomNumbers.h"

#include <cmath>

namespace {

struct GeneratorState {
    uint32_t seed = 1;
    bool hasStoredNormal = false;
    double storedNormal = 0.0;
};

thread_local GeneratorState t_state;

}  // namespace

int RandomInteger()
{
    // Unsigned arithmetic wraps modulo 2^32. Seed 1 gives 2745024, whose upper bits return 41.
    t_state.seed = t_state.seed * 214013u + 2531011u;
    return static_cast<int>((t_state.seed >> 16) & 0x7fffu);
}

void SeedRandomInteger(uint32_t seed)
{
    t_state = GeneratorState{};
    t_state.seed = seed;
}

double RandomNormal()
{
    if (t_state.hasStoredNormal) {
        t_state.hasStoredNormal = false;
        return t_state.storedNormal;
    }
    // The double 2 / 32767, computed once, so that a seeded sequence always
    // gives the same values.
    const double factor = 2.0 / 32767.0;
    double p = 0.0;
    double q = 0.0;
    double s = 0.0;
    do {
        p = RandomInteger() * factor - 1.0;
        q = RandomInteger() * factor - 1.0;
        // s cannot be 0, since p = 0 would need the integer 16383.5, so the logarithm below stays
        // finite.
        s = p * p + q * q;
    } while (s >= 1.0);
    const double f = std::sqrt(-2.0 * std::log(s) / s);
    t_state.storedNormal = p * f;
    t_state.hasStoredNormal = true;
    return q * f;
}
