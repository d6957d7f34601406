#pragma once

// A test whose body changes the process for good (the end of the program's
// work, foundation/closing.h) runs that body again in a child process of the
// same test binary, and fails when the child fails or crashes:
//
//   TEST(Closing, EndsOpenRequests) {
//     if (!lumo::test::inChildRun()) return lumo::test::rerunInChild();
//     ... the body ...
//   }

class QProcessEnvironment;

namespace lumo::test {

// Whether this process is the child running one test.
bool inChildRun();
// Runs the current test alone in a child process.
void rerunInChild();
// Runs the current test, and only it, in a child of this executable with
// `env` as its environment (the child-run flag is not added).
void rerunInChild(const QProcessEnvironment& env);

}  // namespace lumo::test
