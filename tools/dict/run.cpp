// The tolvi-dict command line.

#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>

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
    "usage: tolvi-dict build OUT_DIR [--report FILE] (--chars FILE | --words FILE)...\n"
    "       tolvi-dict build [--base DIR] --words FILE... --out DIR   (user word lists)\n"
    "       tolvi-dict check DIR\n"
    "       tolvi-dict compile DIR\n"
    "       tolvi-dict notation --to numbers|none|zhuyin|initials SRC DST\n"
    "       tolvi-dict --help\n";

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
    "  check DIR\n"
    "      lists every problem of the folder with its file and line: what the\n"
    "      loader refuses and what it accepts silently but is wrong; says whether\n"
    "      the folder's table image is used\n"
    "  compile DIR\n"
    "      writes DIR/table.img, the folder's table ready to use, which tolvipinyin\n"
    "      reads instead of the four files while they stay as they were\n"
    "  notation --to numbers|none|zhuyin|initials SRC DST\n"
    "      rewrites the dictionary in SRC in another notation into DST\n"
    "  --help, -h, help\n"
    "      shows this help\n"
    "\n"
    "Examples:\n"
    "  tolvi-dict check /usr/local/share/tolvipinyin\n"
    "  tolvi-dict compile my-dict\n"
    "  tolvi-dict build out --chars chars.txt --words words.txt --report skipped.txt\n"
    "  tolvi-dict build --words my-words.txt --out my-dict\n"
    "  tolvi-dict notation --to numbers data/dict dict-numbers\n"
    "\n"
    "Exit status: 0 success, 1 problems found or a failure, 2 a usage error.\n";

std::string ReadWholeFile(const std::string& path) {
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

int Build(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 2) {
    err << kUsage;
    return 2;
  }
  const std::filesystem::path folder = toolbox::PathFromUtf8(args[1]);
  std::string report_path;
  std::vector<SourceText> chars;
  std::vector<SourceText> words;
  for (std::size_t i = 2; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) {
      err << "tolvi-dict: " << args[i] << " needs a file\n" << kUsage;
      return 2;
    }
    if (args[i] == "--report") {
      report_path = args[i + 1];
    } else if (args[i] == "--chars") {
      chars.push_back(SourceText{args[i + 1], ReadWholeFile(args[i + 1])});
    } else if (args[i] == "--words") {
      words.push_back(SourceText{args[i + 1], ReadWholeFile(args[i + 1])});
    } else {
      err << "tolvi-dict: unknown option " << args[i] << "\n" << kUsage;
      return 2;
    }
  }
  if (chars.empty() || words.empty()) {
    err << "tolvi-dict: build needs at least one --chars and one --words source\n";
    return 2;
  }
  const BuiltDictionary built = BuildDictionary(chars, words);
  std::filesystem::create_directories(folder);
  WriteDictionaryFolder(folder, built);

  std::map<std::string, std::size_t> kinds;
  for (const Problem& skip : built.skipped) ++kinds[ReasonKind(skip.fault)];
  if (!report_path.empty()) {
    std::ofstream report(toolbox::PathFromUtf8(report_path), std::ios::binary | std::ios::trunc);
    for (const Problem& skip : built.skipped) report << FormatProblem(skip) << '\n';
    if (!report) throw std::runtime_error("cannot write " + report_path);
  } else {
    for (const Problem& skip : built.skipped) err << FormatProblem(skip) << '\n';
  }
  out << "tolvi-dict: " << built.characters << " characters, " << built.words[0]
      << " two-, " << built.words[1] << " three- and " << built.words[2]
      << " four-character words written to " << args[1] << "\n";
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
  return 0;
}

// Whether the folder's table image, if it has one, matches its files.
void ReportImage(const std::filesystem::path& folder, std::ostream& out) {
  std::error_code error;
  if (!std::filesystem::exists(folder / image::kImageFileName, error)) return;
  std::string why;
  if (image::LoadTableImage(folder, &why)) {
    out << "tolvi-dict: " << image::kImageFileName << " matches the files and is used\n";
  } else {
    out << "tolvi-dict: " << image::kImageFileName << " is not used (" << why
        << "); tolvi-dict compile " << toolbox::PathToUtf8(folder) << " writes it afresh\n";
  }
}

