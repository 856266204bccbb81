// Validation of toned Pinyin syllables as the dictionary stores them.
//
// A dictionary syllable is lowercase, carries its tone as a mark on the
// vowel that takes it (no mark for the neutral tone), writes ü as ü (never
// v or u:), and is one of the syllables of standard Mandarin, including the
// interjections m, n, ng, hm, hng and ê. Only precomposed letters are
// accepted: a combining mark would make one reading of a character longer
// than its visible letters, and the style passes test single code units.

#ifndef TOLVI_TOOLS_DICT_SYLLABLE_H_
#define TOLVI_TOOLS_DICT_SYLLABLE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvi::dict {

// Returns an empty string when `syllable` is a valid dictionary syllable,
// otherwise the reason in a few words, for example
// "tone mark on the wrong vowel" for u"hǎo" written as u"haǒ".
std::string SyllableFault(std::u16string_view syllable);

// The fault of a reading or syllable field as a report describes it, for
// example "a space in 'hǎo '" or "'hao3' is not valid toned Pinyin
// (character that is not a Pinyin letter)"; an empty string when the field
// is a valid syllable.
std::string FieldFault(std::u16string_view field);

// A syllable taken apart into its letters and its tone.
struct ToneSyllable {
  std::u16string letters;  // without tone mark; ü and ê as themselves: u"lü", u"ê"
  int tone = 5;            // 1 to 4, or 5 for the neutral tone (no mark)
};

// The letters and tone of a valid dictionary syllable (u"lǜ" gives u"lü"
// and 4, u"le" gives u"le" and 5); nothing when SyllableFault finds a fault.
std::optional<ToneSyllable> SplitTone(std::u16string_view syllable);

// The inverse: the tone-marked syllable, the mark on the letter that takes
// it. Nothing when the letters are no Mandarin syllable or the marked
// letter does not exist as one precomposed character (m with tone 1, ê with
// tone 3, ...), so every result passes SyllableFault.
std::optional<std::u16string> MarkTone(const ToneSyllable& parts);

// Every valid dictionary syllable: each Mandarin syllable in each tone that
// MarkTone can write.
std::vector<std::u16string> AllSyllables();

}  // namespace tolvi::dict

#endif  // TOLVI_TOOLS_DICT_SYLLABLE_H_
