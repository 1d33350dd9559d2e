#pragma once
// Reading a written set-up document as text in the builder's tests.
//
//   EXPECT_EQ(CountOf(document, "<MessageEvent>"), 20u);
//   EXPECT_EQ(IdsAfter(document, "<Operation id=\""), expectedOperations);
//   EXPECT_EQ(DebugOutputIds(document), expectedCopies);
//   EXPECT_EQ(document, ReadTestData("veliq-active.xml"));

#include <cstddef>
#include <string>
#include <vector>

// The bytes of the file `name` in the builder's testdata folder; empty when
// it cannot be read.
std::string ReadTestData(const std::string& name);
// How often `piece` occurs in `text`, occurrences not overlapping.
size_t CountOf(const std::string& text, const std::string& piece);
// The ids of the elements written with this opening (`<Operation id="`,
// `<Variable id="` ...), in document order.
std::vector<std::string> IdsAfter(const std::string& document, const std::string& opening);
// The ids of the variables a debug level copies ("<id> Debug Output"), in
// document order.
std::vector<std::string> DebugOutputIds(const std::string& document);
