#pragma once

// XML archives for tests that write a document in memory and compare its text.

#include <string>

#include "archive/ZArchiveXML.h"
#include "core/Status.h"

// What an archive writes for a document without entries.
inline const std::string kEmptyDocument = "<ZArchiveXML version=\"2.0\"/>\r\n";

// An archive open for writing on a new document, without a file.
class WritableArchive : public ZArchiveXML {
public:
    WritableArchive() : ZArchiveXML("") { BestEffort(SetContents("", false)); }
};
