#pragma once
// The user-interface language and its file, an XML settings archive with
// one text under "Language" (the application reads "../settings/language.xml"
// beside the program at start-up and writes it back when it saves its
// settings). The language names the resource library the application loads,
// so a name that is no plain file name is never taken from the file.
// A value; one thread at a time.
//
//   LanguageSettings language;
//   language.ReadFromFile(MakeAbsolutePath("../settings/language.xml"));
//   if (language.GetLanguage() != "english") LoadResources(language.GetLanguage());

#include <string>

// The language text of the file is no plain name (a separator, "..", a
// wildcard or a control character): it is not taken.
inline constexpr int LANGUAGESETTINGS_READFROMFILE_INVALID_LANGUAGE = 159011;

class LanguageSettings {
public:
    // Empty key: the archive's built-in default.
    explicit LanguageSettings(std::string archiveKey = {});

    std::string GetLanguage() const { return m_language; }
    void SetLanguage(const std::string& language) { m_language = language; }

    // Starts from "english", then takes the file's language. A file that
    // cannot be read, has no language or names an unusable one leaves
    // "english"; the caller goes on either way (the reason is in the thread's
    // error tree).
    void ReadFromFile(const std::string& path);
    // Writes the language into the file, keeping whatever else it holds; the
    // file is replaced whole, and a file that could not be read is left
    // alone. False when opening, writing or storing failed.
    [[nodiscard]] bool WriteToFile(const std::string& path) const;

private:
    std::string m_language = "english";
    std::string m_archiveKey;
};
