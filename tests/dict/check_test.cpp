// tolvi-dict check: every problem of a dictionary folder with its file and
// line, including those the loader accepts silently.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "dictionary/reader.h"
#include "tests/dictionary_fixture.h"
#include "tools/dict/dict_tool.h"

namespace tolvi::dict {
namespace {

using fixtures::DictionarySpec;
using fixtures::FixtureDictionary;
using fixtures::Utf16LeBytes;
using fixtures::WriteBytes;

DictionarySpec SoundSpec() {
  DictionarySpec tables;
  // The remark after the space in the second line belongs to a valid entry: only the part directly
  // behind the key is the reading.
  tables.char_lines = {u"中zhōng", u"国guó 国家的国"};
  tables.bi_lines = {u"中国,zhōng,guó#中文,zhōng,wén"};
  tables.tri_lines = {u"中国人,zhōng,guó,rén"};
  tables.quad_lines = {u"中华民族,zhōng,huá,mín,zú"};
  return tables;
}

// "File:line: fault" with only the file's name, for comparisons.
std::vector<std::string> Findings(const std::filesystem::path& folder) {
  std::vector<std::string> shown;
  // Taken by value because the loop rewrites the file name; the temporary folder differs from run
  // to run and would make the texts impossible to compare.
  for (Problem problem : CheckDictionaryFolder(folder)) {
    problem.file = std::filesystem::path(problem.file).filename().string();
    shown.push_back(FormatProblem(problem));
  }
  return shown;
}

// Looks for part anywhere within a finding, so a caller may leave out the file, the line or the
// end of the message.
bool HasFinding(const std::vector<std::string>& findings, const std::string& part) {
  for (const std::string& finding : findings) {
    if (finding.find(part) != std::string::npos) return true;
  }
  return false;
}

TEST(DictCheck, SoundFolderHasNoProblem) {
  FixtureDictionary dictionary(SoundSpec());
  // Comparing with an empty list, instead of asking for its size, makes a failure print the
  // unexpected findings.
  EXPECT_EQ(Findings(dictionary.path()), std::vector<std::string>{});
}

TEST(DictCheck, ReportsEachFaultyLineWithFileAndLine) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, since the lambdas below capture nothing and receive the
    // tables they change as an argument.
    void (*spoil)(DictionarySpec&);
    const char* finding;
  };
  // Positions count from 1 for lines, items and syllables. In the empty-item row, the two '#' in a
  // row enclose item 2. The two rows with extra fields differ by one field to cover both the
  // singular and the plural wording.
  const Case cases[] = {
      {"empty line", [](DictionarySpec& s) { s.char_lines.insert(s.char_lines.begin(), u""); },
       "Char.lib:1: the line is empty"},
      {"leading space", [](DictionarySpec& s) { s.char_lines.push_back(u" x"); },
       "Char.lib:3: the line begins with a space"},
      {"no reading", [](DictionarySpec& s) { s.char_lines.push_back(u"人 rén"); },
       "Char.lib:3: no reading after the key"},
      {"bad reading", [](DictionarySpec& s) { s.char_lines.push_back(u"人ren2"); },
       "Char.lib:3: reading 'ren2' is not valid toned Pinyin"},
      {"non-Han key", [](DictionarySpec& s) { s.char_lines.push_back(u"aā"); },
       "Char.lib:3: the key U+0061 is not a Han character"},
      {"second line for a character", [](DictionarySpec& s) { s.char_lines.push_back(u"中zhòng"); },
       "Char.lib:3: a second line for U+4E2D (first on line 1); the later line wins"},
      {"lone LF", [](DictionarySpec& s) { s.char_lines.push_back(u"人rén\n"); },
       "Char.lib:3: a lone CR or LF"},
      {"too few fields", [](DictionarySpec& s) { s.bi_lines.push_back(u"国家,guó"); },
       "BiChar.lib:2: item 1: needs 2 syllables, has 1"},
      {"extra fields", [](DictionarySpec& s) { s.bi_lines.push_back(u"国家,guó,jiā,x"); },
       "BiChar.lib:2: item 1: 1 field after the last syllable, which is ignored"},
      {"extra fields", [](DictionarySpec& s) { s.bi_lines.push_back(u"国家,guó,jiā,x,y"); },
       "BiChar.lib:2: item 1: 2 fields after the last syllable, which are ignored"},
      {"empty item", [](DictionarySpec& s) { s.bi_lines.push_back(u"国家,guó,jiā##国人,guó,rén"); },
       "BiChar.lib:2: item 2: empty item"},
      {"word of the wrong length", [](DictionarySpec& s) { s.tri_lines.push_back(u"国家,guó,jiā,x"); },
       "TriChar.lib:2: item 1: the word '国家' has 2 code units, not 3"},
      {"word under another character",
       [](DictionarySpec& s) { s.bi_lines.push_back(u"国家,guó,jiā#人民,rén,mín"); },
       "BiChar.lib:2: item 2: the word '人民' does not begin with the line's first character"},
      {"non-Han word", [](DictionarySpec& s) { s.bi_lines.push_back(u"国a,guó,ā"); },
       "holds the non-Han character U+0061"},
      {"bad syllable", [](DictionarySpec& s) { s.bi_lines.push_back(u"国家,guó,jia1"); },
       "BiChar.lib:2: item 1: syllable 2: 'jia1' is not valid toned Pinyin"},
      {"syllable with a space", [](DictionarySpec& s) { s.bi_lines.push_back(u"国家,guó,jiā "); },
       "BiChar.lib:2: item 1: syllable 2: a space in 'jiā '"},
      {"repeated word", [](DictionarySpec& s) { s.bi_lines[0] += u"#中国,zhòng,guó"; },
       "BiChar.lib:1: item 3: the word '中国' again (first at line 1 item 1)"},
      {"second line for a key", [](DictionarySpec& s) { s.quad_lines.push_back(u"中华民国,zhōng,huá,mín,guó"); },
       "QuadrChar.lib:2: a second line for U+4E2D (first on line 1); the later line replaces it"},
  };
  for (const Case& c : cases) {
    // Each row starts from fresh tables, so a fault from one row cannot appear in the findings of
    // the next.
    DictionarySpec tables = SoundSpec();
    c.spoil(tables);
    FixtureDictionary dictionary(tables);
    const std::vector<std::string> findings = Findings(dictionary.path());
    // Asks only that the expected finding is among those reported. Some rows break more than one
    // rule: the word of the wrong length also carries x as a syllable.
    EXPECT_TRUE(HasFinding(findings, c.finding)) << c.name << ": got " << ::testing::PrintToString(findings);
  }
}

