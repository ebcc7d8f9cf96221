// How many times the test program has called the global allocation functions, every form of
// them: a program that counts adds tests/support/allocation/CountedAllocation.cpp to its sources,
// which replaces them (Linux only).
#pragma once

namespace testsupport {

long allocationsSoFar();

} // namespace testsupport
