// FreshProcess: the fresh process is Google Test's death-test child in its
// "threadsafe" style, which executes the binary again instead of forking.
#include "support/FreshProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

void expectZeroInFreshProcess(const std::function<int()>& body) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(body()), testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}
