#pragma once
// The standard initial values of the Blowfish P-array and S-boxes (pi's fractional
// hexadecimal digits), shared by every cipher object; the key schedule copies them.

#include <array>
#include <cstdint>

namespace archive_internal {

extern const std::array<uint32_t, 18> kBlowfishInitialP;
extern const std::array<std::array<uint32_t, 256>, 4> kBlowfishInitialS;

}  // namespace archive_internal
