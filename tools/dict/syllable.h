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

#include <string>
#include <string_view>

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

}  // namespace tolvi::dict

#endif  // TOLVI_TOOLS_DICT_SYLLABLE_H_
