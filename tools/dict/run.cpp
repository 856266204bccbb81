// The tolvi-dict command line.

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include <CLI/CLI.hpp>

#include "tools/dict/dict_tool.h"
#include "tools/dict/notation.h"
#include "tools/dict/text_rules.h"
#include "tools/image/table_image.h"
#include "tools/toolbox/io.h"
#include "tools/toolbox/paths.h"
#include "tools/words/user_words.h"

namespace tolvi::dict {

namespace {

constexpr const char* kUsage =
    "usage: tolvi-dict build OUT_DIR [--report FILE] (--chars FILE|--words FILE)...\n"
    "       tolvi-dict build [--base DIR] --words FILE... --out DIR  (user words)\n"
    "       tolvi-dict check DIR [--notation marks|numbers|none|zhuyin|initials]\n"
    "       tolvi-dict compile DIR\n"
    "       tolvi-dict notation --to numbers|none|zhuyin|initials SRC DST\n"
    "       tolvi-dict --help | --version\n";

constexpr const char* kHelp =
    "tolvi-dict builds, checks and converts dictionary folders: the four files\n"
    "Char.lib, BiChar.lib, TriChar.lib and QuadrChar.lib that tolvipinyin loads.\n"
    "\n"
    "Commands:\n"
    "  build OUT_DIR [--report FILE] (--chars FILE | --words FILE)...\n"
    "      compiles UTF-8 source lists (docs/source-format.md) into OUT_DIR; the\n"
    "      first occurrence of a character or word wins, later ones are reported\n"
    "      as skipped (into FILE with --report); the result is checked\n"
    "  build [--base DIR] --words FILE... --out DIR\n"
    "      writes user word lists over a dictionary folder (the shipped one by\n"
    "      default) into DIR, with a report of entries added and conflicts\n"
    "  check DIR [--notation NOTATION]\n"
    "      lists every problem of the folder with its file and line: what the\n"
    "      loader refuses and what it accepts silently but is wrong; says whether\n"
    "      the folder's table image is used. Syllables are checked in tone marks,\n"
    "      or in NOTATION (a folder that notation wrote); without --notation a\n"
    "      folder sound in one of the other notations is found sound in it\n"
    "  compile DIR\n"
    "      writes DIR/table.img, the folder's table ready to use, which tolvipinyin\n"
    "      reads instead of the four files while they stay as they were\n"
    "  notation --to numbers|none|zhuyin|initials SRC DST\n"
    "      rewrites the dictionary in SRC in another notation into DST\n"
    "  --help, -h, help\n"
    "      shows this help\n"
    "  --version, -V\n"
    "      shows the version\n"
    "\n"
    "Examples:\n"
    "  tolvi-dict check /usr/local/share/tolvipinyin\n"
    "  tolvi-dict compile my-dict\n"
    "  tolvi-dict build out --chars chars.txt --words words.txt --report skipped.txt\n"
    "  tolvi-dict build --words my-words.txt --out my-dict\n"
    "  tolvi-dict notation --to numbers data/dict dict-numbers\n"
    "\n"
    "Exit status: 0 success, 1 problems found or a failure, 2 a usage error.\n";

constexpr const char* kLayeredUsage =
    "usage: tolvi-dict build [--base DIR] --words FILE... --out DIR\n";

// What the value of `option` names, for "--chars needs a file".
const char* ValueWord(std::string_view option) {
  if (option == "--to" || option == "--notation") return "a notation";
  if (option == "--base" || option == "--out") return "a folder";
  return "a file";
}

// A source list's bytes. A folder is named as such: read as a file it would
// fail with a stream message that names no file.
std::string ReadWholeFile(const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_directory(toolbox::PathFromUtf8(path), error)) {
    throw std::runtime_error(path + ": the source list is a folder, not a file");
  }
  return toolbox::ReadWholeFile(toolbox::PathFromUtf8(path));
}

// The reason that ends a skip report line, without the details that vary
// from entry to entry, for the summary ("duplicate of", "non-Han character").
std::string ReasonKind(const std::string& fault) {
  static const char* const kKinds[] = {
      "duplicate of",  "non-Han character", "outside the Basic Multilingual Plane",
      "longer than four characters", "syllables for", "is not valid toned Pinyin",
      "one character", "empty syllable", "not valid UTF-8", "no tab", "no valid reading",
  };
  for (const char* kind : kKinds) {
    if (fault.find(kind) != std::string::npos) return kind;
  }
  // A count mismatch of one syllable reads "1 syllable for 2 characters".
  if (fault.find(" syllable for ") != std::string::npos) return "syllables for";
  return "other";
}

// What the command line asks for, gathered by CLI11.
struct CommandLine {
  bool help = false;
  bool version = false;
  // build: OUT_DIR (or none when --out is given) and the options of both forms.
  std::vector<std::string> out_dirs;
  std::string report;
  std::vector<std::string> chars;
  std::vector<std::string> words;
  std::string base;
  std::string out;
  // check and compile: DIR.
  std::vector<std::string> check_dirs;
  std::string check_notation;
  std::vector<std::string> compile_dirs;
  // notation: --to and SRC DST.
  std::string to;
  std::vector<std::string> notation_dirs;
};

// A usage error in the folders given to `command`: names the first one
// beyond the `most` it takes, or what is missing, and shows the usage.
int FolderUsage(std::string_view command, const std::vector<std::string>& folders,
                std::size_t most, std::ostream& err) {
  if (folders.size() > most) {
    err << "tolvi-dict: unexpected argument " << folders[most] << "\n";
  } else {
    err << "tolvi-dict: " << command << " needs "
        << (most == 1 ? "a folder" : "the source and the target folder") << "\n";
  }
  err << kUsage;
  return 2;
}

// Whether `dir` is an existing folder; otherwise says what it is instead.
bool IsFolder(const std::string& dir, std::ostream& err) {
  std::error_code error;
  const std::filesystem::file_status status =
      std::filesystem::status(toolbox::PathFromUtf8(dir), error);
  if (status.type() == std::filesystem::file_type::not_found) {
    err << "tolvi-dict: " << dir << ": no such folder\n";
    return false;
  }
  if (!error && status.type() != std::filesystem::file_type::directory) {
    err << "tolvi-dict: " << dir << ": not a folder (a dictionary is the folder of the four "
        << ".lib files)\n";
    return false;
  }
  return true;
}

// Whether the folder's table image, if it has one, matches its files.
void ReportImage(const std::filesystem::path& folder, std::ostream& out) {
  std::error_code error;
  if (!std::filesystem::exists(folder / image::kImageFileName, error)) return;
  std::string why;
  if (image::LoadTableImage(folder, &why) &&
      image::LoadTableImageFor(folder, image::kPreparedFlag0, image::kPreparedFlag1, &why).table) {
    out << "tolvi-dict: " << image::kImageFileName << " matches the files and is used\n";
  } else {
    out << "tolvi-dict: " << image::kImageFileName << " is not used (" << why
        << "); tolvi-dict compile " << toolbox::PathToUtf8(folder) << " writes it afresh\n";
  }
}

int Build(const CommandLine& line, std::ostream& out, std::ostream& err) {
  if (line.out_dirs.size() != 1) return FolderUsage("build", line.out_dirs, 1, err);
  if (line.chars.empty() || line.words.empty()) {
    err << "tolvi-dict: build needs at least one --chars and one --words source\n";
    return 2;
  }
  const std::string& out_dir = line.out_dirs.front();
  const std::filesystem::path folder = toolbox::PathFromUtf8(out_dir);
  const std::string& report_path = line.report;
  std::vector<SourceText> chars;
  std::vector<SourceText> words;
  for (const std::string& name : line.chars) chars.push_back({name, ReadWholeFile(name)});
  for (const std::string& name : line.words) words.push_back({name, ReadWholeFile(name)});
  // The skipped entries go to the report, else to `err`.
  const auto list_skipped = [&](const std::vector<Problem>& skipped) {
    if (!report_path.empty()) {
      std::ofstream report(toolbox::PathFromUtf8(report_path), std::ios::binary | std::ios::trunc);
      for (const Problem& skip : skipped) report << FormatProblem(skip) << '\n';
      if (!report) throw std::runtime_error("cannot write " + report_path);
    } else {
      for (const Problem& skip : skipped) err << FormatProblem(skip) << '\n';
    }
  };
  BuiltDictionary built;
  try {
    built = BuildDictionary(chars, words);
  } catch (const EmptyDictionaryFile& error) {
    // Nothing is written; the skipped entries are what the user needs to
    // see to mend the sources.
    list_skipped(error.skipped());
    std::string where;
    if (!error.skipped().empty()) {
      where = " (" + Count(error.skipped().size(), "entry", "entries") + " skipped, " +
              (report_path.empty() ? std::string("listed above") : "listed in " + report_path) +
              ")";
    }
    throw std::runtime_error(error.what() + where);
  }
  WriteDictionaryFolder(folder, built);

  std::map<std::string, std::size_t> kinds;
  for (const Problem& skip : built.skipped) ++kinds[ReasonKind(skip.fault)];
  list_skipped(built.skipped);
  out << "tolvi-dict: " << built.characters << " characters, " << built.words[0]
      << " two-, " << built.words[1] << " three- and " << built.words[2]
      << " four-character words written to " << out_dir << "\n";
  out << "tolvi-dict: " << Count(built.skipped.size(), "entry", "entries") << " skipped";
  if (!report_path.empty()) out << " (listed in " << report_path << ")";
  out << "\n";
  for (const auto& [kind, count] : kinds) out << "  " << count << "  " << kind << "\n";

  // What was just written must pass the checker; anything else is a fault
  // of this tool.
  const std::vector<Problem> problems = CheckDictionaryFolder(folder);
  for (const Problem& problem : problems) err << FormatProblem(problem) << '\n';
  if (!problems.empty()) {
    err << "tolvi-dict: the written dictionary does not pass the check\n";
    return 1;
  }
  // A table image left in the folder from before no longer matches.
  ReportImage(folder, out);
  return 0;
}


int Check(const CommandLine& line, std::ostream& out, std::ostream& err) {
  if (line.check_dirs.size() != 1) return FolderUsage("check", line.check_dirs, 1, err);
  const std::string& dir = line.check_dirs.front();
  if (!IsFolder(dir, err)) return 1;
  const std::filesystem::path folder = toolbox::PathFromUtf8(dir);
  std::optional<Notation> notation;
  if (!line.check_notation.empty() && line.check_notation != "marks") {
    notation = NotationByName(line.check_notation);
    if (!notation) {
      std::vector<std::string_view> names = {"marks"};
      names.insert(names.end(), kNotationNames.begin(), kNotationNames.end());
      err << "tolvi-dict: " << UnknownChoice("notation", line.check_notation, names) << "\n";
      return 2;
    }
  }
  std::vector<Problem> problems = CheckDictionaryFolder(folder, notation);
  // A folder tolvi-dict notation wrote holds no tone marks: without
  // --notation, one sound in a notation is checked in it.
  if (!problems.empty() && line.check_notation.empty()) {
    notation = SoundNotation(folder);
    if (notation) problems.clear();
  }
  for (const Problem& problem : problems) err << FormatProblem(problem) << '\n';
  if (!problems.empty()) {
    err << "tolvi-dict: " << Count(problems.size(), "problem", "problems") << " in " << dir << "\n";
    return 1;
  }
  out << "tolvi-dict: " << dir << ": no problem found";
  if (notation) out << " (syllables in " << NotationName(*notation) << ")";
  out << "\n";
  ReportImage(toolbox::PathFromUtf8(dir), out);
  return 0;
}

int Compile(const CommandLine& line, std::ostream& out, std::ostream& err) {
  if (line.compile_dirs.size() != 1) return FolderUsage("compile", line.compile_dirs, 1, err);
  if (!IsFolder(line.compile_dirs.front(), err)) return 1;
  const std::filesystem::path folder = toolbox::PathFromUtf8(line.compile_dirs.front());
  // A fault of the dictionary (with its file and line) is reported by
  // RunDictTool.
  image::CompileTableImage(folder);
  out << "tolvi-dict: " << toolbox::PathToUtf8(folder / image::kImageFileName) << " written\n";
  return 0;
}

int ConvertNotation(const CommandLine& line, std::ostream& out, std::ostream& err) {
  if (line.to.empty() && line.notation_dirs.size() <= 2) {
    err << "tolvi-dict: notation needs --to NOTATION\n" << kUsage;
    return 2;
  }
  if (line.notation_dirs.size() != 2) return FolderUsage("notation", line.notation_dirs, 2, err);
  const std::optional<Notation> notation = NotationByName(line.to);
  if (!notation) {
    err << "tolvi-dict: "
        << UnknownChoice("notation", line.to, {kNotationNames.begin(), kNotationNames.end()})
        << "\n";
    return 2;
  }
  const std::string& source = line.notation_dirs[0];
  const std::string& target = line.notation_dirs[1];
  if (!IsFolder(source, err)) return 1;
  std::error_code error;
  if (std::filesystem::equivalent(toolbox::PathFromUtf8(source), toolbox::PathFromUtf8(target),
                                  error)) {
    err << "tolvi-dict: " << source << " and " << target
        << " are the same folder; a notation is written from tone marks, which writing over "
           "them would lose\n";
    return 2;
  }
  if (const std::optional<Notation> written = FolderNotation(toolbox::PathFromUtf8(source))) {
    err << "tolvi-dict: " << source << " is written in " << NotationName(*written)
        << ", not in tone marks; a notation is written from a tone-marked folder\n";
    return 1;
  }
  // A fault (with its file and line) is reported by RunDictTool.
  ConvertDictionaryFolder(toolbox::PathFromUtf8(source), toolbox::PathFromUtf8(target), *notation);
  out << "tolvi-dict: " << source << " written to " << target << " in " << NotationName(*notation)
      << "\n";
  ReportImage(toolbox::PathFromUtf8(target), out);
  return 0;
}

// A build with --base or --out writes user word lists over a folder; it
// takes neither OUT_DIR nor the options of a build from sources.
int LayeredBuild(const CommandLine& line, const CLI::App& build,
                 const std::filesystem::path& shipped, std::ostream& out, std::ostream& err) {
  for (const CLI::Option* option : build.parse_order()) {
    const std::string name = option->get_name();
    if (name == "--chars" || name == "--report") {
      err << "tolvi-dict: unknown option " << name << " in a build with --base or --out\n"
          << kLayeredUsage;
      return 2;
    }
  }
  if (!line.out_dirs.empty()) {
    err << "tolvi-dict: unknown argument " << line.out_dirs.front()
        << " in a build with --base or --out (the folder to write is given with --out)\n"
        << kLayeredUsage;
    return 2;
  }
  // An empty value names no folder or file.
  const bool empty_list = std::find(line.words.begin(), line.words.end(), "") != line.words.end();
  for (const CLI::Option* option : build.parse_order()) {
    const std::string name = option->get_name();
    const bool empty = name == "--base" ? line.base.empty()
                       : name == "--out" ? line.out.empty()
                                         : empty_list;
    if (empty) {
      err << "tolvi-dict: " << name << " needs " << ValueWord(name) << "\n" << kLayeredUsage;
      return 2;
    }
  }
  if (build.count("--out") == 0 || line.words.empty()) {
    err << "tolvi-dict: a build over a base needs --out and at least one --words list\n"
        << kLayeredUsage;
    return 2;
  }
  words::LayeredBuildRequest request;
  if (build.count("--base") > 0) request.base = toolbox::PathFromUtf8(line.base);
  request.out = toolbox::PathFromUtf8(line.out);
  request.lists = line.words;
  const int status = words::RunLayeredBuild(request, shipped, out, err);
  if (status == 0) ReportImage(request.out, out);
  return status;
}

}  // namespace

