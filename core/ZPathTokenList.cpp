/*
 * Cuts texts into tokens kept in order in one vector of strings, and puts a range of them together
 * again. The tokenizing functions build on each other: TokenizeFilePath calls TokenizePath, which
 * calls Tokenize, and they add to what the list already holds, whereas Split starts afresh. Tokens
 * are copies, so the text passed in may go away once the call returns.
 */
#include "core/ZPathTokenList.h"

#include <cstdio>
#include <cstring>
#include <string_view>

bool ZPathTokenList::Add(const char* text)
{
    if (text == nullptr) return false;
    m_tokens.emplace_back(text);
    return true;
}

bool ZPathTokenList::RemoveLast()
{
    if (m_tokens.empty()) return false;
    m_tokens.pop_back();
    return true;
}

void ZPathTokenList::RemoveAll()
{
    m_tokens.clear();
}

const char* ZPathTokenList::GetAt(int index) const
{
    // The order of the checks matters: an empty list has no last token to clamp to, and a negative
    // index must become 0 before the cast, or -1 would turn into a huge size_t and give the last
    // token.
    if (m_tokens.empty()) return nullptr;
    if (index < 0) index = 0;
    if (static_cast<size_t>(index) >= m_tokens.size()) index = static_cast<int>(m_tokens.size()) - 1;
    return m_tokens[static_cast<size_t>(index)].c_str();
}

int ZPathTokenList::GetCount() const
{
    return static_cast<int>(m_tokens.size());
}

bool ZPathTokenList::Contains(const char* text) const
{
    if (text == nullptr) return false;
    for (const std::string& token : m_tokens) {
        if (token == text) return true;
    }
    return false;
}

void ZPathTokenList::Split(const char* text, char separator)
{
    if (text == nullptr) return;
    m_tokens.clear();
    std::string_view rest(text);
    for (;;) {
        // With "a..b" and '.', the loop adds "a" and then an empty token, and the remainder "b" is
        // added behind it. With "a." the remainder is empty and is dropped.
        const size_t at = rest.find(separator);
        if (at == std::string_view::npos) break;
        m_tokens.emplace_back(rest.substr(0, at));
        rest.remove_prefix(at + 1);
    }
    if (!rest.empty()) m_tokens.emplace_back(rest);
}

void ZPathTokenList::Tokenize(const char* text, const char* delimiters)
{
    if (text == nullptr || delimiters == nullptr) return;
    const std::string_view all(text);
    const std::string_view delims(delimiters);
    size_t pos = 0;
    while (pos < all.size()) {
        const size_t begin = all.find_first_not_of(delims, pos);
        if (begin == std::string_view::npos) break;
        size_t end = all.find_first_of(delims, begin);
        if (end == std::string_view::npos) end = all.size();
        m_tokens.emplace_back(all.substr(begin, end - begin));
        pos = end;
    }
}

void ZPathTokenList::TokenizePath(const char* text)
{
    Tokenize(text, "\\/");
}

void ZPathTokenList::TokenizeFilePath(const char* text)
{
    TokenizePath(text);
    if (m_tokens.empty() || m_tokens.back().find('.') == std::string::npos) return;
    const std::string last = std::move(m_tokens.back());
    m_tokens.pop_back();
    // Split clears the list it works on, so the pieces go into a separate one; splitting in place
    // would lose the directory tokens.
    ZPathTokenList pieces;
    pieces.Split(last.c_str(), '.');
    for (std::string& piece : pieces.m_tokens) m_tokens.push_back(std::move(piece));
}

bool ZPathTokenList::Join(std::string& out, int first, int last) const
{
    // Once last is known not to be below a non-negative first, its cast cannot wrap. An empty list
    // fails the final check for every range.
    if (first < 0 || last < first || static_cast<size_t>(last) >= m_tokens.size()) return false;
    std::string joined;
    for (int i = first; i <= last; ++i) {
        if (i != first) joined += '/';
        joined += m_tokens[static_cast<size_t>(i)];
    }
    out = std::move(joined);
    return true;
}

void ZPathTokenList::Dump(int indent) const
{
    if (m_tokens.empty()) {
        std::printf("No entries.\n");
        return;
    }
    for (size_t i = 0; i < m_tokens.size(); ++i) {
        for (int t = 0; t < indent; ++t) std::putchar('\t');
        std::printf("#%zu = \"%s\"\n", i, m_tokens[i].c_str());
    }
}
