// The tolvipinyin command's options: the settings they fill, the parser and
// the help text. Every option is defined once, in DefineOptions
// (options.cpp); adding one means a member here, one line there and its
// lines in HelpText.

#ifndef TOLVI_TOOLS_CLI_OPTIONS_H_
#define TOLVI_TOOLS_CLI_OPTIONS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/cli/line_cuts.h"

namespace tolvi::cli {

// The value of Options::flag1 for `-l ruby`, which the engine does not
// write: the HTML ruby writer (ruby.h) does, over the inline layout's table.
inline constexpr std::uint8_t kRubyLayout = 3;

// The value of `-n`: 0 for marks, the dictionary folder itself; otherwise
// 1 + the index of a notation in tolvi::dict::kNotationNames, the folder of
// that name inside it.
const char* NotationOptionName(std::uint8_t notation);

struct Options {
  std::uint8_t flag1 = 2;  // layout: 0 annotated, 1 inline, 2 readings, kRubyLayout
  std::uint8_t Flag0 = 0;  // syllables: 0 a word's run together, 1 apart
  std::int16_t width = 75;  // CharNum, the annotated line width (11..32767)
  std::uint8_t notation = 0;  // see NotationOptionName
  bool page = false;          // ruby: a whole HTML document
  bool prose = false;         // readings rewritten as prose
  std::optional<std::string> dictionary;  // --dict
  std::vector<std::string> word_lists;    // --words, in the order given
  unsigned jobs = 0;                      // 0: one per core
  bool raw = false;                       // UTF-16LE in and out
  bool replace = false;                   // U+FFFD for undecodable input
  bool quiet = false;                     // no progress, no warnings
  bool progress = false;                  // progress line even when not a terminal
  std::size_t batch_units = std::size_t{1} << 18;  // code units per batch
  std::size_t max_line_units = kDefaultMaxLineUnits;  // --max-line
  std::vector<std::string> files;         // empty: standard input; "-" too
  std::optional<std::string> output;      // -o: the output file; unset: standard output
  bool help = false;
  bool version = false;
};

// Parses the arguments (without the program name) the usual way: short
// options combine (`-qj4`), a value may be attached (`-w40`, `--width=40`)
// or follow as the next argument, `--` ends the options, `-` is standard
// input, and an option given twice takes its last value. Returns a message
// for the user that names the option, or nothing when `options` is filled.
std::optional<std::string> ParseOptions(const std::vector<std::string>& args, Options& options);

std::string HelpText();
std::string UsageLine();

}  // namespace tolvi::cli

#endif  // TOLVI_TOOLS_CLI_OPTIONS_H_
