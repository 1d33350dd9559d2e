#pragma once

// What the calling thread's error tree holds: what a test checks after a call
// that failed.
//
//   EXPECT_EQ(RootCode(), kErrFifoEmpty);
//   EXPECT_EQ(ErrorCodeList(), "2207 40");

#include <string>
#include <vector>

#include "core/ZErrorHandler.h"

// The code at the root of the tree.
inline int RootCode()
{
    return GetThreadErrorHandler()->GetErrorCode();
}

// Every code of the tree in one text, as the handler lists them.
inline std::string ErrorCodeList()
{
    return GetThreadErrorHandler()->GetErrorCodeList();
}

// Every code of the tree, root first.
inline std::vector<int> ErrorCodeSequence()
{
    std::vector<int> codes;
    const ZErrorHandler* handler = GetThreadErrorHandler();
    for (int i = 0; i < handler->GetErrorCount(); ++i) codes.push_back(handler->GetErrorCodeAt(i));
    return codes;
}