TEST(DictCheck, ReportsEveryProblemNotOnlyTheFirst) {
  DictionarySpec tables = SoundSpec();
  tables.char_lines = {u"中zhong1", u"", u"国guó", u" x"};
  tables.bi_lines = {u"中国,zhōng", u"国家,guó,jiā"};
  FixtureDictionary dictionary(tables);
  const std::vector<std::string> findings = Findings(dictionary.path());
  EXPECT_TRUE(HasFinding(findings, "Char.lib:1:"));
  EXPECT_TRUE(HasFinding(findings, "Char.lib:2: the line is empty"));
  EXPECT_TRUE(HasFinding(findings, "Char.lib:4: the line begins with a space"));
  EXPECT_TRUE(HasFinding(findings, "BiChar.lib:1: item 1: needs 2 syllables"));
  // The exact count shows that sound lines add nothing and that no fault is reported twice.
  EXPECT_EQ(findings.size(), 4u) << ::testing::PrintToString(findings);
}

// The fixture first writes a sound folder, then each file gets its own damage. All five findings
// must come from one check, so a file that cannot be used must not end the check of the others.
TEST(DictCheck, ReportsFileLevelFaults) {
  FixtureDictionary dictionary(SoundSpec());
  const std::filesystem::path folder = dictionary.path();
  WriteBytes(folder / "Char.lib", Utf16LeBytes(u"\uFEFF中zhōng\r\n国guó\r\n"));
  // Twelve code units take 24 bytes; the extra one makes 25, which cannot be split into UTF-16
  // units. The finding therefore names the file without a line.
  WriteBytes(folder / "BiChar.lib", Utf16LeBytes(u"中国,zhōng,guó") + "x");
  std::filesystem::remove(folder / "TriChar.lib");
  WriteBytes(folder / "QuadrChar.lib", "");
  const std::vector<std::string> findings = Findings(folder);
  EXPECT_TRUE(HasFinding(findings, "Char.lib:1: the file begins with a byte-order mark"));
  EXPECT_TRUE(HasFinding(findings, "Char.lib:3: the file ends with a line break"));
  EXPECT_TRUE(HasFinding(findings, "BiChar.lib: odd number of bytes"));
  EXPECT_TRUE(HasFinding(findings, "TriChar.lib: cannot open the file"));
  EXPECT_TRUE(HasFinding(findings, "QuadrChar.lib: the file is empty"));
}

