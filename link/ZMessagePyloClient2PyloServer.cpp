/*
 * Defines the requests a client sends to the server: their registered class ids, their
 * constructors and the common way of sending them. Most requests put one 16-bit number into the
 * base class and further fields into members of their own. The send helper passes a finished
 * message to the issuer's command connection and derives its error codes from the class id. A
 * set-up is compressed while its message is built, and a failure there is held until the message
 * is encoded. The remote update instead folds its values into one XML text.
 */
#include "link/ZMessagePyloClient2PyloServer.h"

#include <sstream>

#include <pugixml.hpp>

#include "core/Status.h"
#include "core/ZErrorReport.h"
#include "link/ZPyloConnectionClient.h"
#include "link/internal/LinkReport.h"
#include "net/ZMessageEmpty.h"
#include "net/ZMessageString.h"
#include "net/ZNetObject.h"

// Each id in this table stands again as a literal in the constructors of its class, so the two
// must be changed together. SendFromClient multiplies the id by 100, which gives each class its
// own block of error codes: 1380 owns 138000 to 138099, and 1381 starts at 138100.
VORN_DEFINE_CLASS(ZMessagePyloClient2PyloServer_ping, ZMessageEmpty, 1380)
VORN_DEFINE_CLASS(ZMessagePyloClient2PyloServer_disconnect, ZMessageEmpty, 1381)
VORN_DEFINE_CLASS(ZMessagePyloClient2PyloServer_acknowledgment, ZMessageAcknowledgement, 1382)
VORN_DEFINE_CLASS(ZMessagePyloClient2PyloServer_subscribeToNotifications, ZMessageUnsignedShort, 1383)
// These two register another parent than their C++ base, as the registries
// of every version have them: joinMeasurementRun below ZMessageEmpty (151),
// controlMessage below ZMessageString (153). Kind tests by class id follow
// the registered parent.
VORN_DEFINE_CLASS(ZMessagePyloClient2PyloServer_joinMeasurementRun, ZMessageEmpty, 1384)
VORN_DEFINE_CLASS(ZMessagePyloClient2PyloServer_controlMessage, ZMessageString, 1385)
VORN_DEFINE_CLASS(ZMessagePyloClient2PyloServer_queueGlobalActionEnumerate, ZMessageUnsignedShort, 1386)
VORN_DEFINE_CLASS(ZMessagePyloClient2PyloServer_queueGlobalActionDescribe, ZMessageUnsignedShort, 1387)
VORN_DEFINE_CLASS(ZMessagePyloClient2PyloServer_queueGlobalActionInitialise, ZMessageUnsignedShort, 1388)
VORN_DEFINE_CLASS(ZMessagePyloClient2PyloServer_queueGlobalActionResume, ZMessageUnsignedShort, 1389)
VORN_DEFINE_CLASS(ZMessagePyloClient2PyloServer_queueGlobalActionDisable, ZMessageUnsignedShort, 1390)
VORN_DEFINE_CLASS(ZMessagePyloClient2PyloServer_queueGlobalActionShutdown, ZMessageUnsignedShort, 1391)
VORN_DEFINE_CLASS(ZMessagePyloClient2PyloServer_queueInputActionArm, ZMessageUnsignedShort, 1392)
VORN_DEFINE_CLASS(ZMessagePyloClient2PyloServer_queueInputActionStart, ZMessageUnsignedShort, 1393)
VORN_DEFINE_CLASS(ZMessagePyloClient2PyloServer_queueInputActionSample, ZMessageUnsignedShort, 1394)
VORN_DEFINE_CLASS(ZMessagePyloClient2PyloServer_queueInputActionStop, ZMessageUnsignedShort, 1395)
VORN_DEFINE_CLASS(ZMessagePyloClient2PyloServer_queueInputActionDisarm, ZMessageUnsignedShort, 1396)
VORN_DEFINE_CLASS(ZMessagePyloClient2PyloServer_queueOutputActionStart, ZMessageUnsignedShort, 1397)
VORN_DEFINE_CLASS(ZMessagePyloClient2PyloServer_queueOutputActionSample, ZMessageUnsignedShort, 1398)
VORN_DEFINE_CLASS(ZMessagePyloClient2PyloServer_queueOutputActionStop, ZMessageUnsignedShort, 1399)
VORN_DEFINE_CLASS(ZMessagePyloClient2PyloServer_subscribeToOutputChannelGroup, ZMessageUnsignedShort, 1400)
VORN_DEFINE_CLASS(ZMessagePyloClient2PyloServer_subscribeToFeedbackChannel, ZMessageUnsignedShort, 1401)
VORN_DEFINE_CLASS(ZMessagePyloClient2PyloServer_dumpLog, ZMessageString, 1402)
VORN_DEFINE_CLASS(ZMessagePyloClient2PyloServer_queueGlobalActionKill, ZMessageUnsignedShort, 1403)
VORN_DEFINE_CLASS(ZMessagePyloClient2PyloServer_queueGlobalActionRemoteUpdate, ZMessageString, 1404)

