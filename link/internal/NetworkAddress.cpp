/*
 * Scans dotted IPv4 texts from left to right and builds the loopback and network checks on that
 * scan.
 */
#include "link/internal/NetworkAddress.h"

#include "net/ZSocket.h"

namespace linkaddress {

bool IsStrictIpv4(const std::string& text)
{
    int parts = 0;
    size_t i = 0;
    while (parts < 4) {
        const size_t start = i;
        int value = 0;
        // The three-digit cap keeps value at 999 or less; in "1234.0.0.1" the fourth digit then
        // fails the dot check.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 3) {
            value = value * 10 + (text[i] - '0');
            ++i;
        }
        const size_t digits = i - start;
        if (digits == 0 || value > 255 || (digits > 1 && text[start] == '0')) return false;
        ++parts;
        if (parts == 4) break;
        if (i >= text.size() || text[i] != '.') return false;
        ++i;
    }
    return i == text.size();
}

bool IsLoopback(const std::string& text)
{
    return IsStrictIpv4(text) && text.rfind("127.", 0) == 0;
}

bool IsInNetwork(const std::string& host, const std::string& mask, const std::string& address)
{
    if (host == "127.0.0.1" && IsLoopback(address)) return true;
    return ZSocket::IsInSameSubnet(host, mask, address);
}

}  // namespace linkaddress
