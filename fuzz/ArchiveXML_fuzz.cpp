// XML settings documents as files: open, enciphered open, and every typed
// read under the names the document holds.
//
// Checks: a named read on a document that has already answered many reads
// (named and unnamed) gives what it gives on a freshly opened one; the same
// document stored enciphered opens to the same answers; a failed read leaves
// the caller's buffer alone (ArchiveReads.h fills and records it).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/ZArchiveXML.h"
#include "fuzz/ArchiveReads.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RegisterLibraries();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string plainPath = fuzzsupport::Scratch() / "plain.xml";
    const std::string cipherPath = fuzzsupport::Scratch() / "cipher.xml";
    fuzzsupport::WriteFile(plainPath, text);

    // The bytes read as an enciphered file: damaged hex must only be refused.
    {
        ZArchiveXML enciphered(plainPath, 0, true);
        if (enciphered.Open(true) == 0) (void)archivereads::ReadEverything(enciphered, "value0");
    }

    ZArchiveXML loaded(plainPath);
    if (loaded.Open(true) != 0) return 0;
    const std::vector<std::string> names = archivereads::CandidateNames(text, true);

    std::vector<std::string> answers;
    for (const std::string& name : names) {
        (void)archivereads::ReadEverything(loaded, "");
        answers.push_back(archivereads::ReadEverything(loaded, name));
    }
    for (size_t i = 0; i < names.size(); ++i) {
        ZArchiveXML fresh(plainPath);
        FUZZ_CHECK(fresh.Open(true) == 0);
        FUZZ_CHECK(archivereads::ReadEverything(fresh, names[i]) == answers[i]);
    }

    // Stored enciphered and opened again, the document answers alike.
    std::string stored;
    {
        ZArchiveXML writer(cipherPath, 0, true);
        FUZZ_CHECK(writer.SetContents(loaded.GetContents(), false) == 0);
        stored = writer.GetContents();
        FUZZ_CHECK(writer.Close() == 0);
    }
    ZArchiveXML reopened(cipherPath, 0, true);
    FUZZ_CHECK(reopened.Open(true) == 0);
    // A stored document, loaded and stored again, gives the same text.
    FUZZ_CHECK(reopened.GetContents() == stored);
    FUZZ_CHECK(archivereads::ReadEverything(reopened, names.back()) == answers.back());
    return 0;
}
