// Channel groups as the host streams them to the viewer. Input: the group's
// bytes; callbacks of every type listen on the first channels of the groups
// "Out" 0 and "std" 7.
//
// Checks: decoding reads nothing beyond the bytes (the sanitizer sees it);
// the result is 0 or one of the decoder's codes, which is then the thread's
// root error; every value reaches the callback of its own type.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Status.h"
#include "core/ZErrorHandler.h"
#include "fuzz/FuzzSupport.h"
#include "viewer_control/ScenovaChannelgroupDecoder.h"
#include "viewer_control/ViewerControlRegistration.h"

namespace {

template <class Interface, class Value>
class Counting final : public Interface {
public:
    void OnValue(Value* value) override
    {
        FUZZ_CHECK(value != nullptr);
        ++values;
    }
    void SetScaleFactor(float) override {}
    void SetMeaningfulThreshold(float) override {}
    void SetNominalThreshold(float) override {}
    int values = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (RegisterViewerControlLibrary(), true);
    (void)registered;
    static Counting<ZValueDecodingCallbackInterface1D, ZValue1D> scalar;
    static Counting<ZValueDecodingCallbackInterface3D, ZValue3D> point;
    static Counting<ZValueDecodingCallbackInterface6D, ZValue6D> pose;
    ScenovaChannelgroupDecoder decoder;
    for (const char* name : {"Out", "std"}) {
        const int group = name[0] == 'O' ? 0 : 7;
        BestEffort(decoder.Register1D(name, group, 0, &scalar));
        BestEffort(decoder.Register3D(name, group, 1, &point));
        BestEffort(decoder.Register6D(name, group, 2, &pose));
    }
    const int result = decoder.DecodeChannelgroup(data, size);
    FUZZ_CHECK(result == 0 || result == SCENOVACHANNELGROUPDECODER_DECODECHANNELGROUP_TYPEMISMATCH ||
               result == SCENOVACHANNELGROUPDECODER_DECODECHANNELGROUP_TRUNCATED ||
               result == SCENOVACHANNELGROUPDECODER_DECODECHANNELGROUP_UNKNOWNVALUETYPE);
    if (result != 0) FUZZ_CHECK(GetThreadErrorHandler()->GetErrorCode() == result);
    return 0;
}
