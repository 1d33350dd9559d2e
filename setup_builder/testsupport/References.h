#pragma once
// What the tests of the dynamic references share: models built from plain
// points, the pieces of a written document, and a snapshot of everything a
// refused call must leave as it was.
//
//   const VectorArray model = Points({{100, 0, 0}, {-100, 0, 0}, {0, 50, 0}});
//   ReferenceSnapshot before(builder);
//   EXPECT_EQ(builder.DefineDynamicReference(...), 1230016);
//   before.ExpectUnchanged(builder);

#include <array>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "math/VectorArray.h"
#include "setup_builder/testsupport/BuilderRecords.h"
#include "setup_builder/testsupport/BuilderTestAccess.h"
#include "setup_builder/testsupport/DocumentText.h"

// The points (w 1) as the columns of an array.
inline VectorArray Points(std::initializer_list<std::array<double, 3>> points)
{
    VectorArray array(static_cast<int>(points.size()), 1.0);
    int column = 0;
    for (const auto& point : points) {
        for (int row = 0; row < 3; ++row) array(row, column) = point[static_cast<size_t>(row)];
        ++column;
    }
    return array;
}

// `count` points (w 1) on the x axis at 10, 20, 30, ... (a line: every
// reference check passes, the tolerances come out as for any shape).
inline VectorArray PointsOnALine(int count)
{
    VectorArray array(count, 1.0);
    for (int i = 0; i < count; ++i) array(0, i) = 10.0 * (i + 1);
    return array;
}


// The whole element <tag id="id">...</tag> (with its line feed) where it
// first occurs, or "" when there is none.
inline std::string ElementWithId(const std::string& document, const std::string& tag, const std::string& id)
{
    const std::string open = "<" + tag + " id=\"" + id + "\">\n";
    const size_t begin = document.find(open);
    if (begin == std::string::npos) return "";
    const std::string close = "</" + tag + ">\n";
    const size_t end = document.find(close, begin);
    if (end == std::string::npos) return "";
    return document.substr(begin, end + close.size() - begin);
}

// The text between the first `from` and the `to` after it, both included.
inline std::string Between(const std::string& document, const std::string& from, const std::string& to)
{
    const size_t begin = document.find(from);
    if (begin == std::string::npos) return "";
    const size_t end = document.find(to, begin);
    if (end == std::string::npos) return "";
    return document.substr(begin, end + to.size() - begin);
}

// A 1D, 3D or 6D value as the document writes it.
inline std::string ValueText(const std::string& numbers, const std::string& quality, int status)
{
    return "<Value>\nvalue = " + numbers + ";\nquality = " + quality + ";\nstatus = " + std::to_string(status) +
           ";\n</Value>\n";
}

inline const char* IdentityNumbers()
{
    return "[1.000000000,0.000000000,0.000000000,0.000000000;0.000000000,1.000000000,0.000000000,0.000000000;"
           "0.000000000,0.000000000,1.000000000,0.000000000;0.000000000,0.000000000,0.000000000,1.000000000]";
}

// The document and every record of a builder at one moment.
class ReferenceSnapshot {
public:
    explicit ReferenceSnapshot(ZVornXmlBuilder& builder)
    {
        ZVornXmlBuilderTestAccess access(builder);
        m_text = DocumentAndRecords(access);
    }

    void ExpectUnchanged(ZVornXmlBuilder& builder) const
    {
        ZVornXmlBuilderTestAccess access(builder);
        EXPECT_EQ(DocumentAndRecords(access), m_text);
    }

private:
    std::string m_text;
};

// Puts a marker error on the thread, so a test sees whether a call raised
// anything.
inline void MarkErrorTree()
{
    GetThreadErrorHandler()->SetRootError(1, "marker");
}

inline bool ErrorTreeUntouched()
{
    const ZErrorHandler* handler = GetThreadErrorHandler();
    return handler->GetErrorCount() == 1 && handler->GetErrorCode() == 1;
}
