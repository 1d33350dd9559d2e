#pragma once
// Every record of a builder as one text, so a test can show that a refused
// call left them as they were.

#include <string>

class ZVornXmlBuilderTestAccess;

std::string RecordsText(const ZVornXmlBuilderTestAccess& access);
