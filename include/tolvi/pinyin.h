// TolviPinyin: converts Chinese text (UTF-16) into Hanyu Pinyin.
//
// A `Pinyin` instance loads four dictionary files from one folder (or from
// memory, see DictionaryFiles) when it is created and keeps its own
// 65,536-record character table in memory (2.4 MB of records plus the
// dictionary's texts and indexes: about 8.5 MB with the shipped dictionary).
// `ChangeText` converts a text in one of six layouts, chosen by two selector
// bytes:
//
//                 flag1 = 0 (annotated)   1 (inline)          2 (readings)
//   Flag0 = 0     reading lines over      characters, then    readings only,
//     (words)     character lines,        each word's         words joined,
//                 wrapped at CharNum()    syllables           sentence capitals
//   Flag0 = 1     the same, one entry     each character      readings only,
//   (syllables)   per syllable            then its syllable   syllables apart
//
// Example, with a dictionary holding the word 中国 (zhōng, guó):
//   std::u16string text = u"中国";
//   pinyin.ChangeText(text, 0, 2)  ->  u"zhōngguó "
//   text = u"中国";  // the call left two U+0000 units after the text
//   pinyin.ChangeText(text, 1, 1)  ->  u"中zhōng国guó"
//
// Ownership: the instance owns its table and everything in it; results are
// fresh strings owned by the caller. `ChangeText` also rewrites the caller's
// `Text` variable (see its comment).
//
// Threads: one instance serves one call at a time. `ChangeText` rewrites the
// instance's table in place whenever the selector pair changes, so two calls
// on the same instance must never overlap, not even two calls with the same
// pair. Instances share nothing: separate instances may be used freely on
// separate threads.
//
// Errors: creation throws `DictionaryError` (dictionary_error.h) when a
// dictionary file is missing, unreadable, not a regular file, larger than
// 64 MiB, empty or malformed; its fault() tells which. Any call may throw
// `std::bad_alloc`. The library never prints and never aborts.

#ifndef TOLVI_PINYIN_H_
#define TOLVI_PINYIN_H_

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <tolvi/dictionary_error.h>

namespace tolvi {

class CharTable;

// The four dictionary files held in memory, byte for byte as a dictionary
// folder holds them, for an instance whose dictionary is not a plain folder:
// a folder with user word lists layered over it, for example, which the
// tools' library (tools/words/user_words.h in the source tree) makes.
struct DictionaryFiles {
  // Char.lib, BiChar.lib, TriChar.lib, QuadrChar.lib, in that order.
  std::array<std::string, 4> bytes;
  // Errors name the files as if they lay in this folder.
  std::filesystem::path folder;
};

class Pinyin {
 public:
  // Loads Char.lib, BiChar.lib, TriChar.lib and QuadrChar.lib from `folder`
  // and prepares the table for the pair (Flag0, flag1) = (0, 0), with
  // CharNum() = 75. The files are read once and never written.
  // Throws DictionaryError (or std::bad_alloc); no instance exists then.
  explicit Pinyin(const std::filesystem::path& folder);
  // The same from files already in memory, which are read as the loader
  // reads a folder and may be released once the instance exists.
  explicit Pinyin(const DictionaryFiles& files);
  ~Pinyin();

  // An instance holds several megabytes of table; copying would hide that
  // cost, so only moves are offered. A moved-from instance may only be
  // destroyed or assigned to.
  Pinyin(const Pinyin&) = delete;
  Pinyin& operator=(const Pinyin&) = delete;
  Pinyin(Pinyin&&) noexcept;
  Pinyin& operator=(Pinyin&&) noexcept;

  // Converts `Text` (UTF-16; CR LF is the line break) in the layout of the
  // pair (Flag0, flag1), Flag0 in {0, 1} and flag1 in {0, 1, 2}. Returns the
  // converted text, or an empty optional (the Empty result) for any other
  // pair. When the pair differs from the previous call's, the table is first
  // rewritten for it; the pair is remembered even when it names no layout.
  //
  // `Text` is the caller's own variable and is changed as follows:
  //   pair (0,0), (0,2), (1,2): the text followed by two U+0000 units;
  //   pair (1,0): the annotated character line before wrapping;
  //   pair (0,1), (1,1): empty (two U+0000 units if it was empty);
  //   any other pair: unchanged.
  // Flag0 and flag1 are only read.
  std::optional<std::u16string> ChangeText(std::u16string& Text, const std::uint8_t& Flag0,
                                           const std::uint8_t& flag1);

  // Line width, in columns, at which the annotated layout is wrapped.
  std::int16_t CharNum() const;
  // Stores `Count` when it is greater than 10; any other value is ignored
  // without an error.
  void CharNum(const std::int16_t& Count);

 private:
  friend class PinyinTestAccess;  // lets tests observe preparations
  friend class SharedTable;       // makes instances over one prepared table

  // An instance over `table`, already prepared for (Flag0, flag1), which
  // other instances read at the same time.
  Pinyin(std::shared_ptr<CharTable> table, std::uint8_t Flag0, std::uint8_t flag1);
  // Rewrites the table for (Flag0, flag1) and remembers the pair.
  void Prepare(std::uint8_t Flag0, std::uint8_t flag1);

  std::shared_ptr<CharTable> table_;
  // Set while other instances may read table_: a preparation first gives
  // this instance a copy of its own, so a shared table is never written.
  bool table_shared_ = false;
  // The last pair handed to the style preparation, valid or not.
  std::uint8_t CurFlag0 = 0;
  std::uint8_t CurFlag1 = 0;
  // False while a preparation is under way, and after one that failed part
  // of the way through: the next call then prepares again whatever its pair.
  bool prepared_ = false;
  std::int16_t char_num_ = 75;
  std::uint64_t preparations_ = 0;
  // Units of text converted in the annotated layout since the last
  // preparation, until its composed outputs are made.
  std::uint64_t annotated_units_ = 0;
};

}  // namespace tolvi

#endif  // TOLVI_PINYIN_H_
