#pragma once
// Writing settings objects into in-memory XML archive documents and reading
// them back, for the settings tests.

#include <string>

class ZAnyObject;

namespace settings_test {

// The document text after writing the object under the key; status receives
// the object's write result.
std::string Write(ZAnyObject& object, const std::string& key, int* status = nullptr);
// Reads the object from the document under the key; the object's result.
[[nodiscard]] int Read(const std::string& document, const std::string& key, ZAnyObject& object);
// The document without the element of that name (one line "<name>...</name>").
std::string Without(const std::string& document, const std::string& name);
// The text without carriage returns, for comparing with a text typed with "\n" only.
std::string Plain(const std::string& text);
// The text with the first "from" replaced by "to"; a failed expectation when
// there is no "from".
std::string Replaced(std::string text, const std::string& from, const std::string& to);
// The lines inside the object element written under key, each ended by "\n"
// (the archive's carriage returns removed).
std::string Body(const std::string& document, const std::string& key);

}  // namespace settings_test