namespace link_internal {

// Returns 0 once the connection's Send has reported success. A null issuer and an issuer without a
// command connection end alike: nothing is sent and the same error is set.
int SendFromClient(ZMessage& message, ZPyloConnectionClient* issuer)
{
    const int classId = message.GetClassID();
    ZNetObject* connection = issuer != nullptr ? issuer->GetCommandConnection() : nullptr;
    // No lower call has failed here, so this sets a root error instead of adding to one. For a
    // ping the code is 1380 * 100 + 1 = 138001.
    if (connection == nullptr) return SetRootErrorFromMap(classId * 100 + 1, &message);
    if (connection->Send(message) == 0) return 0;
    // Send has already failed, so this code is added to the error as a further level. For a ping
    // it is 138000, which keeps a failed send distinct from the 138001 of a missing connection.
    return AddCascadedError(classId * 100, &message);
}

}  // namespace link_internal

ZMessagePyloClient2PyloServer_ping::ZMessagePyloClient2PyloServer_ping()
{
    // The log call stands in the body because the base class and the members are complete by then,
    // so the pointer refers to a constructed message.
    linkreport::LogConstruction(1380, this);
}

ZMessagePyloClient2PyloServer_disconnect::ZMessagePyloClient2PyloServer_disconnect()
{
    linkreport::LogConstruction(1381, this);
}

// The reference number goes straight to the base class; nothing is kept beside it here.
ZMessagePyloClient2PyloServer_acknowledgment::ZMessagePyloClient2PyloServer_acknowledgment(uint16_t referenceNumber)
    : ZMessageAcknowledgement(referenceNumber)
{
    linkreport::LogConstruction(1382, this);
}

// The second argument, not the first, becomes the base class value. Swapped arguments would still
// compile, and a subscribe value above 65535 would lose its upper bits: 70000 would arrive as
// 70000 - 65536 = 4464.
ZMessagePyloClient2PyloServer_subscribeToNotifications::ZMessagePyloClient2PyloServer_subscribeToNotifications(
    uint32_t subscribe, uint16_t parameter)
    : ZMessageUnsignedShort(parameter), m_subscribe(subscribe)
{
    linkreport::LogConstruction(1383, this);
}

// For requests whose one argument is the request id, held as the base class value. A request with
// more to carry, such as the initialise one, needs constructors written out below.
#define VORN_ID_REQUEST_CONSTRUCTOR(ClassName, id)                                  \
    ClassName::ClassName(uint16_t requestId) : ZMessageUnsignedShort(requestId)     \
    {                                                                               \
        linkreport::LogConstruction(id, this);                                      \
    }
// This class belongs in the list although it is registered below ZMessageEmpty: the constructor
// has to name the C++ base, which is ZMessageUnsignedShort.
VORN_ID_REQUEST_CONSTRUCTOR(ZMessagePyloClient2PyloServer_joinMeasurementRun, 1384)
VORN_ID_REQUEST_CONSTRUCTOR(ZMessagePyloClient2PyloServer_queueGlobalActionEnumerate, 1386)
VORN_ID_REQUEST_CONSTRUCTOR(ZMessagePyloClient2PyloServer_queueGlobalActionDescribe, 1387)
VORN_ID_REQUEST_CONSTRUCTOR(ZMessagePyloClient2PyloServer_queueGlobalActionResume, 1389)
VORN_ID_REQUEST_CONSTRUCTOR(ZMessagePyloClient2PyloServer_queueGlobalActionDisable, 1390)
VORN_ID_REQUEST_CONSTRUCTOR(ZMessagePyloClient2PyloServer_queueGlobalActionShutdown, 1391)
VORN_ID_REQUEST_CONSTRUCTOR(ZMessagePyloClient2PyloServer_queueGlobalActionKill, 1403)
#undef VORN_ID_REQUEST_CONSTRUCTOR

