// tolvi-dict build --base DIR --words FILE... --out DIR: user word lists
// layered over a dictionary folder, written as a new folder.

#include <fstream>
#include <ostream>
#include <sstream>
#include <system_error>

#include "tools/dict/dict_tool.h"
#include "tools/dict/text_rules.h"
#include "tools/toolbox/paths.h"
#include "tools/words/user_words.h"

namespace tolvi::words {

namespace {

using dict::Count;
using toolbox::PathToUtf8;

// Whether `a` and `b` name the same folder (both must exist to compare).
bool SameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}


}  // namespace

int RunLayeredBuild(const LayeredBuildRequest& request, const std::filesystem::path& shipped,
                    std::ostream& out, std::ostream& err) {
  std::optional<std::filesystem::path> base = request.base;
  const std::filesystem::path& folder = request.out;
  if (!base) {
    std::error_code error;
    if (shipped.empty() || !std::filesystem::is_regular_file(shipped / "Char.lib", error)) {
      err << "tolvi-dict: no --base given and no shipped dictionary in "
          << (shipped.empty() ? std::string("a known place") : PathToUtf8(shipped))
          << "; name the base folder with --base DIR\n";
      return 2;
    }
    base = shipped;
  }
  // Writing over the base would destroy what the result is made from.
  if (SameFolder(*base, folder)) {
    err << "tolvi-dict: --out " << PathToUtf8(folder)
        << " is the base folder; write the result to another folder\n";
    return 2;
  }

  // Every faulty line of every list is reported before anything is written.
  std::vector<UserList> lists;
  std::vector<dict::Problem> faults;
  for (const std::string& name : request.lists) {
    lists.push_back(ParseUserList(name, ReadUserListBytes(toolbox::PathFromUtf8(name)), faults));
  }
  if (!faults.empty()) {
    for (const dict::Problem& fault : faults) err << dict::FormatProblem(fault) << '\n';
    err << "tolvi-dict: " << Count(faults.size(), "faulty line", "faulty lines")
        << " in the word lists; nothing written\n";
    return 1;
  }

  // A base that tolvi-dict notation wrote gets the lists' syllables in its
  // notation, as tolvipinyin -n does.
  const std::optional<dict::Notation> notation = dict::FolderNotation(*base);
  if (notation) WriteInNotation(lists, *notation);
  LayerReport report;
  const DictionaryFiles layered = LayerUserLists(ReadDictionaryFiles(*base), lists, &report);
  dict::BuiltDictionary built;
  built.files = layered.bytes;
  dict::WriteDictionaryFolder(folder, built);

  out << "tolvi-dict: " << PathToUtf8(*base) << " with "
      << Count(lists.size(), "word list", "word lists") << " written to " << PathToUtf8(folder)
      << ": " << Count(report.added, "entry", "entries") << " added, " << report.replaced
      << " replaced, " << report.unchanged << " as the base has them\n";
  if (!report.conflicts.empty()) {
    out << "tolvi-dict: " << Count(report.conflicts.size(), "conflict", "conflicts")
        << " between word list entries (the later one wins):\n";
    for (const dict::Problem& conflict : report.conflicts) {
      out << "  " << dict::FormatProblem(conflict) << '\n';
    }
  }

  // The result must pass the checker like any built folder; a problem the
  // base already had shows here too.
  const std::vector<dict::Problem> problems = dict::CheckDictionaryFolder(folder, notation);
  for (const dict::Problem& problem : problems) err << dict::FormatProblem(problem) << '\n';
  if (!problems.empty()) {
    err << "tolvi-dict: the written dictionary does not pass the check\n";
    return 1;
  }
  return 0;
}

}  // namespace tolvi::words
