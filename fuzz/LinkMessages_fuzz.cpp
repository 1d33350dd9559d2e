// The controller link's messages and controller events as a peer sends them.
// Input: the class id (u16, little-endian, as the event notification carries
// it), then the payload. The class registry makes the object, as the
// connection and the event notification do.
//
// Checks: a payload a message or event takes whole encodes to the same bytes
// (a cycle's values but for their NaNs), and those decode into a new object that encodes to them again; describing
// a decoded event (what the worker shows) never fails.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/ZAnyObject.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/WireRoundTrip.h"
#include "link/LinkRegistration.h"
#include "link/ZCoreEvent.h"
#include "link/ZMessagePyloServer2PyloClient.h"
#include "net/ZMessage.h"

namespace {

// Makes a new object of the class, or null when it is not of kind T.
template <class T>
std::unique_ptr<T> Make(int classId)
{
    std::unique_ptr<ZAnyObject> made = ZAnyObject::CreateObject(classId);
    auto* typed = dynamic_cast<T*>(made.get());
    if (typed == nullptr) return nullptr;
    made.release();
    return std::unique_ptr<T>(typed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RegisterLibraries();
    RegisterLinkLibrary();
    if (size < 2) return 0;
    const int classId = data[0] | data[1] << 8;
    const wireroundtrip::Bytes payload(data + 2, data + size);

    if (ZAnyObject::IsKindOf(classId, ZMessage::ClassInfo().m_classId) == 1) {
        if (Make<ZMessage>(classId) == nullptr) return 0;
        // Measured values come back with every NaN alike (a 6D value that is
        // no frame as twelve NaNs): the cycle is compared through its second
        // encoding alone.
        const bool keepsEveryBit = classId != ZMessagePyloServer2PyloClient_cycle::ClassInfo().m_classId;
        const std::unique_ptr<ZMessage> message = wireroundtrip::Check<ZMessage>(
            [classId] { return Make<ZMessage>(classId); }, payload, keepsEveryBit);
        if (auto* notification = dynamic_cast<ZMessagePyloServer2PyloClient_eventNotification*>(message.get())) {
            FUZZ_CHECK(notification->GetEvent() != nullptr);
            FUZZ_CHECK(!notification->GetEvent()->GetDescription().empty());
        }
    } else if (ZAnyObject::IsKindOf(classId, ZCoreEvent::ClassInfo().m_classId) == 1) {
        if (Make<ZCoreEvent>(classId) == nullptr) return 0;
        const std::unique_ptr<ZCoreEvent> event =
            wireroundtrip::Check<ZCoreEvent>([classId] { return Make<ZCoreEvent>(classId); }, payload, true);
        if (event != nullptr) FUZZ_CHECK(!event->GetDescription().empty());
    }
    return 0;
}
