#pragma once
// Pseudo-random numbers for test data and simulations.
//
// Each thread has its own generator (the classic linear congruential one with
// 15-bit results, starting from seed 1), so calls from several threads never
// share state, and a thread's sequence is repeatable after SeedRandomInteger.

#include <cstdint>

// The next value of this thread's sequence, 0 to 32767.
int RandomInteger();

// Restarts this thread's sequence and drops a normal value kept for the next call.
void SeedRandomInteger(uint32_t seed);

// A value of the standard normal distribution (mean 0, standard deviation 1),
// by the polar method on RandomInteger; values come in pairs, the second kept
// for the next call on the same thread.
double RandomNormal();
