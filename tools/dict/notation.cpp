#include "tools/dict/notation.h"

#include <unordered_set>
#include <utility>
#include <vector>

#include <tolvi/pinyin.h>

#include "dictionary/reader.h"
#include "tools/dict/dict_tool.h"
#include "tools/dict/syllable.h"
#include "tools/dict/text_rules.h"

namespace tolvi::dict {

namespace {

struct Spelling {
  std::u16string_view letters;
  std::u16string_view zhuyin;
};

// Whole syllables whose Zhuyin is not their initial's followed by their
// final's: the syllables of the bare initials (zhi, ci, ...), those written
// with y and w, and the vowelless interjections. ng is the letter ㄫ.
constexpr Spelling kZhuyinWhole[] = {
    {u"zhi", u"ㄓ"},   {u"chi", u"ㄔ"},    {u"shi", u"ㄕ"},    {u"ri", u"ㄖ"},
    {u"zi", u"ㄗ"},    {u"ci", u"ㄘ"},     {u"si", u"ㄙ"},
    {u"yi", u"ㄧ"},    {u"ya", u"ㄧㄚ"},   {u"yo", u"ㄧㄛ"},   {u"ye", u"ㄧㄝ"},
    {u"yai", u"ㄧㄞ"}, {u"yao", u"ㄧㄠ"},  {u"you", u"ㄧㄡ"},  {u"yan", u"ㄧㄢ"},
    {u"yin", u"ㄧㄣ"}, {u"yang", u"ㄧㄤ"}, {u"ying", u"ㄧㄥ"}, {u"yong", u"ㄩㄥ"},
    {u"yu", u"ㄩ"},    {u"yue", u"ㄩㄝ"},  {u"yuan", u"ㄩㄢ"}, {u"yun", u"ㄩㄣ"},
    {u"wu", u"ㄨ"},    {u"wa", u"ㄨㄚ"},   {u"wo", u"ㄨㄛ"},   {u"wai", u"ㄨㄞ"},
    {u"wei", u"ㄨㄟ"}, {u"wan", u"ㄨㄢ"},  {u"wen", u"ㄨㄣ"},  {u"wang", u"ㄨㄤ"},
    {u"weng", u"ㄨㄥ"},
    {u"m", u"ㄇ"},     {u"n", u"ㄋ"},      {u"ng", u"ㄫ"},     {u"hm", u"ㄏㄇ"},
    {u"hng", u"ㄏㄫ"}, {u"ê", u"ㄝ"},
};

// Initials, two-letter ones first so that zh is not taken for z.
constexpr Spelling kZhuyinInitials[] = {
    {u"zh", u"ㄓ"}, {u"ch", u"ㄔ"}, {u"sh", u"ㄕ"}, {u"b", u"ㄅ"}, {u"p", u"ㄆ"}, {u"m", u"ㄇ"},
    {u"f", u"ㄈ"},  {u"d", u"ㄉ"},  {u"t", u"ㄊ"},  {u"n", u"ㄋ"}, {u"l", u"ㄌ"}, {u"g", u"ㄍ"},
    {u"k", u"ㄎ"},  {u"h", u"ㄏ"},  {u"j", u"ㄐ"},  {u"q", u"ㄑ"}, {u"x", u"ㄒ"}, {u"r", u"ㄖ"},
    {u"z", u"ㄗ"},  {u"c", u"ㄘ"},  {u"s", u"ㄙ"},
};

// Finals as they are spelled after an initial (and alone, for a, o, e, ...).
// After j, q and x a written u is ü: the caller spells it ü first.
constexpr Spelling kZhuyinFinals[] = {
    {u"a", u"ㄚ"},     {u"o", u"ㄛ"},      {u"e", u"ㄜ"},     {u"ai", u"ㄞ"},
    {u"ei", u"ㄟ"},    {u"ao", u"ㄠ"},     {u"ou", u"ㄡ"},    {u"an", u"ㄢ"},
    {u"en", u"ㄣ"},    {u"ang", u"ㄤ"},    {u"eng", u"ㄥ"},   {u"ong", u"ㄨㄥ"},
    {u"er", u"ㄦ"},    {u"i", u"ㄧ"},      {u"ia", u"ㄧㄚ"},  {u"ie", u"ㄧㄝ"},
    {u"iao", u"ㄧㄠ"}, {u"iu", u"ㄧㄡ"},   {u"ian", u"ㄧㄢ"}, {u"in", u"ㄧㄣ"},
    {u"iang", u"ㄧㄤ"}, {u"ing", u"ㄧㄥ"}, {u"iong", u"ㄩㄥ"}, {u"u", u"ㄨ"},
    {u"ua", u"ㄨㄚ"},  {u"uo", u"ㄨㄛ"},   {u"uai", u"ㄨㄞ"}, {u"ui", u"ㄨㄟ"},
    {u"uan", u"ㄨㄢ"}, {u"un", u"ㄨㄣ"},   {u"uang", u"ㄨㄤ"}, {u"ü", u"ㄩ"},
    {u"üe", u"ㄩㄝ"},  {u"üan", u"ㄩㄢ"},  {u"ün", u"ㄩㄣ"},
};

// Tone marks of Zhuyin: none for the first tone; the neutral tone's dot
// stands in front of the syllable, the others after it.
constexpr std::u16string_view kZhuyinTones[] = {u"", u"", u"ˊ", u"ˇ", u"ˋ", u"˙"};

template <std::size_t N>
const Spelling* Find(const Spelling (&table)[N], std::u16string_view letters) {
  for (const Spelling& entry : table) {
    if (entry.letters == letters) return &entry;
  }
  return nullptr;
}

std::optional<std::u16string> ZhuyinLetters(std::u16string_view letters) {
  if (const Spelling* whole = Find(kZhuyinWhole, letters)) return std::u16string(whole->zhuyin);
  std::u16string_view initial;
  for (const Spelling& entry : kZhuyinInitials) {
    if (letters.substr(0, entry.letters.size()) == entry.letters) {
      initial = entry.zhuyin;
      letters.remove_prefix(entry.letters.size());
      break;
    }
  }
  std::u16string final(letters);
  const bool palatal = initial == u"ㄐ" || initial == u"ㄑ" || initial == u"ㄒ";
  if (palatal && !final.empty() && final[0] == u'u') final[0] = u'ü';
  const Spelling* spelled = Find(kZhuyinFinals, final);
  if (spelled == nullptr) return std::nullopt;
  return std::u16string(initial) + std::u16string(spelled->zhuyin);
}

// The first letter without marks, as plain ASCII: ê and ế give e.
char16_t InitialLetter(const ToneSyllable& parts) {
  const char16_t first = parts.letters[0];
  if (first == u'ê') return u'e';
  return first;
}

class FileConverter {
 public:
  FileConverter(std::filesystem::path file, Notation notation)
      : file_(std::move(file)), notation_(notation) {}

