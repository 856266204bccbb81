#include "tools/cli/options.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <string_view>
#include <system_error>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/dict/notation.h"
#include "tools/dict/text_rules.h"
#include "tools/toolbox/paths.h"

namespace tolvi::cli {

namespace {

bool ParseNumber(const std::string& text, long long low, long long high, long long& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  const auto [end, error] = std::from_chars(first, last, value);
  return error == std::errc() && end == last && !text.empty() && value >= low && value <= high;
}

// Applies the text of a value option to the settings; returns why the text
// cannot be used, or an empty string.
using ApplyValue = std::function<std::string(const std::string& value)>;

void AddFlag(CLI::App& app, const char* names, bool& target) {
  // A flag takes no value: `--quiet=yes` is an error, not a setting.
  app.add_flag(names, target)->disable_flag_override();
}

void AddValue(CLI::App& app, const char* names, const char* value_name, ApplyValue apply) {
  // Each occurrence is checked and applied in the order given, so the last
  // one wins and a bad one is never passed over. The validator is where
  // CLI11 hands over each value with a way to refuse it.
  app.add_option(names)
      ->type_name(value_name)
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->check(CLI::Validator([apply = std::move(apply)](std::string& value) { return apply(value); },
                             ""));
}

// An option whose value is a whole number from `low` to `high`.
template <typename Number>
void AddNumber(CLI::App& app, const char* names, const char* what, long long low,
               long long high, Number& target) {
  AddValue(app, names, "N", [what, low, high, &target](const std::string& value) {
    long long number = 0;
    if (!ParseNumber(value, low, high, number)) {
      // A limit of 2^40 stands for "any": only a positive number is asked for.
      const std::string range = high >= (1LL << 40) ? "a positive number"
                                                      : "a number from " + std::to_string(low) +
                                                            " to " + std::to_string(high);
      return std::string(what) + " '" + value + "' is not " + range;
    }
    target = static_cast<Number>(number);
    return std::string();
  });
}

struct Choice {
  const char* word;
  std::uint8_t value;
};

// An option whose value is one of a few words, each standing for a number.
void AddChoice(CLI::App& app, const char* names, const char* value_name, const char* what,
               std::vector<Choice> choices, std::uint8_t& target) {
  AddValue(app, names, value_name,
           [what, choices = std::move(choices), &target](const std::string& value) {
             std::vector<std::string_view> words;
             for (const Choice& choice : choices) {
               if (value == choice.word) {
                 target = choice.value;
                 return std::string();
               }
               words.push_back(choice.word);
             }
             return dict::UnknownChoice(what, value, words);
           });
}

// Every option of the command, in one place.
void DefineOptions(CLI::App& app, Options& options) {
  AddFlag(app, "-h,--help", options.help);
  AddFlag(app, "-V,--version", options.version);
  AddFlag(app, "-q,--quiet", options.quiet);
  AddFlag(app, "--progress", options.progress);
  AddFlag(app, "--raw", options.raw);
  AddFlag(app, "--replace", options.replace);
  AddFlag(app, "--page", options.page);
  AddFlag(app, "--prose", options.prose);
  AddChoice(app, "-l,--layout", "LAYOUT", "layout",
            {{"annotated", 0}, {"inline", 1}, {"readings", 2}, {"ruby", kRubyLayout}},
            options.flag1);
  std::vector<Choice> notations;
  for (std::uint8_t i = 0; i <= dict::kNotationNames.size(); ++i) {
    notations.push_back({NotationOptionName(i), i});
  }
  AddChoice(app, "-n,--notation", "NOTATION", "notation", std::move(notations), options.notation);
  AddChoice(app, "-f,--form", "FORM", "form", {{"word", 0}, {"syllable", 1}}, options.Flag0);
  AddNumber(app, "-w,--width", "line width", 11, 32767, options.width);
  AddValue(app, "-d,--dict", "DIR", [&options](const std::string& value) -> std::string {
    if (value.empty()) return "option '--dict' needs a folder";
    options.dictionary = value;
    return {};
  });
  AddValue(app, "--words", "FILE", [&options](const std::string& value) -> std::string {
    if (value.empty()) return "option '--words' needs a file";
    options.word_lists.push_back(value);
    return {};
  });
  AddValue(app, "-o,--output", "FILE", [&options](const std::string& value) -> std::string {
    if (value.empty()) return "option '--output' needs a file";
    // '-' is standard output, as without the option.
    if (value == "-") {
      options.output.reset();
    } else {
      options.output = value;
    }
    return {};
  });
  AddNumber(app, "-j,--jobs", "job count", 1, 1024, options.jobs);
  AddNumber(app, "--batch-size", "batch size", 1, 1LL << 40, options.batch_units);
  AddNumber(app, "--max-line", "line limit", 1, 1LL << 40, options.max_line_units);
  app.add_option("FILE", options.files);
}

// The name the user knows an option by: its long form, else its short one.
std::string DisplayName(const CLI::Option& option) {
  if (!option.get_lnames().empty()) return "--" + option.get_lnames().front();
  return "-" + option.get_snames().front();
}

// Whether `word` (with or without its dashes) is one of the option's names.
bool HasName(const CLI::Option& option, std::string_view word) {
  while (!word.empty() && word.front() == '-') word.remove_prefix(1);
  if (word.empty()) return false;
  const auto& longs = option.get_lnames();
  const auto& shorts = option.get_snames();
  return std::find(longs.begin(), longs.end(), word) != longs.end() ||
         std::find(shorts.begin(), shorts.end(), word) != shorts.end();
}

// CLI11 words the two faults it finds in the arguments themselves (a value
// missing at the end, a value given to a flag) with the option's name in
// front and offers no other way to tell which option it was; this finds
// that name and says the fault in the words of the rest of the command.
std::string MismatchMessage(const CLI::App& app, const CLI::ArgumentMismatch& error) {
  const std::string_view text = error.what();
  const std::string_view word = text.substr(0, text.find_first_of(": "));
  for (const CLI::Option* option : app.get_options()) {
    if (option->get_lnames().empty() && option->get_snames().empty()) continue;
    if (!HasName(*option, word)) continue;
    const std::string name = DisplayName(*option);
    return option->get_expected_max() == 0 ? "option '" + name + "' takes no value"
                                           : "option '" + name + "' needs a value";
  }
  return std::string(text);
}

// An argument CLI11 did not know, named the way the user wrote the option:
// a long option without its attached value, a short one without the
// options combined after it.
std::string UnknownOption(const std::string& arg) {
  if (arg.rfind("--", 0) == 0) return arg.substr(0, arg.find('='));
  return arg.substr(0, 2);
}

}  // namespace

const char* NotationOptionName(std::uint8_t notation) {
  return notation == 0 ? "marks" : dict::kNotationNames.at(notation - 1u);
}

std::string UsageLine() { return "Usage: tolvipinyin [options] [FILE...]\n"; }

std::string HelpText() {
  return UsageLine() +
         "Converts Chinese text (UTF-8) from the FILEs, or from standard input when\n"
         "there is none or a FILE is '-', into Hanyu Pinyin on standard output.\n"
         "\n"
         "Options:\n"
         "  -l, --layout LAYOUT  readings (default): the Pinyin alone, sentences\n"
         "                       capitalised\n"
         "                       inline: the text with each word's Pinyin after it\n"
         "                       annotated: a line of Pinyin above each line of text\n"
         "                       ruby: HTML, <ruby>中国<rt>zhōngguó</rt></ruby>\n"
         "  -f, --form FORM      word (default): a word's syllables written together\n"
         "                       syllable: every syllable by itself\n"
         "  -n, --notation NOTATION\n"
         "                       marks (default): zhōng guó; numbers: zhong1 guo2;\n"
         "                       none: zhong guo; zhuyin: ㄓㄨㄥ ㄍㄨㄛˊ; initials: z g.\n"
         "                       The shipped dictionary's folder of that name; -d wins\n"
         "      --page           with -l ruby: a whole HTML page with a small stylesheet\n"
         "      --prose          with -l readings: readable prose (sentence capitals,\n"
         "                       ASCII punctuation, one space between words)\n"
         "  -w, --width N        line width of the annotated layout, 11 to 32767\n"
         "                       (default 75)\n"
         "  -d, --dict DIR       dictionary folder (Char.lib, BiChar.lib, TriChar.lib,\n"
         "                       QuadrChar.lib); default: $TOLVIPINYIN_DICT, else the\n"
         "                       shipped dictionary, else the program's own folder.\n"
         "                       Shipped: <program folder>/" +
         std::string(toolbox::ShippedDictionaryFromProgram()) +
         "\n"
         "      --words FILE     a user word list (one 'word reading' a line, see\n"
         "                       docs/source-format.md) over the dictionary for this\n"
         "                       run; repeatable. A later list wins over an earlier one\n"
         "                       and every list over the dictionary; a user word is\n"
         "                       used only where it is the longest match\n"
         "  -o, --output FILE    write to FILE (created or emptied) instead of standard\n"
         "                       output; a FILE that is also an input is refused\n"
         "  -j, --jobs N         convert with N workers (default: one per core); the\n"
         "                       output is the same for every N\n"
         "      --raw            read and write UTF-16LE unchanged, line breaks included\n"
         "                       (the engine's own input and output; its line break is\n"
         "                       CR LF)\n"
         "      --replace        write U+FFFD for undecodable input instead of failing\n"
         "  -q, --quiet          no progress line and no warnings\n"
         "      --progress       show the progress line even when standard error is not\n"
         "                       a terminal or the output goes to the terminal\n"
         "      --batch-size N   code units converted per batch (default 262144); the\n"
         "                       output does not depend on it\n"
         "      --max-line N     the longest line held whole, in UTF-16 code units\n"
         "                       (default 8388608); a longer line is converted in exact\n"
         "                       pieces where the layout allows (inline, readings),\n"
         "                       else the input stops with exit code 4\n"
         "  -h, --help           show this help\n"
         "  -V, --version        show the version\n"
         "\n"
         "Line breaks: output keeps the input's convention. The first line break\n"
         "decides: CR LF input gives CR LF output (a lone LF is then an ordinary\n"
         "character), LF input gives LF output (a CR is then an ordinary character);\n"
         "input without any line break is treated as LF input.\n"
         "\n"
         "A progress line (bytes done, rate, time left) appears on standard error when\n"
         "it is a terminal, the output is not, and the input size is known.\n"
         "\n"
         "Examples:\n"
         "  echo '我爱中国。' | tolvipinyin             readings of one sentence\n"
         "  tolvipinyin -l inline -f syllable text.txt  each character, its Pinyin\n"
         "  tolvipinyin -l annotated -w 40 -o out text.txt\n"
         "                                              Pinyin above the text\n"
         "  tolvipinyin --raw < in.utf16 > out.utf16    exact engine input and output\n"
         "  tolvipinyin --words names.txt text.txt      with your own words\n"
         "  tolvipinyin -n numbers text.txt             tone numbers: zhong1guo2\n"
         "  tolvipinyin -l ruby --page -o text.html text.txt\n"
         "                                              a web page with ruby\n"
         "  tolvipinyin --prose text.txt                readings as readable prose\n"
         "\n"
         "Exit codes:\n"
         "  0  success\n"
         "  1  an input could not be read or the output could not be written\n"
         "  2  unknown option or bad option value, or an -o FILE that is an input\n"
         "  3  the dictionary or a word list is missing or malformed\n"
         "  4  an input is not valid UTF-8 (with --raw: not whole UTF-16 units), or\n"
         "     holds a line longer than --max-line that cannot be cut\n"
         "On any failure the output written so far stays, and a message on standard\n"
         "error says that it is incomplete.\n";
}

std::optional<std::string> ParseOptions(const std::vector<std::string>& args, Options& options) {
  CLI::App app("", "tolvipinyin");
  app.set_help_flag();  // help is an option like the others; HelpText writes it
  app.allow_extras();   // unknown options are reported below, by name
  DefineOptions(app, options);
  // "--dict=" gives an empty value, where CLI11 would take the next argument
  // as the value instead.
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg.size() < 4 || arg.rfind("--", 0) != 0 || arg.back() != '=') continue;
    const CLI::Option* option = app.get_option_no_throw(arg.substr(0, arg.size() - 1));
    if (option != nullptr && option->get_expected_max() > 0) {
      return "option '" + DisplayName(*option) + "' needs a value";
    }
  }
  std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them backwards
  try {
    app.parse(reversed);
  } catch (const CLI::ArgumentMismatch& error) {
    return MismatchMessage(app, error);
  } catch (const CLI::ParseError& error) {
    return std::string(error.what());
  }
  // The first `--` ends the options; CLI11 keeps it among the extras.
  for (const std::string& extra : app.remaining()) {
    if (extra != "--") return "unknown option '" + UnknownOption(extra) + "'";
  }
  if (options.page && options.flag1 != kRubyLayout) return "option '--page' needs '-l ruby'";
  if (options.prose && options.flag1 != 2) return "option '--prose' needs '-l readings'";
  if (options.raw && options.flag1 == kRubyLayout) {
    return "option '--raw' writes the engine's own output, which '-l ruby' is not";
  }
  if (options.raw && options.prose) {
    return "option '--raw' writes the engine's own output, which '--prose' is not";
  }
  return std::nullopt;
}

}  // namespace tolvi::cli
