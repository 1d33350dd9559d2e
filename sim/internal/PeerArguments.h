#pragma once
// The command lines of the peer programs on the companion channel: options
// of the form "--name value", each name and value one whole argument, and
// arguments of their own between them.

#include <charconv>
#include <string>
#include <system_error>
#include <vector>

namespace vornsim {

// A whole decimal number.
inline bool ReadPeerNumber(const std::string& text, int& value)
{
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end;
}

// What an option's reader made of it.
enum class PeerOption { Taken, Unknown, BadValue };

// Hands each argument that does not begin with "--" to plain (which may
// refuse it: false, with why) and each option with the argument after it to
// option. False, with why, at the first argument refused.
template <class Plain, class Option>
bool WalkPeerArguments(const std::vector<std::string>& arguments, Plain plain, Option option, std::string& why)
{
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        if (name.rfind("--", 0) != 0) {
            if (!plain(name, why)) return false;
            continue;
        }
        if (i + 1 >= arguments.size()) {
            why = "option " + name + " is unknown or has no value";
            return false;
        }
        const std::string& value = arguments[++i];
        switch (option(name, value)) {
        case PeerOption::Taken: break;
        case PeerOption::Unknown: why = "option " + name + " is unknown"; return false;
        case PeerOption::BadValue: why = "option " + name + " does not take \"" + value + "\""; return false;
        }
    }
    return true;
}

}  // namespace vornsim
