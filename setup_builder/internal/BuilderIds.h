#pragma once
// Node ids of the set-up: printf templates filled with a serial (%s) or a
// number (%d). Serials are always arguments, never the template, and an id is
// never cut, however long its serial.
//
//   BuilderId("Aerotip %s Tip Position", serial.c_str())
//   BuilderId("Led %d in", channel)

#include <string>

std::string BuilderId(const char* format, ...) __attribute__((format(printf, 1, 2)));