TEST(DictCheck, ShortFilesAreCheckedFromTheirOwnText) {
  // Files of a few code units are held inside the string object itself;
  // the lines must still point into the text after it is moved.
  DictionarySpec tiny;
  tiny.char_lines = {u"中zhōng"};
  // The syllables are single vowels to keep the whole file at six code units.
  tiny.bi_lines = {u"中国,a,é"};
  // A key with no comma after it: the item has the word field but none of the three syllables.
  tiny.tri_lines = {u"中"};
  tiny.quad_lines = {u"中华民族,zhōng,huá,mín,zú"};
  FixtureDictionary dictionary(tiny);
  const std::vector<std::string> findings = Findings(dictionary.path());
  for (const std::string& finding : findings) {
    // rfind with start 0 matches only at the beginning, so findings for TriChar.lib, which
    // contains the same letters further on, are not caught by this test.
    EXPECT_NE(finding.rfind("Char.lib", 0), 0u) << finding;  // the sound file has none
  }
  EXPECT_TRUE(HasFinding(findings, "TriChar.lib:1: item 1: needs 3 syllables, has 0"))
      << ::testing::PrintToString(findings);

  DictionaryLines split = SplitDictionaryBytes(Utf16LeBytes(u"中\r\n国"));
  // Moving a short std::string copies its characters into the new object's own buffer. Views taken
  // before the move would still point into the old object, so the move has to set them anew; the
  // copy on the next line has the same duty.
  const DictionaryLines moved = std::move(split);
  const DictionaryLines copied = moved;
  // Both objects are examined after the copy, which also shows that copying left the source
  // intact.
  for (const DictionaryLines* lines : {&moved, &copied}) {
    ASSERT_EQ(lines->lines.size(), 2u);
    EXPECT_EQ(lines->lines[0], u"中");
    EXPECT_EQ(lines->lines[1], u"国");
    // 中, CR and LF take units 0 to 2, so 国 starts at unit 3. Comparing addresses is stricter than
    // comparing text: a view into another object's equal text would pass the checks above but fail
    // here.
    EXPECT_EQ(lines->lines[1].data(), lines->text.data() + 3);
  }
}

TEST(DictCheck, AFileThatIsNoRegularFileOrIsHugeIsNamedWithoutBeingRead) {
  struct Case {
    const char* name;
    void (*spoil)(const std::filesystem::path& file);
    const char* finding;
  };
  // The type and size must be examined before the file is opened for reading. Opening a named pipe
  // that has no writer blocks, so a wrong order would show as a test that hangs, not as one that
  // fails.
  const Case cases[] = {
      {"folder", [](const std::filesystem::path& file) { std::filesystem::create_directory(file); },
       "Char.lib: not a regular file"},
      {"named pipe", [](const std::filesystem::path& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); },
       "Char.lib: not a regular file"},
      {"huge",
       [](const std::filesystem::path& file) {
         // The content is sound before the file is enlarged, which leaves its size as the fault to
         // report.
         WriteBytes(file, Utf16LeBytes(u"中zhōng"));
         // The shift gives 2,147,483,648 bytes. It is done in std::uintmax_t because the value
         // does not fit a 32-bit int.
         std::filesystem::resize_file(file, std::uintmax_t{2} << 30);  // sparse
       },
       "Char.lib: the file is too large"},
  };
  for (const Case& c : cases) {
    FixtureDictionary dictionary(SoundSpec());
    const std::filesystem::path file = dictionary.path() / "Char.lib";
    // The name must be free before a folder or a pipe can be created under it.
    std::filesystem::remove(file);
    c.spoil(file);
    const std::vector<std::string> findings = Findings(dictionary.path());
    EXPECT_TRUE(HasFinding(findings, c.finding)) << c.name << ": "
                                                 << ::testing::PrintToString(findings);
  }
}

