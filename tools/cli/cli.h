// The tolvipinyin command: options, dictionary lookup and the run function
// that main() calls and the tests call too. Nothing here keeps state between
// calls.

#ifndef TOLVI_TOOLS_CLI_CLI_H_
#define TOLVI_TOOLS_CLI_CLI_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/cli/options.h"

namespace tolvi::cli {

// Exit codes; --help lists them.
enum ExitCode : int {
  kExitOk = 0,
  kExitFailure = 1,     // reading an input or writing the output failed
  kExitUsage = 2,       // unknown option or bad value
  kExitDictionary = 3,  // dictionary missing or malformed
  kExitInput = 4,       // input not valid UTF-8 (or UTF-16LE with --raw)
};

// The environment variable that names the dictionary folder.
inline constexpr const char* kDictionaryVariable = "TOLVIPINYIN_DICT";

// The folder the dictionary is loaded from: --dict, else the environment
// variable, else the first of the shipped dictionary's places
// (toolbox::ShippedDictionaryPlaces) and the executable's own folder that
// holds Char.lib. Returns nothing when no
// candidate holds it; `searched` then lists the folders looked at.
std::optional<std::filesystem::path> FindDictionary(const Options& options,
                                                    const std::optional<std::string>& variable,
                                                    const std::filesystem::path& executable,
                                                    std::vector<std::filesystem::path>& searched);

struct Environment {
  std::FILE* in = stdin;
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  std::filesystem::path executable;         // the program's own file
  std::optional<std::string> dict_variable;  // value of TOLVIPINYIN_DICT
  bool err_is_terminal = false;
  // Columns of the terminal on standard error; 0 when unknown.
  int err_columns = 0;
  bool out_is_terminal = false;
};

// Runs the command; returns its exit code.
int Run(const std::vector<std::string>& args, const Environment& env);

}  // namespace tolvi::cli

#endif  // TOLVI_TOOLS_CLI_CLI_H_