  // Appends `field` in the notation to `out`, or throws for line `line`.
  void Add(std::u16string_view field, std::size_t line, std::u16string& out) const {
    std::optional<std::u16string> converted = ConvertSyllable(field, notation_);
    if (!converted) {
      std::string fault = FieldFault(field);
      if (fault.empty()) fault = NoFormFault(field, notation_);
      throw DictionaryError(DictionaryFault::kMalformed, file_, line,
                            std::string("cannot write in ") + NotationName(notation_) + ": " +
                                fault);
    }
    out += *converted;
  }

  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  Notation notation_;
};

// Char.lib: the reading runs from the second unit to the first space.
std::u16string ConvertCharLine(const FileConverter& converter, std::u16string_view line,
                               std::size_t number) {
  if (line.size() < 2) return std::u16string(line);
  const std::size_t space = line.find(u' ', 1);
  const std::size_t end = space == std::u16string_view::npos ? line.size() : space;
  std::u16string out(line.substr(0, 1));
  if (end > 1) converter.Add(line.substr(1, end - 1), number, out);
  out += line.substr(end);
  return out;
}

// Word files: items split at '#', fields at ','; fields 1 to N are the
// syllables, anything after them is kept as it stands.
std::u16string ConvertWordLine(const FileConverter& converter, std::u16string_view line,
                               std::size_t number, std::size_t syllables) {
  std::u16string out;
  std::size_t item = 0;
  std::size_t field = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = line.find_first_of(u"#,", start);
    const std::u16string_view text =
        line.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
    if (field >= 1 && field <= syllables) {
      converter.Add(text, number, out);
    } else {
      out += text;
    }
    const bool item_ends = end == std::u16string_view::npos || line[end] == u'#';
    if (item_ends && field < syllables) {
      throw DictionaryError(DictionaryFault::kMalformed, converter.file(), number,
                            "item " + std::to_string(item + 1) + " needs " +
                                std::to_string(syllables) + " syllables, has " +
                                std::to_string(field));
    }
    if (end == std::u16string_view::npos) break;
    out.push_back(line[end]);
    if (item_ends) {
      ++item;
      field = 0;
    } else {
      ++field;
    }
    start = end + 1;
  }
  return out;
}

}  // namespace

