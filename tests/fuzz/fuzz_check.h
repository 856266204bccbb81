// Reporting an invariant broken inside a fuzz target: prints what was
// expected and what happened, then aborts, which libFuzzer records as a
// crash and saves the input as crash-<hash> for replay.

#ifndef TOLVI_TESTS_FUZZ_FUZZ_CHECK_H_
#define TOLVI_TESTS_FUZZ_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tolvi::fuzz {

[[noreturn]] inline void Fail(const std::string& message) {
  std::fprintf(stderr, "\n*** invariant broken: %s\n", message.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace tolvi::fuzz

#endif  // TOLVI_TESTS_FUZZ_FUZZ_CHECK_H_
