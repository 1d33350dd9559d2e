#pragma once
// The interfaces through which the channel-group decoder hands one measured
// value to the scene mapping registered for its channel. A mapping attaches
// itself to the decoder under its channel's identity (control path name,
// group number, channel number); the decoder then calls OnValue with its own
// reused value object, valid only during the call. The decoder does not own
// its callbacks: the viewer component does, and clears the decoder's
// registrations before it deletes them. One thread (the viewer's).

#include <string>

class ScenovaChannelgroupDecoder;
class ZValue1D;
class ZValue3D;
class ZValue6D;

class ZValueDecodingCallbackInterface {
public:
    virtual ~ZValueDecodingCallbackInterface();
    // Registers this callback with the decoder for the channel: 0, or the
    // code of the refusal with this interface's cascaded error on top.
    [[nodiscard]] virtual int AttachToDecoder(const std::string& controlPathName, int groupNumber,
                                              unsigned int channelNumber, ScenovaChannelgroupDecoder* decoder) = 0;
};

// The typed forms, one per value type a mapping takes (there is none for
// time values). Thresholds only store the value; it takes effect with the
// next OnValue. AttachToDecoder registers with the decoder's registration of
// the type and adds the form's own cascaded error when refused.
template <class Value>
class ZValueDecodingCallbackInterfaceOf : public ZValueDecodingCallbackInterface {
public:
    [[nodiscard]] int AttachToDecoder(const std::string& controlPathName, int groupNumber, unsigned int channelNumber,
                        ScenovaChannelgroupDecoder* decoder) override;
    virtual void OnValue(Value* value) = 0;
    virtual void SetScaleFactor(float factor) = 0;
    virtual void SetMeaningfulThreshold(float threshold) = 0;
    virtual void SetNominalThreshold(float threshold) = 0;
};

using ZValueDecodingCallbackInterface1D = ZValueDecodingCallbackInterfaceOf<ZValue1D>;
using ZValueDecodingCallbackInterface3D = ZValueDecodingCallbackInterfaceOf<ZValue3D>;
using ZValueDecodingCallbackInterface6D = ZValueDecodingCallbackInterfaceOf<ZValue6D>;

extern template class ZValueDecodingCallbackInterfaceOf<ZValue1D>;
extern template class ZValueDecodingCallbackInterfaceOf<ZValue3D>;
extern template class ZValueDecodingCallbackInterfaceOf<ZValue6D>;