std::optional<Notation> NotationByName(std::string_view name) {
  for (const Notation notation : kNotations) {
    if (name == NotationName(notation)) return notation;
  }
  return std::nullopt;
}

std::optional<std::u16string> ConvertSyllable(std::u16string_view syllable, Notation notation) {
  const std::optional<ToneSyllable> parts = SplitTone(syllable);
  if (!parts) return std::nullopt;
  switch (notation) {
    case Notation::kNumbers:
      return parts->letters + static_cast<char16_t>(u'0' + parts->tone);
    case Notation::kNone:
      return parts->letters;
    case Notation::kZhuyin: {
      std::optional<std::u16string> letters = ZhuyinLetters(parts->letters);
      if (!letters) return std::nullopt;
      const std::u16string_view tone = kZhuyinTones[parts->tone];
      return parts->tone == 5 ? std::u16string(tone) + *letters : *letters + std::u16string(tone);
    }
    case Notation::kInitials:
      return std::u16string(1, InitialLetter(*parts));
  }
  return std::nullopt;
}

std::string NoFormFault(std::u16string_view syllable, Notation notation) {
  return Quoted(EncodeUtf8(syllable)) + " has no " + NotationName(notation) + " form";
}

std::string NotationFieldFault(std::u16string_view field, Notation notation) {
  // The syllables of each notation, made once from every tone-marked one.
  static const std::array<std::unordered_set<std::u16string>, kNotations.size()> syllables = [] {
    std::array<std::unordered_set<std::u16string>, kNotations.size()> sets;
    const std::vector<std::u16string> all = AllSyllables();
    for (std::size_t n = 0; n < kNotations.size(); ++n) {
      for (const std::u16string& marked : all) {
        if (std::optional<std::u16string> written = ConvertSyllable(marked, kNotations[n])) {
          sets[n].insert(std::move(*written));
        }
      }
    }
    return sets;
  }();
  if (field.empty()) return "empty syllable";
  const std::string shown = Quoted(EncodeUtf8(field));
  if (std::string bad = ForbiddenCharacter(std::u32string(field.begin(), field.end()));
      !bad.empty()) {
    return bad + " in " + shown;
  }
  if (syllables[static_cast<std::size_t>(notation)].count(std::u16string(field)) == 0) {
    return shown + " is not a syllable written in " + NotationName(notation);
  }
  return {};
}

std::optional<std::u16string> MarksFromNumbers(std::u16string_view syllable) {
  if (syllable.size() < 2) return std::nullopt;
  const char16_t digit = syllable.back();
  if (digit < u'1' || digit > u'5') return std::nullopt;
  ToneSyllable parts;
  parts.letters = std::u16string(syllable.substr(0, syllable.size() - 1));
  parts.tone = digit - u'0';
  return MarkTone(parts);
}

void ConvertDictionaryFolder(const std::filesystem::path& source,
                             const std::filesystem::path& target, Notation notation) {
  // Everything is converted before anything is written, so a fault leaves
  // no half-written folder behind.
  BuiltDictionary converted;
  for (std::size_t f = 0; f < kLibFileNames.size(); ++f) {
    const std::filesystem::path file = source / kLibFileNames[f];
    const DictionaryLines lines = ReadDictionaryFile(file);
    const FileConverter converter(file, notation);
    std::vector<std::u16string> out;
    out.reserve(lines.lines.size());
    for (std::size_t i = 0; i < lines.lines.size(); ++i) {
      out.push_back(f == 0 ? ConvertCharLine(converter, lines.lines[i], i + 1)
                           : ConvertWordLine(converter, lines.lines[i], i + 1, f + 1));
    }
    converted.files[f] = EncodeLines(out);
  }
  WriteDictionaryFolder(target, converted);
}

}  // namespace tolvi::dict
