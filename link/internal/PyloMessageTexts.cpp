// The error texts of the Pylo message classes and their registration. Every
// text follows one pattern (the class, the operation, "Error.", the code name
// in parentheses), so the table holds only what differs: class, operation,
// form and the code name's suffix, which is spelled irregularly
// (ACKNOWLEGMENT, some with the operation, some without) as logs and
// exports carry it.

#include <string>
#include <vector>

#include "link/ZMessagePyloClient2PyloServer.h"
#include "link/ZMessagePyloServer2PyloClient.h"
#include "link/ZPyloConfigMessages.h"
#include "link/internal/LinkErrorTexts.h"

namespace {

// Each value picks the wording MakeText puts between the head and the code name. Plain adds
// nothing, NoConnectionNoBlank differs from NoConnection only by the missing blank before the
// parenthesis, and IsRoot returns true for all but Plain. A new value needs its own case in
// MakeText, or its text ends after the head.
enum class Form { Plain, NoConnection, NoConnectionNoBlank, NotEvent, NotCreatable };

// One error of a class. MakeText turns operation, form and suffix into the text, and
// PyloMessageErrorTexts puts code beside it in the table.
struct CodeRow {
    int code;
    const char* operation;
    Form form;
    // Held as a std::string rather than a pointer, because Service joins it from a stem at run
    // time. The direction prefix is left out here, since MakeText adds it.
    std::string suffix;
};

// One message class with its errors. The order of codes matters twice: MessageRows changes some
// entries by index, and PyloMessageErrorTexts pairs texts with codes by position.
struct ClassRow {
    // A bare string that the build does not check against the real class, so renaming a class
    // means changing it here as well as in RegisterPyloMessageClasses.
    const char* className;
    bool request;   // prefix ZMESSAGEPYLOCLIENT2PYLOSERVER_, else ZMESSAGEPYLOSERVER2PYLOCLIENT_
    std::vector<CodeRow> codes;
};

constexpr const char* kGen = "GenerateEvent";
constexpr const char* kReact = "ReactToEvent";

// The usual three codes of a request: sending failed, no connection, and the
// (never raised) reaction.
ClassRow Request(const char* name, int id, const char* send, const char* noConnection, const char* react)
{
    // The id times 100 is the base of the codes, so 1381 yields 138100 for sending and 138101 for
    // no connection. Both suffixes become std::string objects here and must not be null.
    ClassRow row{name, true,
                 {{id * 100, kGen, Form::Plain, send}, {id * 100 + 1, kGen, Form::NoConnection, noConnection}}};
    // A null react leaves the row with two codes, as for acknowledgment and controlMessage. The
    // test has to come first, since a std::string cannot be made from a null pointer.
    if (react != nullptr) row.codes.push_back({id * 100 + 2, kReact, Form::Plain, react});
    return row;
}

// The usual three codes of a service message.
ClassRow Service(const char* name, int id, const std::string& stem)
{
    // All three suffixes grow from one stem: 1364 with DISCONNECT gives 136400
    // DISCONNECT_GENERATEEVENT, 136401 DISCONNECT_GENERATEEVENT_NOCONNECTION and 136402
    // DISCONNECT_REACTTOEVENT. MessageRows relies on this order when it changes entries 1 and 2.
    return {name, false, {{id * 100, kGen, Form::Plain, stem + "_GENERATEEVENT"},
                          {id * 100 + 1, kGen, Form::NoConnection, stem + "_GENERATEEVENT_NOCONNECTION"},
                          {id * 100 + 2, kReact, Form::Plain, stem + "_REACTTOEVENT"}}};
}

// Builds the rows afresh on each call. PyloMessageErrorTexts calls it twice and matches the
// results by position, so it must return the same rows in the same order each time. The rows are
// not sorted by code: id 1403 stands between 1391 and 1392, and the service messages from 1364 on
// follow the requests, so a search of the table cannot assume ascending codes.
std::vector<ClassRow> MessageRows()
{
    std::vector<ClassRow> rows;
    // Written out because Request makes at most three codes, and ping has a fourth, 138003, for a
    // missing connection while reacting.
    rows.push_back({"ZMessagePyloClient2PyloServer_ping", true,
                    {{138000, kGen, Form::Plain, "PING_GENERATEEVENT"},
                     {138001, kGen, Form::NoConnection, "PING_GENERATEEVENT_NOCONNECTION"},
                     {138002, kReact, Form::Plain, "PING_REACTTOEVENT"},
                     {138003, kReact, Form::NoConnection, "PING_REACTTOEVENT_NOCONNECTION"}}});
    rows.push_back(Request("ZMessagePyloClient2PyloServer_disconnect", 1381, "DISCONNECT_GENERATEEVENT",
                           "DISCONNECT_GENERATEEVENT_NOCONNECTION", "DISCONNECT_REACTTOEVENT"));
    // The two suffixes spell the first word differently, so a single stem as in Service could not
    // yield both. The null drops code 138202.
    rows.push_back(Request("ZMessagePyloClient2PyloServer_acknowledgment", 1382, "ACKNOWLEGMENT_GENERATEEVENT",
                           "ACKNOWLEDGMENT_GENERATEEVENT_NOCONNECTION", nullptr));
    rows.push_back(Request("ZMessagePyloClient2PyloServer_subscribeToNotifications", 1383,
                           "SUBSCRIBETONOTIFICATIONS_GENERATEEVENT", "SUBSCRIBETONOTIFICATIONS_GENERATEEVENT_NOCONNECTION",
                           "SUBSCRIBETONOTIFICATIONS_REACTTOEVENT"));
    // The suffixes here start with ACKNOWLEDGMENT_ although the class name does not; a code name
    // comes from this table alone and is not derived from className.
    rows.push_back(Request("ZMessagePyloClient2PyloServer_joinMeasurementRun", 1384,
                           "ACKNOWLEDGMENT_JOINMEASUREMENTRUN_GENERATEEVENT",
                           "ACKNOWLEDGMENT_JOINMEASUREMENTRUN_GENERATEEVENT_NOCONNECTION",
                           "ACKNOWLEDGMENT_JOINMEASUREMENTRUN_REACTTOEVENT"));
    rows.push_back(Request("ZMessagePyloClient2PyloServer_controlMessage", 1385, "CONTROLMESSAGE_GENERATEEVENT",
                           "CONTROLMESSAGE_GENERATEEVENT_NOCONNECTION", nullptr));
    // From here to queueGlobalActionResume the no-connection suffix lacks GENERATEEVENT, while
    // queueGlobalActionDisable, queueGlobalActionShutdown and queueGlobalActionKill include it. A
    // row copied from a neighbour can therefore carry the wrong pattern.
    rows.push_back(Request("ZMessagePyloClient2PyloServer_queueGlobalActionEnumerate", 1386,
                           "QUEUEGLOBALACTIONENUMERATE_GENERATEEVENT", "QUEUEGLOBALACTIONENUMERATE_NOCONNECTION",
                           "QUEUEGLOBALACTIONENUMERATE_REACTTOEVENT"));
    rows.push_back(Request("ZMessagePyloClient2PyloServer_queueGlobalActionDescribe", 1387,
                           "QUEUEGLOBALACTIONDESCRIBE_GENERATEEVENT", "QUEUEGLOBALACTIONDESCRIBE_NOCONNECTION",
                           "QUEUEGLOBALACTIONDESCRIBE_REACTTOEVENT"));
    rows.push_back(Request("ZMessagePyloClient2PyloServer_queueGlobalActionInitialise", 1388,
                           "QUEUEGLOBALACTIONINITIALISE_GENERATEEVENT", "QUEUEGLOBALACTIONINITIALISE_NOCONNECTION",
                           "QUEUEGLOBALACTIONINITIALISE_REACTTOEVENT"));
    rows.push_back(Request("ZMessagePyloClient2PyloServer_queueGlobalActionResume", 1389,
                           "QUEUEGLOBALACTIONRESUME_GENERATEEVENT", "QUEUEGLOBALACTIONRESUME_NOCONNECTION",
                           "QUEUEGLOBALACTIONRESUME_REACTTOEVENT"));
    rows.push_back(Request("ZMessagePyloClient2PyloServer_queueGlobalActionDisable", 1390,
                           "QUEUEGLOBALACTIONDISABLE_GENERATEEVENT", "QUEUEGLOBALACTIONDISABLE_GENERATEEVENT_NOCONNECTION",
                           "QUEUEGLOBALACTIONDISABLE_REACTTOEVENT"));
    rows.push_back(Request("ZMessagePyloClient2PyloServer_queueGlobalActionShutdown", 1391,
                           "QUEUEGLOBALACTIONSHUTDOWN_GENERATEEVENT",
                           "QUEUEGLOBALACTIONSHUTDOWN_GENERATEEVENT_NOCONNECTION",
                           "QUEUEGLOBALACTIONSHUTDOWN_REACTTOEVENT"));
    rows.push_back(Request("ZMessagePyloClient2PyloServer_queueGlobalActionKill", 1403,
                           "QUEUEGLOBALACTIONKILL_GENERATEEVENT", "QUEUEGLOBALACTIONKILL_GENERATEEVENT_NOCONNECTION",
                           "QUEUEGLOBALACTIONKILL_REACTTOEVENT"));
    // The input and output actions, ids 1392 to 1399, all use the short no-connection suffix
    // without GENERATEEVENT.
    rows.push_back(Request("ZMessagePyloClient2PyloServer_queueInputActionArm", 1392, "QUEUEINPUTACTIONARM_GENERATEEVENT",
                           "QUEUEINPUTACTIONARM_NOCONNECTION", "QUEUEINPUTACTIONARM_REACTTOEVENT"));
    rows.push_back(Request("ZMessagePyloClient2PyloServer_queueInputActionStart", 1393,
                           "QUEUEINPUTACTIONSTART_GENERATEEVENT", "QUEUEINPUTACTIONSTART_NOCONNECTION",
                           "QUEUEINPUTACTIONSTART_REACTTOEVENT"));
    rows.push_back(Request("ZMessagePyloClient2PyloServer_queueInputActionSample", 1394,
                           "QUEUEINPUTACTIONSAMPLE_GENERATEEVENT", "QUEUEINPUTACTIONSAMPLE_NOCONNECTION",
                           "QUEUEINPUTACTIONSAMPLE_REACTTOEVENT"));
    rows.push_back(Request("ZMessagePyloClient2PyloServer_queueInputActionStop", 1395, "QUEUEINPUTACTIONSTOP_GENERATEEVENT",
                           "QUEUEINPUTACTIONSTOP_NOCONNECTION", "QUEUEINPUTACTIONSTOP_REACTTOEVENT"));
    rows.push_back(Request("ZMessagePyloClient2PyloServer_queueInputActionDisarm", 1396,
                           "QUEUEINPUTACTIONDISARM_GENERATEEVENT", "QUEUEINPUTACTIONDISARM_NOCONNECTION",
                           "QUEUEINPUTACTIONDISARM_REACTTOEVENT"));
    rows.push_back(Request("ZMessagePyloClient2PyloServer_queueOutputActionStart", 1397,
                           "QUEUEOUTPUTACTIONSTART_GENERATEEVENT", "QUEUEOUTPUTACTIONSTART_NOCONNECTION",
                           "QUEUEOUTPUTACTIONSTART_REACTTOEVENT"));
    rows.push_back(Request("ZMessagePyloClient2PyloServer_queueOutputActionSample", 1398,
                           "QUEUEOUTPUTACTIONSAMPLE_GENERATEEVENT", "QUEUEOUTPUTACTIONSAMPLE_NOCONNECTION",
                           "QUEUEOUTPUTACTIONSAMPLE_REACTTOEVENT"));
    rows.push_back(Request("ZMessagePyloClient2PyloServer_queueOutputActionStop", 1399,
                           "QUEUEOUTPUTACTIONSTOP_GENERATEEVENT", "QUEUEOUTPUTACTIONSTOP_NOCONNECTION",
                           "QUEUEOUTPUTACTIONSTOP_REACTTOEVENT"));
    rows.push_back(Request("ZMessagePyloClient2PyloServer_subscribeToOutputChannelGroup", 1400,
                           "SUBSCRIBETOOUTPUTCHANNELGROUP_GENERATEEVENT",
                           "SUBSCRIBETOOUPUTCHANNELGROUP_GENERATEEVENT_NOCONNECTION",
                           "SUBSCRIBETOOUTPUTCHANNELGROUP_REACTTOEVENT"));
    rows.push_back(Request("ZMessagePyloClient2PyloServer_subscribeToFeedbackChannel", 1401,
                           "SUBSCRIBETOFEEDBACKCHANNEL_GENERATEEVENT",
                           "SUBSCRIBETOFEEDBACKCHANNEL_GENERATEEVENT_NOCONNECTION",
                           "SUBSCRIBETOFEEDBACKCHANNEL_REACTTOEVENT"));
    rows.push_back(Request("ZMessagePyloClient2PyloServer_dumpLog", 1402, "DUMPLOG_GENERATEEVENT",
                           "DUMPLOG_GENERATEEVENT_NOCONNECTION", "DUMPLOG_REACTTOEVENT"));
    // Two stems meet in one class: 140400 and 140402 carry LAUNCHMORVIT, 140401 the name of the
    // action. A log search by class name still finds all three, because MakeText starts each text
    // with className.
    rows.push_back(Request("ZMessagePyloClient2PyloServer_queueGlobalActionRemoteUpdate", 1404,
                           "LAUNCHMORVIT_GENERATEEVENT", "QUEUEGLOBALACTIONREMOTEUPDATE_GENERATEEVENT_NOCONNECTION",
                           "LAUNCHMORVIT_REACTTOEVENT"));

    rows.push_back(Service("ZMessagePyloServer2PyloClient_disconnect", 1364, "DISCONNECT"));
    // Service would add a reaction code 136502 and use one spelling for both suffixes, so this row
    // lists its two codes itself.
    rows.push_back({"ZMessagePyloServer2PyloClient_acknowledgment", false,
                    {{136500, kGen, Form::Plain, "ACKNOWLEGMENT_GENERATEEVENT"},
                     {136501, kGen, Form::NoConnection, "ACKNOWLEDGMENT_GENERATEEVENT_NOCONNECTION"}}});
    ClassRow error = Service("ZMessagePyloServer2PyloClient_error", 1366, "ERROR");
    // Index 2 is the reaction entry that Service puts last, 136602; its code and form stay, only
    // the suffix changes.
    error.codes[2].suffix = "ERROR_REACTTOEVENT_SUCCESS";
    rows.push_back(error);
    rows.push_back(Service("ZMessagePyloServer2PyloClient_resultSuccess", 1367, "RESULTSUCCESS"));
    rows.push_back(Service("ZMessagePyloServer2PyloClient_resultFailure", 1368, "RESULTFAILURE"));
    rows.push_back(Service("ZMessagePyloServer2PyloClient_resultStringSuccess", 1369, "RESULTSTRINGSUCCESS"));
    rows.push_back(Service("ZMessagePyloServer2PyloClient_resultStringFailure", 1370, "RESULTSTRINGFAILURE"));
    rows.push_back(Service("ZMessagePyloServer2PyloClient_stateChange", 1371, "STATECHANGE"));
    ClassRow event = Service("ZMessagePyloServer2PyloClient_eventNotification", 1372, "EVENTNOTIFICATION");
    // Replaces the whole reaction entry, so 137202 becomes a decoding error and the reaction moves
    // to 137204. Codes 137200 and 137201 stay as Service made them.
    event.codes[2] = {137202, "Decode", Form::NotEvent, "EVENTNOTIFICATION_DECODE_NOTEVENT"};
    event.codes.push_back({137203, "Decode", Form::NotCreatable, "EVENTNOTIFICATION_DECODE_INSTANCE"});
    event.codes.push_back({137204, kReact, Form::Plain, "EVENTNOTIFICATION_REACTTOEVENT"});
    rows.push_back(event);
    ClassRow cycle = Service("ZMessagePyloServer2PyloClient_cycle", 1373, "CYCLE");
    // Code 137301 keeps its suffix; only the blank between "No connection." and the parenthesis
    // goes.
    cycle.codes[1].form = Form::NoConnectionNoBlank;
    // The extra codes follow the usual three, so 137302 remains the reaction, unlike in
    // eventNotification above.
    cycle.codes.push_back({137303, "Encode", Form::Plain, "CYCLE_ENCODE"});
    cycle.codes.push_back({137304, "Decode", Form::Plain, "CYCLE_DECODE"});
    rows.push_back(cycle);
    rows.push_back(Service("ZMessagePyloServer2PyloClient_feedbackMessage", 1374, "FEEDBACKMESSAGE"));
    rows.push_back(Service("ZMessagePyloServer2PyloClient_grantMeasurementHandle", 1375, "GRANTMEASUREMENTHANDLE"));
    rows.push_back(Service("ZMessagePyloServer2PyloClient_revokeMeasurementHandle", 1376, "REVOKEMEASUREMENTHANDLE"));
    return rows;
}

// Joins class, operation, form wording and prefixed suffix. Code 138101 gives
// "ZMessagePyloClient2PyloServer_disconnect::GenerateEvent(): Error.", a line break and a tab,
// then "No connection. (ZMESSAGEPYLOCLIENT2PYLOSERVER_DISCONNECT_GENERATEEVENT_NOCONNECTION)".
std::string MakeText(const ClassRow& row, const CodeRow& code)
{
    const std::string name =
        std::string(row.request ? "ZMESSAGEPYLOCLIENT2PYLOSERVER_" : "ZMESSAGEPYLOSERVER2PYLOCLIENT_") + code.suffix;
    const std::string head = std::string(row.className) + "::" + code.operation + "(): Error. \n\t ";
    switch (code.form) {
    case Form::Plain: return head + "(" + name + ")";
    case Form::NoConnection: return head + "No connection. (" + name + ")";
    case Form::NoConnectionNoBlank: return head + "No connection.(" + name + ")";
    case Form::NotEvent: return head + "Member does not resolve to event. (" + name + ")";
    case Form::NotCreatable: return head + "Cannot instantiate event member. (" + name + ")";
    }
    // Reached only for a value outside the enumerators, since the switch handles all five; such a
    // text would lack its code name.
    return head;
}

// Separates errors whose text states a cause from those that only say the operation failed. The
// result becomes the second field of ErrorText: true for 138101 (no connection), false for 138100.
bool IsRoot(const CodeRow& code)
{
    return code.form != Form::Plain;
}

}  // namespace