ZMessagePyloClient2PyloServer_controlMessage::ZMessagePyloClient2PyloServer_controlMessage()
    : ZMessageUnsignedShort(0xFFFF)
{
    linkreport::LogConstruction(1385, this);
}

// Here the base class value is the handle, whereas the queued actions keep their request id there.
ZMessagePyloClient2PyloServer_controlMessage::ZMessagePyloClient2PyloServer_controlMessage(uint16_t handle,
                                                                                           const std::string& text)
    : ZMessageUnsignedShort(handle), m_text(text)
{
    linkreport::LogConstruction(1385, this);
}

// Starts with request id 0 and leaves the set-up as its own type initialises it, for example
// before a Decode fills the message.
ZMessagePyloClient2PyloServer_queueGlobalActionInitialise::ZMessagePyloClient2PyloServer_queueGlobalActionInitialise()
    : InitialiseFields(0)
{
    linkreport::LogConstruction(1388, this);
}

ZMessagePyloClient2PyloServer_queueGlobalActionInitialise::ZMessagePyloClient2PyloServer_queueGlobalActionInitialise(
    uint16_t requestId, const std::string& setup)
    : InitialiseFields(requestId)
{
    linkreport::LogConstruction(1388, this);
    // The set-up is only sent from here: the block alone, not a copy of the
    // text beside it (a set-up for hundreds of LEDs is most of a megabyte).
    BestEffort(m_setup.CompressBlock(setup));   // kept in the field; Encode reports it
}

// Takes over a set-up that is already compressed, so the work is not repeated for each message
// that carries it.
ZMessagePyloClient2PyloServer_queueGlobalActionInitialise::ZMessagePyloClient2PyloServer_queueGlobalActionInitialise(
    uint16_t requestId, const PyloCompressedText& setup)
    : InitialiseFields(requestId)
{
    linkreport::LogConstruction(1388, this);
    // Block and status belong together. Without the status, a set-up whose compression had failed
    // would pass the check in Encode and go out with whatever its block holds.
    m_setup.block = setup.block;
    m_setup.status = setup.status;
}

// Returns the stored compression status before anything is written, so a refused message leaves
// the cursor untouched by this class.
int ZMessagePyloClient2PyloServer_queueGlobalActionInitialise::Encode(WireWriter& cursor)
{
    // A set-up that could not be compressed must not go out as an empty block
    // that the service would take for a valid, empty set-up.
    if (m_setup.status != 0) return m_setup.status;
    return InitialiseFields::Encode(cursor);
}

int ZMessagePyloClient2PyloServer_queueGlobalActionInitialise::Decode(WireReader& cursor)
{
    // The order matters: the fields must be read before the status of the set-up says anything
    // about this message, and a read error is returned first.
    if (const int result = InitialiseFields::Decode(cursor); result != 0) return result;
    // Reading the fields can succeed while the set-up itself is unusable, so its status decides
    // the final result.
    return m_setup.status;
}

// The handle comes first in the argument list, but the base class gets the request id: (3, 41)
// gives the value 41 and m_handle 3. Both are uint16_t, so the compiler does not notice a swap.
// The output actions further down split them the same way, with the request id as their last
// argument.
#define VORN_INPUT_ACTION_CONSTRUCTOR(ClassName, id)                                                  \
    ClassName::ClassName(uint16_t handle, uint16_t requestId) : ZMessageUnsignedShort(requestId), m_handle(handle) \
    {                                                                                                 \
        linkreport::LogConstruction(id, this);                                                        \
    }
VORN_INPUT_ACTION_CONSTRUCTOR(ZMessagePyloClient2PyloServer_queueInputActionArm, 1392)
VORN_INPUT_ACTION_CONSTRUCTOR(ZMessagePyloClient2PyloServer_queueInputActionStart, 1393)
VORN_INPUT_ACTION_CONSTRUCTOR(ZMessagePyloClient2PyloServer_queueInputActionSample, 1394)
VORN_INPUT_ACTION_CONSTRUCTOR(ZMessagePyloClient2PyloServer_queueInputActionStop, 1395)
VORN_INPUT_ACTION_CONSTRUCTOR(ZMessagePyloClient2PyloServer_queueInputActionDisarm, 1396)
#undef VORN_INPUT_ACTION_CONSTRUCTOR

