// The remote-control messages as a client or a program may send them.
// Input: the class id (u16, little-endian), then the payload. The class
// registry makes the object, as the connection does.
//
// Checks: a payload a message takes whole encodes to the same bytes (a
// cycle's values but for their NaNs), and those decode into a new object
// that encodes to them again.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "command/remote/RemoteRegistration.h"
#include "command/remote/ZMessageVornServer2VornClient.h"
#include "core/ZAnyObject.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/WireRoundTrip.h"
#include "net/ZMessage.h"

namespace {

constexpr int kFirstRemoteClass = 1542;
constexpr int kLastRemoteClass = 1570;

std::unique_ptr<ZMessage> MakeRemoteMessage(int classId)
{
    std::unique_ptr<ZAnyObject> made = ZAnyObject::CreateObject(classId);
    auto* message = dynamic_cast<ZMessage*>(made.get());
    if (message == nullptr) return nullptr;
    made.release();
    return std::unique_ptr<ZMessage>(message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RegisterLibraries();
    RegisterRemoteLibrary();
    if (size < 2) return 0;
    const int classId = data[0] | data[1] << 8;
    if (classId < kFirstRemoteClass || classId > kLastRemoteClass) return 0;
    if (MakeRemoteMessage(classId) == nullptr) return 0;
    const wireroundtrip::Bytes payload(data + 2, data + size);
    const bool keepsEveryBit = classId != ZMessageVornServer2VornClient_cycle::ClassInfo().m_classId;
    wireroundtrip::Check<ZMessage>([classId] { return MakeRemoteMessage(classId); }, payload, keepsEveryBit);
    return 0;
}
