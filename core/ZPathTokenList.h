#pragma once

// A list of text tokens into which a path is split at its separators and from
// which a path is joined again. Used by the file handler and by everything that
// takes file names apart (settings, probe and log file names).
//
// Paths come in either spelling ("..\settings\x.xml" from older settings files,
// "../settings/x.xml" from newer ones); both "\" and "/" separate tokens, and a
// joined path always uses "/".
//
// A list belongs to one thread at a time and is not copied. Pointers returned by
// GetAt stay valid until the list changes.

#include <string>
#include <vector>

class ZPathTokenList {
public:
    ZPathTokenList() = default;
    ~ZPathTokenList() = default;
    ZPathTokenList(const ZPathTokenList&) = delete;
    ZPathTokenList& operator=(const ZPathTokenList&) = delete;

    // Appends a copy of the text as the new last token; false for a null text.
    bool Add(const char* text);
    // Removes the last token; false when the list is empty.
    bool RemoveLast();
    // Removes every token.
    void RemoveAll();
    // The token's text; the index is clamped to the list (negative gives the
    // first token, beyond the end the last). Null when the list is empty.
    const char* GetAt(int index) const;
    // The number of tokens.
    int GetCount() const;
    // True when a token equals the text exactly (case-sensitive).
    bool Contains(const char* text) const;

    // Clears the list and adds the pieces between separators. A piece between
    // two neighbouring separators is an empty token; an empty piece behind the
    // last separator is not added. A null text leaves the list untouched.
    void Split(const char* text, char separator);
    // Appends the tokens separated by any of the delimiters; runs of delimiters
    // and delimiters at either end give no empty tokens.
    void Tokenize(const char* text, const char* delimiters);
    // Tokenize at "\" and "/".
    void TokenizePath(const char* text);
    // TokenizePath, then a last token holding a '.' is replaced by its pieces
    // as Split makes them ("dir\a.b" gives dir; a; b).
    void TokenizeFilePath(const char* text);

    // Writes tokens first to last joined by "/" into out; false with out
    // untouched when first is negative, last < first or last >= count.
    bool Join(std::string& out, int first, int last) const;
    // Writes the tokens to standard output, one line each; a diagnostic aid.
    void Dump(int indent) const;

private:
    std::vector<std::string> m_tokens;
};
