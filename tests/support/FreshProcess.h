// FreshProcess: runs a piece of a test in a process that has run nothing
// else: the test binary executed again for the current test alone (Google
// Test's "threadsafe" death-test style). What a test measures or limits
// about its own process's memory then means the same whether the binary
// runs that test alone or after hundreds of others, and a child forked from
// there starts small.
#pragma once

#include <functional>

// Fails the current test unless body, run in the fresh process, returns 0;
// body writes what went wrong to standard error, which the failure shows.
// The current test runs again up to this call in the fresh process, so what
// it does before should be cheap.
void expectZeroInFreshProcess(const std::function<int()>& body);
