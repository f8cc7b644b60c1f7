#pragma once
// A program killed in the middle of its work: a fresh process of this test
// executable runs one test (the child's side of a scenario) and says over a
// pipe when it has come far enough; then it is killed with SIGKILL.
#include <gtest/gtest.h>

#include <string>

namespace testsupport {

// Runs the test `test` of this executable in a child process that gets
// `file`, waits until the child says it is ready and kills it. Fails when
// the child ended before that or was not ended by the kill.
::testing::AssertionResult KillWhenReady(const std::string& test, const std::string& file);
// In the child: the file it got; empty when this process is no such child.
std::string ChildFile();
// In the child: tells the parent, then waits to be killed.
[[noreturn]] void TellParentAndWait();

} // namespace testsupport