TEST(DictCommand, HelpDescribesEveryCommandWithExamples) {
  for (const char* flag : {"--help", "-h", "help"}) {
    std::ostringstream out, err;
    EXPECT_EQ(RunDictTool({flag}, out, err), 0);
    // Requested help is normal output, so it goes to the first stream and leaves the error stream
    // empty.
    EXPECT_EQ(err.str(), "");
    for (const char* part : {"build OUT_DIR", "--base DIR", "check DIR", "compile DIR",
                             "notation --to", "Examples:", "tolvi-dict check ", "Exit status"}) {
      EXPECT_NE(out.str().find(part), std::string::npos) << flag << " lacks " << part;
    }
  }
  // Every line fits an 80-column terminal without wrapping.
  std::ostringstream help_out, help_err;
  RunDictTool({"--help"}, help_out, help_err);
  std::istringstream lines(help_out.str());
  // The limit of 79 leaves the last column free. size() counts bytes, so a character outside ASCII
  // would count more than once.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
  for (const char* flag : {"--version", "-V"}) {
    std::ostringstream out, err;
    EXPECT_EQ(RunDictTool({flag}, out, err), 0) << err.str();
    const std::string text = out.str();
    // The name and its space take 11 characters, so the version starts at index 11. The ASSERT
    // guarantees that this index exists before it is read below.
    ASSERT_GT(text.size(), std::string("tolvi-dict ").size()) << text;
    EXPECT_EQ(text.rfind("tolvi-dict ", 0), 0u) << text;
    // std::isdigit is defined only for values of unsigned char and EOF, hence the cast from a char
    // that may be negative.
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(text[11]))) << text;
  }
}

// The statuses fall into three groups: 0 for success or requested help, 1 when the arguments are
// well formed but the files or folders are at fault, and 2 when the command line itself is wrong.
TEST(DictCommand, ExitStatusTellsSuccessProblemsAndUsage) {
  FixtureDictionary sound(SoundSpec());
  DictionarySpec broken = SoundSpec();
  broken.char_lines.push_back(u"");
  broken.char_lines.push_back(u"人rén");
  FixtureDictionary faulty(broken);
  broken.char_lines.push_back(u"");
  broken.char_lines.push_back(u"民mín");
  FixtureDictionary twice_faulty(broken);
  struct Case {
    std::vector<std::string> args;
    int status;
    // An empty string is found in every text, so rows that leave it empty check the status alone.
    const char* err_part;
  };
  const Case cases[] = {
      {{"check", sound.path().string()}, 0, ""},
      {{"check", faulty.path().string()}, 1, "Char.lib:3: the line is empty"},
      {{"check", faulty.path().string()}, 1, "tolvi-dict: 1 problem in "},
      {{"check", twice_faulty.path().string()}, 1, "tolvi-dict: 2 problems in "},
      {{}, 2, "usage"},
      {{"check"}, 2, "usage"},
      {{"check", sound.path().string(), "extra"}, 2, "unexpected argument extra"},
      {{"check", "--bogus", sound.path().string()}, 2, "unknown option --bogus"},
      {{"check", "--help"}, 0, ""},
      {{"check", "--help=yes"}, 2, "--help takes no value"},
      // A folder named like a command is a folder.
      {{"check", "help"}, 1, "help: no such folder"},
      {{"frobnicate"}, 2, "unknown command frobnicate"},
      {{"--frobnicate"}, 2, "unknown option --frobnicate"},
      {{"check"}, 2, "check needs a folder"},
      {{"compile"}, 2, "compile needs a folder"},
      {{"notation", "--to", "numbers", "src"}, 2, "notation needs the source and the target"},
      {{"notation", "src", "dst"}, 2, "notation needs --to"},
      {{"check", "/nonexistent/dict"}, 1, "/nonexistent/dict: no such folder"},
      {{"check", (sound.path() / "Char.lib").string()}, 1, "Char.lib: not a folder"},
      {{"compile", (sound.path() / "Char.lib").string()}, 1, "Char.lib: not a folder"},
      {{"compile", "/nonexistent/dict"}, 1, "/nonexistent/dict: no such folder"},
      {{"build", "out"}, 2, "at least one --chars"},
      {{"build", "out", "--chars"}, 2, "needs a file"},
      {{"build", "out", "--chars", "/nonexistent/chars.txt", "--words", "w"}, 1, "cannot open"},
      {{"build", "out", "--chars", sound.path().string(), "--words", "w"}, 1,
       "the source list is a folder, not a file"},
  };
  for (const Case& c : cases) {
    // New streams for each row keep the message of an earlier command from satisfying a later one.
    std::ostringstream out, err;
    EXPECT_EQ(RunDictTool(c.args, out, err), c.status) << err.str();
    EXPECT_NE(err.str().find(c.err_part), std::string::npos) << err.str();
  }
}