// Builds the table on the first call and returns the same object from then on. It works in two
// passes, strings first and entries second, because the entries hold pointers into the strings.
// The language lets only one thread run each static initializer, so concurrent first calls wait
// for the finished table.
const std::vector<ErrorText>& PyloMessageErrorTexts()
{
    // Owns the characters the table points to. It is complete and const before the first c_str()
    // is taken, so no growth of the vector can move a string and leave a pointer dangling. Being
    // static, it outlives the call, and being declared first, it is destroyed after table.
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> made;
        for (const ClassRow& row : MessageRows()) {
            for (const CodeRow& code : row.codes) made.push_back(MakeText(row, code));
        }
        // MakeText could not produce these five texts: it knows only the two client and server
        // prefixes, and its head has no blank between line break and tab, as four of these do.
        made.push_back("ZMessageRemote2PyloConfig_echoRequest::ReactToEvent(): Error. \n \t "
                       "(ZMESSAGEPYLOCLIENT2PYLOCONFIG_ECHOREQUEST_REACTTOEVENT)");
        made.push_back("ZMessagePyloConfig2Remote_echoReply::GenerateEvent(): Error. \n \t "
                       "(ZMESSAGEPYLOCONFIG2PYLOCLIENT_ECHOREPLY_GENERATEEVENT)");
        made.push_back("ZMessagePyloConfig2Remote_echoReply::GenerateEvent(): Error. \n\t No connection. "
                       "(ZMESSAGEPYLOCONFIG2PYLOCLIENT_ECHOREPLY_GENERATEEVENT_NOCONNECTION)");
        made.push_back("ZMessagePyloConfig2Remote_echoReply::ReactToEvent(): Error. \n \t "
                       "(ZMESSAGEPYLOCONFIG2PYLOCLIENT_ECHOREPLY_REACTTOEVENT)");
        made.push_back("ZMessageRemote2PyloConfig_echoRoute::ReactToEvent(): Error. \n \t "
                       "(ZMESSAGEREMOTE2PYLOCONFIG_ECHOROUTE_REACTTOEVENT)");
        return made;
    }();
    static const std::vector<ErrorText> table = [] {
        std::vector<ErrorText> made;
        // Runs through texts in step with the rows: ping takes 0 to 3, so 138100 of disconnect
        // gets texts[4]. The message classes use 0 to 115 and the configuration messages 116 to
        // 120.
        size_t index = 0;
        for (const ClassRow& row : MessageRows()) {
            for (const CodeRow& code : row.codes) made.push_back({code.code, IsRoot(code), texts[index++].c_str()});
        }
        // These five entries must keep the order of the literal texts above, since position alone
        // ties a code to its text. The flag is set by hand in line with IsRoot: only 136101, the
        // no-connection text, has true.
        made.push_back({136000, false, texts[index++].c_str()});
        made.push_back({136100, false, texts[index++].c_str()});
        made.push_back({136101, true, texts[index++].c_str()});
        made.push_back({136102, false, texts[index++].c_str()});
        made.push_back({137700, false, texts[index++].c_str()});
        return made;
    }();
    return table;
}

