#pragma once
// A companion channel of the running test's own: the prefix, the test's name
// and the process id. Parameterised tests' names hold a '/', which no shared
// object's name may; it becomes '_'. Header-only, for the logic's and the
// window's tests.

#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

inline std::string TestChannelName(const std::string& prefix)
{
    std::string name = prefix + "_" + testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                       std::to_string(::getpid()) + "_";
    for (char& c : name)
        if (c == '/') c = '_';
    return name;
}