TEST(DictCommand, BuildWritesAFolderThatPassesCheckAndReportsSkips) {
  fixtures::TempFolder work;
  const std::filesystem::path chars = work.path() / "chars.txt";
  const std::filesystem::path words = work.path() / "words.txt";
  WriteBytes(chars, "中\tzhōng\n国\tguó\n");
  // The first three lines supply one word of each length. The fourth has a single character, which
  // is too short for a word, and is the one entry to be skipped.
  WriteBytes(words, "中国\tzhōng guó\n中国人\tzhōng guó rén\n中华民族\tzhōng huá mín zú\n国\tguó\n");
  // Not created here: the command has to make the folder itself.
  const std::filesystem::path out_dir = work.path() / "dict";
  const std::filesystem::path report = work.path() / "skipped.txt";
  std::ostringstream out, err;
  // A skipped entry does not make the build fail; the status stays 0. The ASSERT stops the test
  // otherwise, because the checks that follow read what this command wrote.
  ASSERT_EQ(RunDictTool({"build", out_dir.string(), "--report", report.string(), "--chars",
                         chars.string(), "--words", words.string()},
                        out, err),
            0)
      << err.str();
  EXPECT_NE(out.str().find("1 entry skipped"), std::string::npos) << out.str();
  std::ostringstream check_out, check_err;
  // The folder goes through the tool's own check command, so what build writes and what check
  // accepts cannot drift apart unnoticed.
  EXPECT_EQ(RunDictTool({"check", out_dir.string()}, check_out, check_err), 0) << check_err.str();
  std::ifstream listed(report);
  std::string line;
  std::getline(listed, line);
  // The report names the source with the path as given on the command line, followed by the line
  // in that file.
  EXPECT_EQ(line, words.string() + ":4: a word must have 2 to 4 characters, this one has 1");
  // A file where the folder should go is named, not a library exception.
  std::ostringstream file_out, file_err;
  // chars.txt is a regular file but is passed as the output folder. Its contents are a valid
  // source, so the failure can only come from creating the folder.
  EXPECT_EQ(RunDictTool({"build", chars.string(), "--chars", chars.string(), "--words",
                         words.string()},
                        file_out, file_err),
            1);
  EXPECT_NE(file_err.str().find(chars.string() + ": cannot create the folder"), std::string::npos)
      << file_err.str();
}

TEST(DictCommand, BuildCountsTheSkipsByKind) {
  fixtures::TempFolder work;
  const std::filesystem::path chars = work.path() / "chars.txt";
  const std::filesystem::path words = work.path() / "words.txt";
  WriteBytes(chars, "中\tzhōng\n国\tguó\n");
  // Two count mismatches, one of them of a single syllable.
  WriteBytes(words,
             "中国\tzhōng guó\n中国人\tzhōng guó rén\n中华民族\tzhōng huá mín zú\n"
             "中华\tzhōng\n国人\tguó rén mín\n");
  std::ostringstream out, err;
  ASSERT_EQ(RunDictTool({"build", (work.path() / "dict").string(), "--chars", chars.string(),
                         "--words", words.string()},
                        out, err),
            0)
      << err.str();
  // The messages for these entries read '1 syllable for 2 characters' and '3 syllables for 2
  // characters'. Numbers and the singular form must not split them, so both count under one kind.
  EXPECT_NE(out.str().find("2 entries skipped\n  2  syllables for\n"), std::string::npos)
      << out.str();
}

