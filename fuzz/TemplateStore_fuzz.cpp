// The binary visualisation template (".zwrl"): the whole input is the file.
//
// Checks: every text the store took fits the size its entry stated and holds
// no zero byte, every name fits its field; a store written again reads back
// with the same header, names, sizes and texts.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "reference/ReferenceRegistration.h"
#include "reference/ZWRLFileHelper.h"

namespace {

bool SameTemplates(const ZWRLFileHelper& a, const ZWRLFileHelper& b)
{
    if (a.GetHeader() != b.GetHeader() || a.GetNodes().size() != b.GetNodes().size()) return false;
    for (size_t i = 0; i < a.GetNodes().size(); ++i) {
        const ZWRLNode& p = a.GetNodes()[i];
        const ZWRLNode& q = b.GetNodes()[i];
        if (p.name != q.name || p.size != q.size || p.text != q.text) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RegisterLibraries();
    RegisterReferenceLibrary();
    const std::string path = fuzzsupport::Scratch() / "in.zwrl";
    fuzzsupport::WriteFile(path, std::string(reinterpret_cast<const char*>(data), size));
    ZWRLFileHelper store;
    if (!store.Load(path)) {
        FUZZ_CHECK(store.GetNodes().empty());
        return 0;
    }
    FUZZ_CHECK(store.GetHeader().size() < ZWRLFileHelper::kHeaderBytes);
    for (const ZWRLNode& node : store.GetNodes()) {
        FUZZ_CHECK(node.name.size() < ZWRLFileHelper::kNameBytes);
        FUZZ_CHECK(node.text.size() <= node.size && node.text.size() < size);
        FUZZ_CHECK(node.text.find('\0') == std::string::npos);
    }
    const std::string again = fuzzsupport::Scratch() / "again.zwrl";
    if (store.GetNodes().size() > 127) return 0;  // the form's signed count cannot carry it
    FUZZ_CHECK(store.Save(again));
    ZWRLFileHelper back;
    FUZZ_CHECK(back.Load(again));
    FUZZ_CHECK(SameTemplates(store, back));
    return 0;
}
