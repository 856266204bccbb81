// The compiled table image: a table read from it converts exactly as the
// table loaded from the four files, and an image that is stale, damaged or
// malformed is never used (the command then reads the files).

#include "tools/image/table_image.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "component/shared_table.h"
#include "dictionary/reader.h"
#include "dictionary/style.h"
#include "tests/cli/cli_fixture.h"
#include "tests/cli/run_here.h"
#include "tests/dictionary_fixture.h"
#include "tools/cli/line_cuts.h"
#include "tools/toolbox/io.h"

namespace tolvi::image {
namespace {

using fixtures::DictionarySpec;
using fixtures::FixtureDictionary;

constexpr std::uint8_t kPairs[][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}};

// The small command dictionary with what the loader keeps but never
// matches: a dead list (a second line for 你), a word filed under another
// character, a three-character word field with a fourth unit, a
// two-character field of one unit, and a reading with a dividing mark of
// its own.
DictionarySpec Tables() {
  DictionarySpec tables = cli::testing::SmallDictionary();
  tables.char_lines.push_back(u"西xī'");
  tables.bi_lines.push_back(u"你们,nǐ,men");
  tables.bi_lines.push_back(u"好,hǎo,x#国人,guó,rén");
  tables.tri_lines.push_back(u"爱国人丁,ài,guó,rén");
  return tables;
}

const std::u16string kText = u"我爱中国人民。你好，中文！西安 ab\r\n爱安人民国人好你们 xyz";

std::u16string Convert(Pinyin& pinyin, std::uint8_t Flag0, std::uint8_t flag1,
                       std::u16string text = kText) {
  return pinyin.ChangeText(text, Flag0, flag1).value();
}

std::string ReadFile(const std::filesystem::path& file) { return toolbox::ReadWholeFile(file); }

void ExpectConvertsAsTheFiles(const std::filesystem::path& folder, const std::u16string& text) {
  CompileTableImage(folder);
  for (const auto& pair : kPairs) {
    std::string why;
    ImageTable image = LoadTableImageFor(folder, pair[0], pair[1], &why);
    ASSERT_NE(image.table, nullptr) << why;
    const bool prepared = pair[0] == kPreparedFlag0 && pair[1] == kPreparedFlag1;
    ASSERT_EQ(image.prepared, prepared);
    ASSERT_EQ(image.table->ReadsInPlace(), prepared);
    const CharTable* table = image.table.get();
    const SharedTable from_image = prepared ? SharedTable(std::move(image.table), pair[0], pair[1],
                                                          SharedTable::Prepared{})
                                            : SharedTable(std::move(image.table), pair[0], pair[1]);
    Pinyin from_files(folder);
    const std::unique_ptr<Pinyin> pinyin = from_image.MakePinyin();
    EXPECT_EQ(Convert(*pinyin, pair[0], pair[1], text), Convert(from_files, pair[0], pair[1], text))
        << int{pair[0]} << int{pair[1]};
    // Converting reads the mapped table in place: nothing was copied.
    EXPECT_EQ(table->ReadsInPlace(), prepared);
    if (prepared) {
      // An instance given another pair prepares a copy of its own.
      EXPECT_EQ(Convert(*pinyin, 1, 0, text), Convert(from_files, 1, 0, text));
      EXPECT_TRUE(table->ReadsInPlace());
    }
  }
}

// The list of files' bytes and their hash, as the loader sees them.
std::uint64_t FilesHash(const std::filesystem::path& folder) {
  std::array<std::string_view, 4> files_bytes;
  std::array<std::string, 4> files;
  for (std::size_t f = 0; f < files.size(); ++f) {
    files[f] = ReadFile(folder / kDictionaryFileNames[f]);
    files_bytes[f] = files[f];
  }
  return HashDictionaryBytes(files_bytes);
}

// Writing a table read in place (here: preparing it for other pairs) gives
// it arrays of its own first: it converts as a table of the files, and the
// image's bytes are left as they were.
TEST(TableImage, APreparedTableWrittenCopiesWhatItWrites) {
  FixtureDictionary dictionary(Tables());
  CompileTableImage(dictionary.path());
  const std::string before = ReadFile(dictionary.path() / kImageFileName);
  // Aligned as a mapped file is, so that every part can be viewed.
  struct Free {
    void operator()(char* p) const { ::operator delete(p, std::align_val_t{64}); }
  };
  const std::unique_ptr<char, Free> aligned(
      static_cast<char*>(::operator new(before.size(), std::align_val_t{64})));
  std::memcpy(aligned.get(), before.data(), before.size());
  const std::string_view image(aligned.get(), before.size());
  std::string why;
  std::unique_ptr<CharTable> table =
      ViewPreparedTableImage(image, nullptr, FilesHash(dictionary.path()), &why);
  ASSERT_NE(table, nullptr) << why;
  ASSERT_TRUE(table->ReadsInPlace());
  for (const auto& pair : kPairs) {
    PrepareStyle(*table, pair[0], pair[1]);
    EXPECT_FALSE(table->ReadsInPlace());
    CharTable files;
    LoadDictionaries(dictionary.path(), files);
    PrepareStyle(files, pair[0], pair[1]);
    const SharedTable from_image(std::make_unique<CharTable>(*table), pair[0], pair[1],
                                 SharedTable::Prepared{});
    const SharedTable from_files(std::make_unique<CharTable>(files), pair[0], pair[1],
                                 SharedTable::Prepared{});
    EXPECT_EQ(Convert(*from_image.MakePinyin(), pair[0], pair[1]),
              Convert(*from_files.MakePinyin(), pair[0], pair[1]))
        << int{pair[0]} << int{pair[1]};
  }
  EXPECT_EQ(image, before);
}

TEST(TableImage, ConvertsAsTheFilesInEveryPair) {
  FixtureDictionary dictionary(Tables());
  ExpectConvertsAsTheFiles(dictionary.path(), kText);
}

TEST(TableImage, ConvertsAsTheShippedFilesInEveryPair) {
  fixtures::TempFolder folder;
  for (const char* name : {"Char.lib", "BiChar.lib", "TriChar.lib", "QuadrChar.lib"}) {
    std::filesystem::copy_file(std::filesystem::path(TOLVI_SHIPPED_DICTIONARY) / name,
                               folder.path() / name);
  }
  // Every code unit of the Basic Multilingual Plane but the surrogates, in
  // runs long enough to meet words, then some common words.
  std::u16string text;
  for (char32_t code = 1; code < 0x10000; ++code) {
    if (code < 0xD800 || code > 0xDFFF) text += static_cast<char16_t>(code);
    if (code % 64 == 0) text += u"\r\n";
  }
  text += u"中华人民共和国成立了。我们一起去北京大学看看长城和故宫吧！";
  ExpectConvertsAsTheFiles(folder.path(), text);
}

TEST(TableImage, LineCutsFromTheTableEqualThoseFromTheFiles) {
  FixtureDictionary dictionary(Tables());
  CompileTableImage(dictionary.path());
  const std::unique_ptr<CharTable> table = LoadTableImage(dictionary.path());
  ASSERT_NE(table, nullptr);
  const cli::LineCuts from_table = cli::LineCuts::FromTable(*table);
  const cli::LineCuts from_files = cli::LineCuts::FromFolder(dictionary.path());
  for (std::uint32_t unit = 0; unit < 0x10000; ++unit) {
    ASSERT_EQ(from_table.InWord(static_cast<char16_t>(unit)),
              from_files.InWord(static_cast<char16_t>(unit)))
        << unit;
  }
}

// An image made from other files, or files changed since, is not used.
TEST(TableImage, IsNotUsedOnceAFileChanges) {
  FixtureDictionary dictionary(Tables());
  CompileTableImage(dictionary.path());
  ASSERT_NE(LoadTableImage(dictionary.path()), nullptr);
  std::string bi = ReadFile(dictionary.path() / "BiChar.lib");
  bi[bi.size() - 2] ^= 1;  // same size, one unit different
  fixtures::WriteBytes(dictionary.path() / "BiChar.lib", bi);
  std::string why;
  EXPECT_EQ(LoadTableImage(dictionary.path(), &why), nullptr);
  EXPECT_NE(why.find("changed"), std::string::npos) << why;
}

template <class T>
void Put(std::string& image, std::uint64_t offset, const T& value) {
  std::memcpy(image.data() + offset, &value, sizeof value);
}

TEST(TableImage, DamagedImagesAreRefused) {
  FixtureDictionary dictionary(Tables());
  CompileTableImage(dictionary.path());
  const std::string good = ReadFile(dictionary.path() / kImageFileName);
  const std::uint64_t hash = FilesHash(dictionary.path());
  // Whether each of the image's two tables is refused.
  const auto loaded_refused = [&](std::string_view image, std::string* why = nullptr) {
    return DecodeTableImage(image, hash, why) == nullptr;
  };
  const auto prepared_refused = [&](std::string_view image, std::string* why = nullptr) {
    return ViewPreparedTableImage(image, nullptr, hash, why) == nullptr;
  };
  ASSERT_FALSE(loaded_refused(good));
  ASSERT_FALSE(prepared_refused(good));
  const std::array<ImagePart, kImageParts> parts = *ReadImageParts(good);
  const std::uint64_t record = parts[kRecordsPart].offset + sizeof(CharRecord) * u'中';
  const std::uint64_t prepared_record = parts[kPreparedRecordsPart].offset + sizeof(CharRecord) * u'中';
  const std::uint64_t unit_output = parts[kUnitOutputsPart].offset + sizeof(UnitOutput) * u'中';

  // Which table a fault is in: the one as loaded, the prepared one, or a
  // part both share.
  enum Table { kLoaded = 1, kPrepared = 2, kBoth = 3 };
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
    bool seal;  // give the damaged bytes a matching hash, as a crafted image would
    Table table;
  };
  std::vector<Case> cases = {
      {"empty", [](std::string& image) { image.clear(); }, false, kBoth},
      {"header cut short", [](std::string& image) { image.resize(40); }, false, kBoth},
      {"last part cut short", [](std::string& image) { image.pop_back(); }, false, kBoth},
      {"half the image", [](std::string& image) { image.resize(image.size() / 2); }, false, kBoth},
      {"bytes appended", [](std::string& image) { image += std::string(64, '\0'); }, true, kBoth},
      {"another magic", [](std::string& image) { image[0] = 'X'; }, false, kBoth},
      {"another format version", [](std::string& image) { image[8] ^= 1; }, false, kBoth},
      {"another byte order", [](std::string& image) { std::swap(image[12], image[15]); }, false, kBoth},
      {"a reading beyond the arena",
       [&](std::string& image) { Put(image, record, TextRef{0xFFFFFFF0u, 2, 4}); }, true, kLoaded},
      {"a reading longer than its room",
       [&](std::string& image) { Put(image, record, TextRef{0, 9, 4}); }, true, kLoaded},
      {"a prepared reading beyond the arena",
       [&](std::string& image) { Put(image, prepared_record, TextRef{0xFFFFFFF0u, 2, 4}); }, true,
       kPrepared},
      {"a word list beyond its store",
       [&](std::string& image) {
         Put(image, record + offsetof(CharRecord, Bi), WordList{3, 0xFFFFFFF0u});
       },
       true, kLoaded},
      {"a prepared word list beyond its store",
       [&](std::string& image) {
         Put(image, prepared_record + offsetof(CharRecord, Quad), WordList{1, 0xFFFFFFF0u});
       },
       true, kPrepared},
      {"a word list of negative length",
       [&](std::string& image) {
         Put(image, record + offsetof(CharRecord, Tri), WordList{-1, 0});
       },
       true, kLoaded},
      {"a syllable beyond the arena",
       [&](std::string& image) {
         Put(image, parts[kQuadWordsPart].offset, TextRef{0x7FFFFFFFu, 1, 1});
       },
       true, kLoaded},
      {"a prepared syllable beyond the arena",
       [&](std::string& image) {
         Put(image, parts[kPreparedBiWordsPart].offset, TextRef{0x7FFFFFFFu, 1, 1});
       },
       true, kPrepared},
      {"an index without an empty slot",
       [&](std::string& image) {
         // Slots of 8 bytes: key, then value.
         for (std::uint64_t i = 0; i < parts[kPairIndexPart].count; ++i) {
           Put(image, parts[kPairIndexPart].offset + 8 * i + 4, std::uint32_t{1});
         }
       },
       true, kBoth},
      {"an index naming an entry beyond its store",
       [&](std::string& image) {
         for (std::uint64_t i = 0; i < parts[kTriIndexPart].count; ++i) {
           std::uint32_t value;
           const std::uint64_t at = parts[kTriIndexPart].offset + 16 * i + 8;
           std::memcpy(&value, image.data() + at, sizeof value);
           if (value != 0) {
             Put(image, at, std::uint32_t{0x7FFFFFF0u});
             break;
           }
         }
       },
       true, kBoth},
      {"a unit's output longer than its record",
       [&](std::string& image) {
         Put(image, unit_output + offsetof(UnitOutput, length),
             static_cast<std::uint16_t>(UnitOutput::kInlineUnits + 1));
       },
       true, kPrepared},
      {"a unit's output beyond the output arena",
       [&](std::string& image) {
         Put(image, unit_output + offsetof(UnitOutput, flags), UnitOutput::kInArena);
         Put(image, unit_output, OutputText{0xFFFFFF00u, 4});
       },
       true, kPrepared},
      {"a word's output beyond the output arena",
       [&](std::string& image) {
         const std::uint64_t at = parts[kTriOutputsPart].offset;
         Put(image, at + offsetof(WordOutput, flags), WordOutput::kInArena);
         Put(image, at, OutputText{0, 0x7FFFFFFFu});
       },
       true, kPrepared},
  };
  // A byte flipped in any part is refused by the table that uses the part.
  for (std::size_t part = 0; part < kImageParts; ++part) {
    if (parts[part].count == 0) continue;
    const Table table = part < kPreparedRecordsPart ? kBoth : part < kRecordsPart ? kPrepared : kLoaded;
    cases.push_back({"a byte flipped in a part",
                     [at = parts[part].offset](std::string& image) { image[at] ^= 0x10; }, false,
                     table});
  }
  // Every byte of the header counts: flipped, it is refused too.
  for (std::uint64_t at = 0; at < parts[0].offset; ++at) {
    std::string image = good;
    image[at] ^= 0x01;
    EXPECT_TRUE(loaded_refused(image)) << "header byte " << at;
    EXPECT_TRUE(prepared_refused(image)) << "header byte " << at;
  }
  for (const Case& c : cases) {
    std::string image = good;
    c.damage(image);
    if (c.seal) SealImage(image);
    std::string why;
    EXPECT_EQ(loaded_refused(image, &why), (c.table & kLoaded) != 0) << c.name;
    EXPECT_EQ(why.empty(), (c.table & kLoaded) == 0) << c.name;  // a reason when refused
    why.clear();
    EXPECT_EQ(prepared_refused(image, &why), (c.table & kPrepared) != 0) << c.name;
    EXPECT_EQ(why.empty(), (c.table & kPrepared) == 0) << c.name;
  }
}