void WriteDictionaryFolder(const std::filesystem::path& folder, const BuiltDictionary& built) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error || !std::filesystem::is_directory(folder)) {
    const std::string where = toolbox::PathToUtf8(folder);
    throw std::runtime_error(where + ": cannot create the folder" +
                             (error ? ": " + error.message() : std::string(" (a file has that name)")));
  }
  for (std::size_t f = 0; f < kLibFileNames.size(); ++f) {
    const std::filesystem::path file = folder / kLibFileNames[f];
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(built.files[f].data(), static_cast<std::streamsize>(built.files[f].size()));
    if (!out) throw std::runtime_error("cannot write " + toolbox::PathToUtf8(file));
  }
}

namespace {

// An option with one value each time it is given; the last one wins.
void AddValue(CLI::App& command, const char* name, std::string& target) {
  command.add_option(name, target)
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

// An option with one value each time it is given; all are kept, in order.
void AddValues(CLI::App& command, const char* name, std::vector<std::string>& target) {
  command.add_option(name, target)
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

// Whether the arguments are those of a build over a base folder: --base or
// --out among them. Told before parsing, so that a usage error shows the
// usage of that form.
bool IsLayeredBuild(const std::vector<std::string>& args) {
  if (args.empty() || args[0] != "build") return false;
  return std::any_of(args.begin() + 1, args.end(), [](const std::string& arg) {
    for (const std::string name : {"--base", "--out"}) {
      if (arg == name || arg.rfind(name + "=", 0) == 0) return true;
    }
    return false;
  });
}

// A command of tolvi-dict. Its -h and --help show the whole help, as the
// program's own do; unknown options are kept and reported by name.
CLI::App& AddCommand(CLI::App& app, const char* name, bool& help) {
  CLI::App& command = *app.add_subcommand(name);
  command.set_help_flag();
  command.allow_extras();
  command.add_flag("-h,--help", help)->disable_flag_override();
  return command;
}

}  // namespace

int RunDictTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                const std::filesystem::path& shipped) {
  if (args.empty()) {
    err << kUsage;
    return 2;
  }
  CommandLine line;
  CLI::App app("", "tolvi-dict");
  app.set_help_flag();  // kHelp is the help, for the program and every command
  app.allow_extras();   // an unknown command is reported below, by name
  // One command at most, so a folder called "check" is a folder.
  app.require_subcommand(0, 1);
  app.add_flag("-h,--help", line.help)->disable_flag_override();
  app.add_flag("-V,--version", line.version)->disable_flag_override();
  CLI::App& help = AddCommand(app, "help", line.help);
  CLI::App& build = AddCommand(app, "build", line.help);
  build.add_option("OUT_DIR", line.out_dirs);
  AddValue(build, "--report", line.report);
  AddValues(build, "--chars", line.chars);
  AddValues(build, "--words", line.words);
  AddValue(build, "--base", line.base);
  AddValue(build, "--out", line.out);
  CLI::App& check = AddCommand(app, "check", line.help);
  check.add_option("DIR", line.check_dirs);
  AddValue(check, "--notation", line.check_notation);
  CLI::App& compile = AddCommand(app, "compile", line.help);
  compile.add_option("DIR", line.compile_dirs);
  CLI::App& notation = AddCommand(app, "notation", line.help);
  AddValue(notation, "--to", line.to);
  notation.add_option("SRC_DST", line.notation_dirs);

  const bool layered = IsLayeredBuild(args);
  // "--out=" gives an empty value, where CLI11 would take the next argument
  // as the value instead.
  for (const CLI::App* command : {&build, &check, &compile, &notation}) {
    if (command->get_name() != args[0]) continue;
    for (const std::string& arg : args) {
      if (arg == "--") break;
      if (arg.size() < 4 || arg.rfind("--", 0) != 0 || arg.back() != '=') continue;
      const std::string name = arg.substr(0, arg.size() - 1);
      const CLI::Option* option = command->get_option_no_throw(name);
      if (option == nullptr || option->get_expected_min() == 0) continue;
      err << "tolvi-dict: " << name << " needs " << ValueWord(name) << "\n"
          << (layered ? kLayeredUsage : kUsage);
      return 2;
    }
  }
  std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them backwards
  try {
    app.parse(reversed);
  } catch (const CLI::ArgumentMismatch& error) {
    // A value missing at the end ("--chars: 1 required TEXT missing") or
    // one given to the help flag ("help was given a disallowed flag
    // override"): CLI11 names the option first.
    const std::string text = error.what();
    const std::string name = text.substr(0, text.find_first_of(": "));
    if (name == "help" || name == "-h" || name == "--help") {
      err << "tolvi-dict: --help takes no value\n" << kUsage;
    } else {
      err << "tolvi-dict: " << name << " needs " << ValueWord(name) << "\n"
          << (layered ? kLayeredUsage : kUsage);
    }
    return 2;
  } catch (const CLI::ParseError& error) {
    err << "tolvi-dict: " << error.what() << "\n" << kUsage;
    return 2;
  }
  if (line.help || help.parsed()) {
    out << kUsage << "\n" << kHelp;
    return out ? 0 : 1;
  }
  if (line.version) {
    out << "tolvi-dict " << TOLVI_VERSION << "\n";
    return out ? 0 : 1;
  }
  for (const std::string& extra : app.remaining()) {
    err << "tolvi-dict: unknown " << (extra.rfind('-', 0) == 0 ? "option " : "command ") << extra
        << "\n" << kUsage;
    return 2;
  }
  for (CLI::App* command : {&build, &check, &compile, &notation}) {
    // The first `--` ends the options; CLI11 keeps it among the extras.
    for (const std::string& extra : command->remaining()) {
      if (extra == "--") continue;
      err << "tolvi-dict: unknown option " << extra
          << (layered ? " in a build with --base or --out\n" : "\n")
          << (layered ? kLayeredUsage : kUsage);
      return 2;
    }
  }
  try {
    if (build.parsed()) {
      return layered ? LayeredBuild(line, build, shipped, out, err) : Build(line, out, err);
    }
    if (check.parsed()) return Check(line, out, err);
    if (compile.parsed()) return Compile(line, out, err);
    if (notation.parsed()) return ConvertNotation(line, out, err);
  } catch (const std::exception& error) {
    err << "tolvi-dict: " << error.what() << "\n";
    return 1;
  }
  err << kUsage;
  return 2;
}

}  // namespace tolvi::dict
