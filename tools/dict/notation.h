// Notations: the shipped dictionary's tone-marked syllables rewritten as
// tone numbers, toneless letters, Zhuyin or initials. A notation is only
// data: a dictionary folder whose readings and syllables are written in it,
// which the engine loads like any other (docs/dictionary-format.md).
//
//   marks      zhōng  guó   lǜ    de
//   numbers    zhong1 guo2  lü4   de5
//   none       zhong  guo   lü    de
//   zhuyin     ㄓㄨㄥ  ㄍㄨㄛˊ ㄌㄩˋ  ˙ㄉㄜ
//   initials   z      g     l     d

#ifndef TOLVI_TOOLS_DICT_NOTATION_H_
#define TOLVI_TOOLS_DICT_NOTATION_H_

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tolvi::dict {

enum class Notation { kNumbers, kNone, kZhuyin, kInitials };

// The notations tolvi-dict writes, in the order of their names in messages.
inline constexpr std::array<Notation, 4> kNotations = {Notation::kNumbers, Notation::kNone,
                                                       Notation::kZhuyin, Notation::kInitials};

// "numbers", "none", "zhuyin", "initials": the name on both commands' command
// lines and of the installed folder. Header-only, so that tolvipinyin uses
// the same names without linking this tool.
inline constexpr std::array<const char*, 4> kNotationNames = {"numbers", "none", "zhuyin",
                                                              "initials"};
constexpr const char* NotationName(Notation notation) {
  return kNotationNames[static_cast<std::size_t>(notation)];
}
std::optional<Notation> NotationByName(std::string_view name);

// A valid tone-marked dictionary syllable (see syllable.h) written in
// `notation`; nothing when `syllable` is not one.
std::optional<std::u16string> ConvertSyllable(std::u16string_view syllable, Notation notation);

// The fault of a valid syllable that ConvertSyllable cannot write in
// `notation`: "'ḿ' has no zhuyin form".
std::string NoFormFault(std::u16string_view syllable, Notation notation);

// The fault of a reading or syllable field of a dictionary folder written in
// `notation` (what ConvertDictionaryFolder writes), as FieldFault describes
// faults of tone marks; an empty string when the field is a syllable of
// that notation.
std::string NotationFieldFault(std::u16string_view field, Notation notation);

// A syllable in tone numbers back in tone marks (u"lü4" gives u"lǜ", u"de5"
// gives u"de"); nothing when it is not a Mandarin syllable followed by one
// tone digit 1 to 5 that can be marked.
std::optional<std::u16string> MarksFromNumbers(std::u16string_view syllable);

// Writes the dictionary of `source` (tone marks) into `target` (created when
// missing) with every reading and syllable in `notation`. Keys, words,
// separators and the ignored rest of a Char.lib line stay as they are, line
// for line. Throws DictionaryError naming the file and line of the first
// reading or syllable that cannot be converted, or a file that cannot be
// read; std::runtime_error when a file cannot be written.
void ConvertDictionaryFolder(const std::filesystem::path& source,
                             const std::filesystem::path& target, Notation notation);

}  // namespace tolvi::dict

#endif  // TOLVI_TOOLS_DICT_NOTATION_H_
