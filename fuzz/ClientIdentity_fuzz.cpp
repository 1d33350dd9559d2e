// The ClientIdentity document a remote-control client sends in its manifest,
// and the protocol text beside it. Input: the bytes of the document; the
// first line (up to a line feed) also serves as the protocol text.
//
// Checks: reading never fails whatever the bytes; a supported protocol text
// names the 2; the reply written for an identity reads back to the same
// numbers.

#include <cstddef>
#include <cstdint>
#include <string>

#include "command/remote/ClientIdentity.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string protocolText = text.substr(0, text.find('\n'));
    if (IsSupportedProtocolVersion(protocolText)) FUZZ_CHECK(protocolText.find('2') != std::string::npos);
    for (const IdentityDefaults defaults : {IdentityDefaults::kAdmission, IdentityDefaults::kHandOver}) {
        const ClientIdentity identity = ParseClientIdentity(text, defaults);
        const ClientIdentity again =
            ParseClientIdentity(WriteClientIdentityReply(identity, UNSUPPORTEDPROTOCOL), defaults);
        FUZZ_CHECK(again.instanceIdentifier == identity.instanceIdentifier);
        FUZZ_CHECK(again.applicationCode == identity.applicationCode);
    }
    return 0;
}