int Check(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 2) {
    err << kUsage;
    return 2;
  }
  const std::vector<Problem> problems = CheckDictionaryFolder(toolbox::PathFromUtf8(args[1]));
  for (const Problem& problem : problems) err << FormatProblem(problem) << '\n';
  if (!problems.empty()) {
    err << "tolvi-dict: " << Count(problems.size(), "problem", "problems") << " in " << args[1]
        << "\n";
    return 1;
  }
  out << "tolvi-dict: " << args[1] << ": no problem found\n";
  ReportImage(toolbox::PathFromUtf8(args[1]), out);
  return 0;
}

int Compile(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 2) {
    err << kUsage;
    return 2;
  }
  const std::filesystem::path folder = toolbox::PathFromUtf8(args[1]);
  // A fault of the dictionary (with its file and line) is reported by
  // RunDictTool.
  image::CompileTableImage(folder);
  out << "tolvi-dict: " << toolbox::PathToUtf8(folder / image::kImageFileName) << " written\n";
  return 0;
}

int ConvertNotation(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::optional<std::string> name;
  std::vector<std::string> folders;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--to") {
      if (i + 1 >= args.size()) {
        err << "tolvi-dict: --to needs a notation\n" << kUsage;
        return 2;
      }
      name = args[++i];
    } else if (args[i].rfind("--to=", 0) == 0) {
      name = args[i].substr(5);
    } else if (!args[i].empty() && args[i][0] == '-') {
      err << "tolvi-dict: unknown option " << args[i] << "\n" << kUsage;
      return 2;
    } else {
      folders.push_back(args[i]);
    }
  }
  if (!name || folders.size() != 2) {
    err << kUsage;
    return 2;
  }
  const std::optional<Notation> notation = NotationByName(*name);
  if (!notation) {
    err << "tolvi-dict: "
        << UnknownChoice("notation", *name, {kNotationNames.begin(), kNotationNames.end()}) << "\n";
    return 2;
  }
  // A fault (with its file and line) is reported by RunDictTool.
  ConvertDictionaryFolder(toolbox::PathFromUtf8(folders[0]), toolbox::PathFromUtf8(folders[1]),
                          *notation);
  out << "tolvi-dict: " << folders[0] << " written to " << folders[1] << " in "
      << NotationName(*notation) << "\n";
  return 0;
}

}  // namespace

void WriteDictionaryFolder(const std::filesystem::path& folder, const BuiltDictionary& built) {
  for (std::size_t f = 0; f < kLibFileNames.size(); ++f) {
    const std::filesystem::path file = folder / kLibFileNames[f];
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(built.files[f].data(), static_cast<std::streamsize>(built.files[f].size()));
    if (!out) throw std::runtime_error("cannot write " + toolbox::PathToUtf8(file));
  }
}

int RunDictTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                const std::filesystem::path& shipped) {
  if (args.empty()) {
    err << kUsage;
    return 2;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    out << kUsage << "\n" << kHelp;
    return out ? 0 : 1;
  }
  try {
    if (args[0] == "build" && words::IsLayeredBuild(args)) {
      return words::RunLayeredBuild(args, shipped, out, err);
    }
    if (args[0] == "build") return Build(args, out, err);
    if (args[0] == "check") return Check(args, out, err);
    if (args[0] == "compile") return Compile(args, out, err);
    if (args[0] == "notation") return ConvertNotation(args, out, err);
  } catch (const std::exception& error) {
    err << "tolvi-dict: " << error.what() << "\n";
    return 1;
  }
  err << "tolvi-dict: unknown command " << args[0] << "\n" << kUsage;
  return 2;
}

}  // namespace tolvi::dict