// When no entry of some kind survives, nothing is written, but the skipped
// entries are still listed: they say what is wrong with the sources.
TEST(DictCommand, BuildThatWouldWriteAnEmptyFileListsWhatWasSkipped) {
  fixtures::TempFolder work;
  const std::filesystem::path chars = work.path() / "chars.txt";
  const std::filesystem::path words = work.path() / "words.txt";
  // Tone numbers and a space instead of the tab: every character is skipped.
  WriteBytes(chars, "中 zhong1\n国\tguo2\n");
  WriteBytes(words, "中国\tzhōng guó\n中国人\tzhōng guó rén\n中华民族\tzhōng huá mín zú\n");
  const std::filesystem::path out_dir = work.path() / "dict";
  const std::filesystem::path report = work.path() / "skipped.txt";
  {
    // Without --report the skipped entries go to the error stream, ahead of the reason why nothing
    // was written.
    std::ostringstream out, err;
    EXPECT_EQ(RunDictTool({"build", out_dir.string(), "--chars", chars.string(), "--words",
                           words.string()},
                          out, err),
              1);
    EXPECT_NE(err.str().find(chars.string() + ":1: no tab between the entry and its readings (a "
                                              "space does not separate them)"),
              std::string::npos)
        << err.str();
    // The message gives the correction as well: guo2 is shown in the form with a tone mark that a
    // source list needs.
    EXPECT_NE(err.str().find(chars.string() + ":2: reading 'guo2' is not valid toned Pinyin "
                                              "(character that is not a Pinyin letter); source "
                                              "lists take tone marks: 'guó'"),
              std::string::npos)
        << err.str();
    // Two source lines give three records: one for the missing tab, and two for 国, first its
    // rejected reading and then the lack of any valid one.
    EXPECT_NE(err.str().find("Char.lib would be empty (3 entries skipped, listed above)"),
              std::string::npos)
        << err.str();
  }
  {
    std::ostringstream out, err;
    // The same sources with --report: the list moves to the file, and the error text says where to
    // find it. The report must be written even though the build fails.
    EXPECT_EQ(RunDictTool({"build", out_dir.string(), "--report", report.string(), "--chars",
                           chars.string(), "--words", words.string()},
                          out, err),
              1);
    EXPECT_NE(err.str().find("listed in " + report.string()), std::string::npos) << err.str();
    std::ifstream listed(report);
    std::string line;
    std::getline(listed, line);
    EXPECT_EQ(line.rfind(chars.string() + ":1: ", 0), 0u) << line;
  }
  // Checked after both runs. The folder must not exist at all, so the test for empty files has to
  // come before anything is created.
  EXPECT_FALSE(std::filesystem::exists(out_dir));
}

// Writing the four files again leaves an earlier table image beside them;
// the commands that write a folder say whether it still matches.
TEST(DictCommand, WritingAFolderTellsWhetherItsTableImageStillMatches) {
  fixtures::TempFolder work;
  const std::filesystem::path chars = work.path() / "chars.txt";
  const std::filesystem::path words = work.path() / "words.txt";
  const std::string word_lines = "中国\tzhōng guó\n中国人\tzhōng guó rén\n中华民族\tzhōng huá mín zú\n";
  WriteBytes(words, word_lines);
  const std::string dir = (work.path() / "dict").string();
  // Runs a command that must succeed and returns its normal output. The EXPECT does not end the
  // test, so a failing step is reported and the later ones still run.
  const auto run = [](const std::vector<std::string>& args) {
    std::ostringstream out, err;
    EXPECT_EQ(RunDictTool(args, out, err), 0) << err.str();
    return out.str();
  };
  // The arguments name the source files, not their contents, so the same list builds a different
  // dictionary once chars.txt has been rewritten.
  const std::vector<std::string> build = {"build", dir, "--chars", chars.string(), "--words",
                                          words.string()};
  WriteBytes(chars, "中\tzhōng\n国\tguó\n");
  // No image exists yet, so the output does not mention one.
  EXPECT_EQ(run(build).find("table.img"), std::string::npos);
  run({"compile", dir});
  // Built again from unchanged sources, the four files equal those the image was compiled from, so
  // it still counts as matching.
  EXPECT_NE(run(build).find("table.img matches the files and is used"), std::string::npos);
  // One changed tone is enough: the new Char.lib no longer agrees with the image compiled from
  // zhōng.
  WriteBytes(chars, "中\tzhòng\n国\tguó\n");
  EXPECT_NE(run(build).find("table.img is not used"), std::string::npos);
  const std::string target = (work.path() / "numbers").string();
  std::filesystem::create_directory(target);
  // The image is placed in the target before notation runs. That command writes the readings with
  // numbers, so its files differ from the ones the image was made from and it must say so, as
  // build does.
  std::filesystem::copy_file(work.path() / "dict" / "table.img", work.path() / "numbers" / "table.img");
  EXPECT_NE(run({"notation", "--to", "numbers", dir, target}).find("table.img is not used"),
            std::string::npos);
}

}  // namespace
}  // namespace tolvi::dict
