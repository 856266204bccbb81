// Runs the command's Run() in this process, with temporary files standing
// in for the standard streams.

#ifndef TOLVI_TESTS_CLI_RUN_HERE_H_
#define TOLVI_TESTS_CLI_RUN_HERE_H_

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/cli/cli.h"

namespace tolvi::cli::testing {

inline std::string ReadStream(std::FILE* stream) {
  std::string text;
  std::rewind(stream);
  char buffer[4096];
  for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, stream)) > 0;) {
    text.append(buffer, count);
  }
  return text;
}

struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

// Runs the command with `input` on standard input; `out_file` replaces the
// captured standard output (for example /dev/full); `dict_variable` is the
// value of TOLVIPINYIN_DICT.
inline Outcome RunHere(const std::vector<std::string>& args, const std::string& input,
                       const char* out_file = nullptr,
                       std::optional<std::string> dict_variable = std::nullopt) {
  std::FILE* in = std::tmpfile();
  std::FILE* out = out_file != nullptr ? std::fopen(out_file, "w") : std::tmpfile();
  std::FILE* err = std::tmpfile();
  std::fwrite(input.data(), 1, input.size(), in);
  std::rewind(in);
  Environment env;
  env.in = in;
  env.out = out;
  env.err = err;
  env.executable = "/nonexistent/bin/tolvipinyin";
  env.dict_variable = std::move(dict_variable);
  Outcome outcome;
  outcome.code = Run(args, env);
  if (out_file == nullptr) outcome.out = ReadStream(out);
  outcome.err = ReadStream(err);
  for (std::FILE* stream : {in, out, err}) std::fclose(stream);
  return outcome;
}

}  // namespace tolvi::cli::testing

#endif  // TOLVI_TESTS_CLI_RUN_HERE_H_