// Covers the same 38 classes as MessageRows, 25 requests and 13 service messages, though in a
// slightly different order. Nothing ties the two lists together, so a new message class has to be
// added to both.
void RegisterPyloMessageClasses()
{
    RegisterClass<ZMessagePyloClient2PyloServer_ping>();
    RegisterClass<ZMessagePyloClient2PyloServer_disconnect>();
    RegisterClass<ZMessagePyloClient2PyloServer_acknowledgment>();
    RegisterClass<ZMessagePyloClient2PyloServer_subscribeToNotifications>();
    RegisterClass<ZMessagePyloClient2PyloServer_joinMeasurementRun>();
    RegisterClass<ZMessagePyloClient2PyloServer_controlMessage>();
    RegisterClass<ZMessagePyloClient2PyloServer_queueGlobalActionEnumerate>();
    RegisterClass<ZMessagePyloClient2PyloServer_queueGlobalActionDescribe>();
    RegisterClass<ZMessagePyloClient2PyloServer_queueGlobalActionInitialise>();
    RegisterClass<ZMessagePyloClient2PyloServer_queueGlobalActionResume>();
    RegisterClass<ZMessagePyloClient2PyloServer_queueGlobalActionDisable>();
    RegisterClass<ZMessagePyloClient2PyloServer_queueGlobalActionShutdown>();
    RegisterClass<ZMessagePyloClient2PyloServer_queueInputActionArm>();
    RegisterClass<ZMessagePyloClient2PyloServer_queueInputActionStart>();
    RegisterClass<ZMessagePyloClient2PyloServer_queueInputActionSample>();
    RegisterClass<ZMessagePyloClient2PyloServer_queueInputActionStop>();
    RegisterClass<ZMessagePyloClient2PyloServer_queueInputActionDisarm>();
    RegisterClass<ZMessagePyloClient2PyloServer_queueOutputActionStart>();
    RegisterClass<ZMessagePyloClient2PyloServer_queueOutputActionSample>();
    RegisterClass<ZMessagePyloClient2PyloServer_queueOutputActionStop>();
    RegisterClass<ZMessagePyloClient2PyloServer_subscribeToOutputChannelGroup>();
    RegisterClass<ZMessagePyloClient2PyloServer_subscribeToFeedbackChannel>();
    RegisterClass<ZMessagePyloClient2PyloServer_dumpLog>();
    RegisterClass<ZMessagePyloClient2PyloServer_queueGlobalActionKill>();
    RegisterClass<ZMessagePyloClient2PyloServer_queueGlobalActionRemoteUpdate>();
    RegisterClass<ZMessagePyloServer2PyloClient_disconnect>();
    RegisterClass<ZMessagePyloServer2PyloClient_acknowledgment>();
    RegisterClass<ZMessagePyloServer2PyloClient_error>();
    RegisterClass<ZMessagePyloServer2PyloClient_resultSuccess>();
    RegisterClass<ZMessagePyloServer2PyloClient_resultFailure>();
    RegisterClass<ZMessagePyloServer2PyloClient_resultStringSuccess>();
    RegisterClass<ZMessagePyloServer2PyloClient_resultStringFailure>();
    RegisterClass<ZMessagePyloServer2PyloClient_stateChange>();
    RegisterClass<ZMessagePyloServer2PyloClient_eventNotification>();
    RegisterClass<ZMessagePyloServer2PyloClient_cycle>();
    RegisterClass<ZMessagePyloServer2PyloClient_feedbackMessage>();
    RegisterClass<ZMessagePyloServer2PyloClient_grantMeasurementHandle>();
    RegisterClass<ZMessagePyloServer2PyloClient_revokeMeasurementHandle>();
}

// Kept apart from RegisterPyloMessageClasses, so a caller needs both to register every class whose
// texts PyloMessageErrorTexts holds. These three classes account for the five texts written out
// there.
void RegisterPyloConfigurationClasses()
{
    RegisterClass<ZMessageRemote2PyloConfig_echoRequest>();
    RegisterClass<ZMessagePyloConfig2Remote_echoReply>();
    RegisterClass<ZMessageRemote2PyloConfig_echoRoute>();
}