#define VORN_OUTPUT_ACTION_CONSTRUCTORS(ClassName, id)                                                       \
    ClassName::ClassName() : ZMessageUnsignedShort(0)                                                        \
    {                                                                                                        \
        linkreport::LogConstruction(id, this);                                                               \
    }                                                                                                        \
    ClassName::ClassName(uint16_t handle, uint16_t argument, const std::string& text, uint16_t requestId)    \
        : ZMessageUnsignedShort(requestId), m_argument(argument), m_handle(handle), m_text(text)             \
    {                                                                                                        \
        linkreport::LogConstruction(id, this);                                                               \
    }
VORN_OUTPUT_ACTION_CONSTRUCTORS(ZMessagePyloClient2PyloServer_queueOutputActionStart, 1397)
VORN_OUTPUT_ACTION_CONSTRUCTORS(ZMessagePyloClient2PyloServer_queueOutputActionSample, 1398)
VORN_OUTPUT_ACTION_CONSTRUCTORS(ZMessagePyloClient2PyloServer_queueOutputActionStop, 1399)
#undef VORN_OUTPUT_ACTION_CONSTRUCTORS

ZMessagePyloClient2PyloServer_subscribeToOutputChannelGroup::ZMessagePyloClient2PyloServer_subscribeToOutputChannelGroup(
    uint16_t handle, uint32_t group, uint16_t subscribe)
    : ZMessageUnsignedShort(handle), m_group(group), m_subscribe(subscribe)
{
    linkreport::LogConstruction(1400, this);
}

// The flag is stored as exactly 1 or 0. The output channel group request above differs: it takes a
// number and stores it as given.
ZMessagePyloClient2PyloServer_subscribeToFeedbackChannel::ZMessagePyloClient2PyloServer_subscribeToFeedbackChannel(
    uint16_t handle, uint32_t channel, bool subscribe)
    : ZMessageUnsignedShort(handle), m_channel(channel), m_subscribe(subscribe ? 1 : 0)
{
    linkreport::LogConstruction(1401, this);
}

ZMessagePyloClient2PyloServer_dumpLog::ZMessagePyloClient2PyloServer_dumpLog(const std::string& text)
    : ZMessageString(text, 0)
{
    linkreport::LogConstruction(1402, this);
}

// Sets neither a request id nor a text here; the other constructor supplies both.
ZMessagePyloClient2PyloServer_queueGlobalActionRemoteUpdate::ZMessagePyloClient2PyloServer_queueGlobalActionRemoteUpdate()
{
    linkreport::LogConstruction(1404, this);
}

// The document has to be built in the body, so the base class starts without the text and receives
// it in the last step. The log call therefore runs before the message has its content.
ZMessagePyloClient2PyloServer_queueGlobalActionRemoteUpdate::ZMessagePyloClient2PyloServer_queueGlobalActionRemoteUpdate(
    uint16_t requestId, const std::string& deviceId, const std::string& serialNumber, const std::string& parameters)
    : m_requestId(requestId)
{
    linkreport::LogConstruction(1404, this);
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("RemoteUpdateConfiguration");
    // The text is set through a C string, so a value with an embedded null character ends there.
    // An empty value still leaves its element in the document, because the element is appended
    // first.
    root.append_child("DeviceId").text().set(deviceId.c_str());
    root.append_child("SerialNumber").text().set(serialNumber.c_str());
    // The parameters are stored as character data, not as child elements. Saving escapes them, so
    // a<b is written as a&lt;b, and parameters that are XML themselves come back as text when the
    // document is parsed.
    root.append_child("Parameters").text().set(parameters.c_str());
    std::ostringstream text;
    // Raw format writes no indentation or line breaks, which also leaves the empty indent argument
    // without effect, and the second flag drops the XML declaration. The text thus begins directly
    // with the root element.
    document.save(text, "", pugi::format_raw | pugi::format_no_declaration);
    GetValue() = text.str();
}
