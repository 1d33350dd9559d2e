/*
 * Builds the registered texts for endpoints that may not issue or receive a message. Each row of
 * kKinds gives two texts, one per direction; BuildTexts picks the names, Text joins them with the
 * wording that TextOf returns for the row's form. DispatchErrorTexts builds the list at its first
 * call and hands out the same list from then on. The exact blanks and line breaks are part of the
 * result, so an edit to a literal changes what clients compare.
 */
#include "net/internal/EndpointTexts.h"

#include <cctype>

namespace net_internal {
namespace {

// How the texts word one endpoint kind. The forms differ in blanks and line
// breaks only; remote clients compare these texts, so they stay as the
// controller and the other programs write them.
enum class Form { A2, A3, B, C1, C12, C2, D, E, PVWorker };

// One endpoint kind with the codes and wording for both directions. The optional names are null
// where the text can be derived from name.
struct EndpointKind {
    const char* name;
    const char* article;
    // Both codes are stored because neither follows from the other: Z740Camera has 15009 and
    // 15000, ZRouterService 15024 and 15025.
    int issuerCode;
    Form issuerForm;
    int destinationCode;
    Form destinationForm;
    const char* destinationName;   // how the destination text writes the kind, null: as name
    const char* issuerCodeName;    // null: ZMESSAGE_<NAME>_IS_INVALID_SOURCE
    const char* destinationCodeName;
};

// Rows give explicit code names where CodeName would yield another spelling: for ZTimingBoard it
// would give ZMESSAGE_ZTIMINGBOARD_IS_INVALID_SOURCE, while the text needs Z740TIMINGBOARD. These
// spellings are part of the compared texts, so don't align them with the kind's name.
constexpr EndpointKind kKinds[] = {
    {"Z740Camera", "the", 15009, Form::A3, 15000, Form::C1, nullptr, nullptr, nullptr},
    {"Z740CameraProxy", "the", 15013, Form::A2, 15004, Form::C2, nullptr, nullptr, nullptr},
    {"Z740Controller", "the", 15010, Form::A2, 15001, Form::C12, nullptr, nullptr, nullptr},
    {"Z740ControllerProxy", "the", 15014, Form::A3, 15005, Form::C2, nullptr, nullptr, nullptr},
    {"Z740DriverProcess", "the", 15011, Form::A2, 15002, Form::C12, nullptr, nullptr, nullptr},
    {"Z740DriverNetwork", "the", 15012, Form::A2, 15003, Form::C12, nullptr, nullptr, nullptr},
    {"Z740DriverProxyServer", "the", 15016, Form::A3, 15007, Form::C2, nullptr, nullptr, nullptr},
    {"Z740DriverProxy", "the", 15015, Form::A3, 15006, Form::C2, nullptr, nullptr, nullptr},
    {"ZTimingBoard", "the", 15017, Form::A3, 15008, Form::C2, nullptr,
     "ZMESSAGE_Z740TIMINGBOARD_IS_INVALID_SOURCE", "ZMESSAGE_Z740TIMINGBOARD_IS_INVALID_DESTINATION"},
    {"ZControllerInterfaceBoard", "the", 15019, Form::A3, 15018, Form::C2, nullptr, nullptr, nullptr},
    {"ZIOTechAcqDlg", "the", 15021, Form::A3, 15020, Form::C2, nullptr, nullptr, nullptr},
    {"ZIOTechDaq", "the", 15023, Form::A3, 15022, Form::C2, nullptr, nullptr, nullptr},
    {"ZRouterService", "the", 15024, Form::A3, 15025, Form::C2, "Z-RouterService", nullptr, nullptr},
    {"ZRouterHelperProxy", "the", 15026, Form::A3, 15027, Form::C2, "Z-RouterHelperProxy", nullptr,
     nullptr},
    {"ZPyloConfiguration", "the", 15030, Form::A3, 15031, Form::D, nullptr, nullptr, nullptr},
    {"ZPyloConnectionClient", "a", 15032, Form::A3, 15033, Form::D, nullptr, nullptr, nullptr},
    {"ZPyloConnectionServer", "a", 15034, Form::A3, 15035, Form::D, nullptr, nullptr, nullptr},
    {"ZProbeConnection", "a", 15039, Form::A3, 15038, Form::D, nullptr, nullptr, nullptr},
    {"VornConfiguration", "the", 15060, Form::A3, 15061, Form::D, nullptr, nullptr, nullptr},
    {"VornTCPConnectionClient", "a", 15040, Form::A3, 15041, Form::D, nullptr, nullptr, nullptr},
    {"VornTCPConnectionServer", "a", 15042, Form::A3, 15043, Form::D, nullptr, nullptr, nullptr},
    {"ZArchiveZMatStreamedRemoteServerClientConnection", "a", 15048, Form::B, 15046, Form::E, nullptr,
     "ZMESSAGE_ZARCHIVEZMASTREAMEDREMOTESERVER_IS_INVALID_SOURCE",
     "ZMESSAGE_ZARCHIVEZMATSTREAMEDREMOTESERVERCLIENTCONNECTION_IS_INVALID_DESTINATION"},
    {"ZArchiveZMatStreamedRemoteClient", "a", 15049, Form::B, 15047, Form::E, nullptr,
     "ZMESSAGE_ZARCHIVEZMASTREAMEDREMOTECLIENT_IS_INVALID_SOURCE",
     "ZMESSAGE_ZARCHIVEZMATSTREAMEDREMOTECLINET_IS_INVALID_DESTINATION"},
    {"ZPVWorker", "a", 15057, Form::B, 15056, Form::PVWorker, nullptr, nullptr, nullptr},
};

// Derives a code name by upper-casing the kind between the prefix and the suffix: ZPVWorker with
// _IS_INVALID_SOURCE becomes ZMESSAGE_ZPVWORKER_IS_INVALID_SOURCE.
std::string CodeName(const char* kind, const char* suffix)
{
    std::string name = "ZMESSAGE_";
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (const char* c = kind; *c; ++c) name += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    return name + suffix;
}

// The fixed parts of a text. The pointers refer to string literals, so they stay valid after
// TextOf returns.
struct FormText {
    const char* head;     // before the endpoint
    const char* middle;   // between the endpoint and the code name
    const char* tail;     // after the code name
};

FormText TextOf(Form form)
{
    constexpr const char* kIssuer = " is not a valid issuer of this event\n \t (";
    constexpr const char* kDestination = " is not a valid destination of this event\n \t (";
    constexpr const char* kMessage = " is not the valid destination of this message  \n \t (";
    // No default label, so that a compiler can warn when a new form has no case.
    switch (form) {
    case Form::A2: return {"ZMessage::GenerateEvent(): Error  \n \t ", kIssuer, ")"};
    case Form::A3: return {"ZMessage::GenerateEvent(): Error   \n \t ", kIssuer, ")"};
    case Form::B: return {"ZMessage::GenerateEvent(): Error \n\t ", kIssuer, ")"};
    case Form::C1:
        // Writes its own middle part because it has one blank before the line break where kMessage
        // has two. C12 shares its head with this form and its middle with C2.
        return {"ZMessage::ReactToEvent(): Error \n \t ", " is not the valid destination of this message \n \t (",
                ")."};
    case Form::C12: return {"ZMessage::ReactToEvent(): Error \n \t ", kMessage, ")."};
    case Form::C2: return {"ZMessage::ReactToEvent(): Error  \n \t ", kMessage, ")."};
    // D and E share the middle part and differ in the head: three blanks, then a blank between
    // line break and tab, against one blank and none.
    case Form::D: return {"ZMessage::ReactToEvent(): Error   \n \t ", kDestination, ")"};
    case Form::E: return {"ZMessage::ReactToEvent(): Error \n\t ", kDestination, ")"};
    case Form::PVWorker:
        // The worker's text names the wrong method; clients match it as it is.
        return {"ZMessage::GenerateEvent(): Error \n\t ", kDestination, ")"};
    }
    // Reached just for a value outside the enumeration; the text then consists of the endpoint and
    // code name alone.
    return {"", "", ""};
}

std::string Text(Form form, const std::string& endpoint, const std::string& codeName)
{
    const FormText parts = TextOf(form);
    // Each sum starts from a pointer and a std::string, so this is string concatenation
    // throughout.
    return parts.head + endpoint + parts.middle + codeName + parts.tail;
}

std::vector<DispatchErrorText> BuildTexts()
{
    std::vector<DispatchErrorText> texts;
    // Adds the issuer text and then the destination text of each kind. The list therefore follows
    // the table and is not sorted by code: it begins 15009, 15000, 15013, 15004. The 24 kinds and
    // the two general texts below make 50 entries.
    for (const EndpointKind& kind : kKinds) {
        const std::string article = std::string(kind.article) + " ";
        const std::string issuerName =
            kind.issuerCodeName ? kind.issuerCodeName : CodeName(kind.name, "_IS_INVALID_SOURCE");
        const std::string destinationName = kind.destinationCodeName
                                                ? kind.destinationCodeName
                                                : CodeName(kind.name, "_IS_INVALID_DESTINATION");
        texts.push_back({kind.issuerCode, Text(kind.issuerForm, article + kind.name, issuerName)});
        // destinationName changes the endpoint's wording here and nothing else: ZRouterService is
        // written "the Z-RouterService", while its code name still comes from ZRouterService and
        // the issuer text keeps the plain name.
        texts.push_back({kind.destinationCode,
                         Text(kind.destinationForm,
                                         article + (kind.destinationName ? kind.destinationName : kind.name),
                                         destinationName)});
    }
    // The last two texts name no kind of endpoint, so they have no row in the table and are
    // written out whole.
    texts.push_back({15064,
                     "ZMessage::GenerateEvent(): Error \n\t Sender is not a valid issuer of this event\n \t "
                     "(ZMESSAGE_INVALID_SOURCE)"});
    texts.push_back({15065,
                     "ZMessage::GenerateEvent(): Error \n\t Recipient is not a valid destination of this "
                     "event\n \t (ZMESSAGE_INVALID_DESTINATION)"});
    return texts;
}

}  // namespace

const std::vector<DispatchErrorText>& DispatchErrorTexts()
{
    // Built once, even when threads arrive together, and kept until the program ends, so callers
    // may hold the reference.
    static const std::vector<DispatchErrorText> texts = BuildTexts();
    return texts;
}

}  // namespace net_internal