// The command converts by the files as they are, whatever the image.
TEST(TableImage, CommandOutputIsTheFilesWhateverTheImage) {
  FixtureDictionary dictionary(Tables());
  const std::filesystem::path folder = dictionary.path();
  const std::string input = "我爱中国人民。你好，中文！\n西安 国人好你们\n";
  const auto run = [&](const char* layout) {
    return cli::testing::RunHere({"-q", "-j1", "-l", layout, "-d", folder.string()}, input);
  };
  const char* layouts[] = {"readings", "inline", "annotated", "ruby"};
  std::vector<std::string> expected;
  for (const char* layout : layouts) expected.push_back(run(layout).out);

  const auto expect_same = [&](const char* what) {
    for (std::size_t i = 0; i < std::size(layouts); ++i) {
      const cli::testing::Outcome outcome = run(layouts[i]);
      EXPECT_EQ(outcome.code, 0) << what << ' ' << layouts[i] << outcome.err;
      EXPECT_EQ(outcome.out, expected[i]) << what << ' ' << layouts[i];
    }
  };
  CompileTableImage(folder);
  expect_same("fresh image");
  {
    std::string image = ReadFile(folder / kImageFileName);
    image.resize(image.size() - 100);
    fixtures::WriteBytes(folder / kImageFileName, image);
  }
  expect_same("truncated image");
  fixtures::WriteBytes(folder / kImageFileName, "not an image");
  expect_same("not an image");

  // Named pipes are refused without waiting for a writer: as the image, the
  // files are read; as a dictionary file beside a fresh image, the
  // dictionary fault is reported as without an image.
  std::filesystem::remove(folder / kImageFileName);
  ASSERT_EQ(mkfifo((folder / kImageFileName).c_str(), 0600), 0);
  expect_same("image that is a named pipe");
  std::filesystem::remove(folder / kImageFileName);
  CompileTableImage(folder);
  const std::string char_lib = ReadFile(folder / "Char.lib");
  std::filesystem::remove(folder / "Char.lib");
  ASSERT_EQ(mkfifo((folder / "Char.lib").c_str(), 0600), 0);
  const cli::testing::Outcome piped = run("readings");
  EXPECT_NE(piped.code, 0);
  EXPECT_NE(piped.err.find("Char.lib"), std::string::npos) << piped.err;
  std::filesystem::remove(folder / "Char.lib");
  fixtures::WriteBytes(folder / "Char.lib", char_lib);
  expect_same("files restored");

  // A changed Char.lib: the output follows the new file, not the image.
  CompileTableImage(folder);
  DictionarySpec changed = Tables();
  changed.char_lines[2] = u"我wó";
  fixtures::WriteDictionary(folder, changed);
  const std::string stale = run("readings").out;
  fixtures::TempFolder reference;
  fixtures::WriteDictionary(reference.path(), changed);
  EXPECT_EQ(stale,
            cli::testing::RunHere({"-q", "-l", "readings", "-d", reference.path().string()}, input)
                .out);
  EXPECT_NE(stale, expected[0]);
}

}  // namespace
}  // namespace tolvi::image
