#pragma once
// A compact text of a record tree for the tests: each record as its type, "#"
// and its DEF name when it has one, and in braces the slots whose value
// differs from a fresh record's ("-" for an absent one), separated by "; ".
// Numbers as %g; lists in brackets; a none node as NULL.
//
//   Transform#T{translation=1 2 3; children=[Shape{geometry=Box{size=1 1 1}}, NULL]}

#include <string>

namespace VRML {
class Field;
class Node;
}  // namespace VRML

namespace testsupport {

std::string DumpVRML(const VRML::Node* node);
std::string DumpVRMLField(const VRML::Field* value);

}  // namespace testsupport
