#pragma once
// How many LEDs of the set-up carry a combination of roles: over the five LED
// inputs of the role table, the LEDs whose role word holds every bit of
// flags (all LEDs for 0). Clearing roles is the table's own ClearFlags.
//
//   const int probeLeds = CountLedsWithFlags(table, kLedRoleAerotip);

#include <cstdint>

#include "worker/SetupCreationSteps.h"

int CountLedsWithFlags(const LedRoleTable& table, uint32_t flags);
