// HTML ruby: the text with each word (or each character) written as
// <ruby>中国<rt>zhōngguó</rt></ruby>, for web pages.
//
// A module of its own beside Pinyin, not a layout of the engine: it loads
// its own table from a dictionary folder and prepares it once for the
// inline layout of the chosen form (or reads a shared table prepared so,
// the one the command's workers read), and walks the same scan as the
// inline layout, so a word and its syllables are exactly what `-l inline`
// writes, with no second matching. Any dictionary folder works, so every
// notation does.
//
//   form word       <ruby>西安<rt>xī'ān</rt></ruby><ruby>好<rt>hǎo</rt></ruby>
//   form syllable   <ruby>西<rt>xī</rt></ruby><ruby>安<rt>ān</rt></ruby>...
//
// Text without a reading (punctuation, Latin letters, digits, characters
// the dictionary lacks) is written HTML-escaped; CR LF becomes <br> followed
// by the CR LF, so the HTML keeps the text's lines. Unlike the inline
// layout, a word whose last syllable begins with a space (possible only in
// hand-made dictionaries) keeps its last character: a page never loses
// text. Spaces at the ends of syllables are left out of the readings, and
// trailing characters whose syllables are only spaces follow the ruby
// without a reading.
//
// Threads: Write only reads the table, so one instance may serve several
// threads at once.

#ifndef TOLVI_TOOLS_CLI_RUBY_H_
#define TOLVI_TOOLS_CLI_RUBY_H_

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <tolvi/pinyin.h>

namespace tolvi {

class SharedTable;

class RubyWriter {
 public:
  // Loads the dictionary of `folder`; `Flag0` 0 writes one ruby per word,
  // 1 one per character. Throws DictionaryError, or std::invalid_argument
  // for another `Flag0`.
  RubyWriter(const std::filesystem::path& folder, std::uint8_t Flag0);
  // The same from dictionary files in memory (a folder with user word lists
  // layered over it, for example).
  RubyWriter(const DictionaryFiles& files, std::uint8_t Flag0);
  // Reads `shared`'s table, which must be prepared for the inline layout
  // (flag1 1) of form 0 or 1, the form it writes; throws
  // std::invalid_argument for another pair.
  explicit RubyWriter(const SharedTable& shared);
  ~RubyWriter();
  RubyWriter(RubyWriter&&) noexcept;
  RubyWriter& operator=(RubyWriter&&) noexcept;

  // The HTML fragment for `text` (UTF-16; CR LF is the line break). The
  // fragments of consecutive pieces of a text cut after a CR LF join to the
  // fragment of the whole text.
  std::u16string Write(std::u16string_view text) const;

 private:
  std::shared_ptr<const CharTable> table_;
  std::uint8_t Flag0_;
};

// A whole UTF-8 HTML document around a fragment: PageStart, the fragment,
// PageEnd. `title` is escaped.
std::string RubyPageStart(std::string_view title);
std::string RubyPageEnd();

}  // namespace tolvi

#endif  // TOLVI_TOOLS_CLI_RUBY_H_
