#pragma once
// Checks of address texts that come from peers.

#include <string>

namespace linkaddress {

// Four decimal numbers 0 to 255 separated by single dots, without signs,
// blanks, leading zeros or anything else ("10.0.0.7"; not "10.0.0.07",
// "10.0.0", "10.0.0.7 ", "host").
bool IsStrictIpv4(const std::string& text);
// A strict dotted address of 127.0.0.0/8, this machine's loopback network.
bool IsLoopback(const std::string& text);
// Whether address lies in the network of host under mask: for host
// "127.0.0.1" this machine's addresses, its loopback network included.
bool IsInNetwork(const std::string& host, const std::string& mask, const std::string& address);

}  // namespace linkaddress
