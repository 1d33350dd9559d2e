#pragma once
// Node ids of the set-up: printf templates filled with a serial (%s) or a
// number (%d). Serials are always arguments, never the template, and an id is
// never cut, however long its serial. Every template is a literal at the
// call, so that the compiler checks it against its arguments (the folder
// builds with -Wformat-nonliteral); a helper that takes a template from its
// caller would hide a "%s" without its serial.
//
//   BuilderId("Aerotip %s Tip Position", serial.c_str())
//   BuilderId("Led %d in", channel)

#include <string>

std::string BuilderId(const char* format, ...) __attribute__((format(printf, 1, 2)));
