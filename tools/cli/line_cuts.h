// Where a line too long for one batch may be cut so that converting the
// pieces one after the other gives exactly the whole line's result.
//
// Why a cut after a unit that no dictionary word holds is exact: the scan
// matches a word only where the text's units equal the word's units, so a
// position holding a unit of no word is a one-unit piece of its own in the
// whole text, and the scan of the whole text starts a new piece right after
// it, exactly where the scan of the second part starts. The first part's
// scan meets the same pieces: a word ending beyond the cut would hold the
// unit before it. The cut never falls inside a surrogate pair or a CR LF.
//
// The inline layout writes each piece by itself, so its pieces simply join.
// The readings layout also runs the sentence-capital pass over the result,
// whose one bit of state (is a capital pending?) crosses the cut. A piece
// that ends inside a line is therefore converted with a probe unit 'a'
// after it, whose output ('a' or 'A') tells the state and is removed; a
// piece that starts inside a line is converted after a context unit that
// sets that state ('.' arms a capital, 'a' clears it), removed again. Both
// units must belong to no word and read as themselves, which
// ContextWorks checks once on a real instance.
//
// The annotated layout wraps whole lines at a width, and the ruby and prose
// writers look across pieces, so their lines are never cut.

#ifndef TOLVI_TOOLS_CLI_LINE_CUTS_H_
#define TOLVI_TOOLS_CLI_LINE_CUTS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <tolvi/pinyin.h>

#include "dictionary/char_table.h"

namespace tolvi::cli {

// The longest line held whole unless told otherwise (--max-line), in code
// units: 8 Mi, a single line of about 24 MB of Chinese UTF-8 text.
inline constexpr std::size_t kDefaultMaxLineUnits = std::size_t{1} << 23;

// The unit put before a piece that starts inside a line, for the state
// that the piece before it ended in.
inline constexpr char16_t kArmingContext = u'.';
inline constexpr char16_t kClearingContext = u'a';
// The unit put after a piece that ends inside a line.
inline constexpr char16_t kProbe = u'a';

class LineCuts {
 public:
  // From the bytes of BiChar.lib, TriChar.lib and QuadrChar.lib as the
  // loader reads them. Throws DictionaryError only through the reader.
  static LineCuts FromWordFiles(const std::array<std::string, 3>& files);
  // From a loaded table's word stores, which hold every item of the three
  // files (dead entries included) with the same units: the same cuts.
  static LineCuts FromTable(const CharTable& table);
  // Reads the three word files of `folder`. Throws DictionaryError.
  static LineCuts FromFolder(const std::filesystem::path& folder);

  // Whether the unit is held by some dictionary word (the units its match
  // compares, a padding U+0000 of a short word field included).
  bool InWord(char16_t unit) const { return in_word_[unit]; }

  // The last position p with from < p < text.size() where text may be cut
  // between p - 1 and p, or 0 when there is none.
  std::size_t FindCut(std::u16string_view text, std::size_t from) const;

  // Whether the readings layout with `Flag0` can be cut: the context and
  // probe units belong to no word and `pinyin` writes them as themselves.
  bool ContextWorks(Pinyin& pinyin, std::uint8_t Flag0) const;

 private:
  std::vector<bool> in_word_ = std::vector<bool>(65536, false);
};

}  // namespace tolvi::cli

#endif  // TOLVI_TOOLS_CLI_LINE_CUTS_H_
