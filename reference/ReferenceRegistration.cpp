#include "reference/ReferenceRegistration.h"

#include <span>

#include "archive/ArchiveRegistration.h"
#include "core/ZErrorMap.h"
#include "reference/ScenovaChannelgroupEncoder.h"
#include "settings/SettingsRegistration.h"

namespace {

// The texts as every version of the system registered them; user messages and
// the error-code export key on them, so they stay byte for byte. The channel,
// the payloads, the result files and the camera model report their failures
// through results of their own and register none.
std::span<const ErrorText> ReferenceErrorTexts()
{
    static constexpr ErrorText kTexts[] = {
        {SCENOVACHANNELGROUPENCODER_ENCODECHANNELGROUP_ZVALUESISNULL, true,
         "ScenovaChannelgroupEncoder::EncodeChannelgroup() Error  \n\t  The vectorpointer to the zvalues is NULL. "
         "Send an empty vector if you want nothing to encode. "
         "(SCENOVACHANNELGROUPENCODER_ENCODECHANNELGROUP_ZVALUESISNULL)"},
        {SCENOVACHANNELGROUPENCODER_ENCODECHANNELGROUP_ZVALUEISNULL, true,
         "ScenovaChannelgroupEncoder::EncodeChannelgroup() Error  \n\t  A pointer to a ZValue is NULL. Unable to "
         "encode this. (SCENOVACHANNELGROUPENCODER_ENCODECHANNELGROUP_ZVALUEISNULL)"},
        // Older versions wrapped such a group's 16-bit length round instead.
        {SCENOVACHANNELGROUPENCODER_ENCODECHANNELGROUP_GROUPTOOLARGE, true,
         "ScenovaChannelgroupEncoder::EncodeChannelgroup() Error  \n\t  The channel group is larger than 65535 "
         "bytes. Send fewer values or a shorter name. "
         "(SCENOVACHANNELGROUPENCODER_ENCODECHANNELGROUP_GROUPTOOLARGE)"},
    };
    return kTexts;
}

}  // namespace

void RegisterReferenceLibrary()
{
    static const bool registered = [] {
        RegisterArchiveLibrary();
        RegisterSettingsLibrary();
        ZErrorMap::GetInstance().AddEntries(ReferenceErrorTexts());
        return true;
    }();
    (void)registered;
}
