/*
 * Checks toned Pinyin against a fixed syllable table, takes syllables apart into letters and tone,
 * and puts them back together. The shared working form is a toneless ASCII spelling with one byte
 * per UTF-16 unit of the input, so an index found in one is valid in the other. SyllableFault
 * builds that spelling, looks it up in the set and compares the mark's place with MarkPosition.
 * SplitTone relies on that check, while MarkTone goes the opposite way and AllSyllables drives it
 * over the whole set.
 */
#include "tools/dict/syllable.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_set>

#include "tools/dict/text_rules.h"

namespace tolvi::dict {

namespace {

// The toneless syllables, ü written v and ê written E so that every letter
// is one ASCII byte.
constexpr std::string_view kSyllables =
    "a ai an ang ao "
    "ba bai ban bang bao bei ben beng bi bian biao bie bin bing bo bu "
    "ca cai can cang cao ce cei cen ceng cha chai chan chang chao che chen cheng chi chong "
    "chou chu chua chuai chuan chuang chui chun chuo ci cong cou cu cuan cui cun cuo "
    "da dai dan dang dao de dei den deng di dia dian diao die ding diu dong dou du duan dui "
    "dun duo "
    "e ei en eng er E "
    "fa fan fang fei fen feng fiao fo fou fu "
    "ga gai gan gang gao ge gei gen geng gong gou gu gua guai guan guang gui gun guo "
    "ha hai han hang hao he hei hen heng hm hng hong hou hu hua huai huan huang hui hun huo "
    "ji jia jian jiang jiao jie jin jing jiong jiu ju juan jue jun "
    "ka kai kan kang kao ke kei ken keng kong kou ku kua kuai kuan kuang kui kun kuo "
    "la lai lan lang lao le lei leng li lia lian liang liao lie lin ling liu lo long lou lu "
    "luan lun luo lv lve "
    "m ma mai man mang mao me mei men meng mi mian miao mie min ming miu mo mou mu "
    "n na nai nan nang nao ne nei nen neng ng ni nia nian niang niao nie nin ning niu nong "
    "nou nu nuan nun nuo nv nve "
    "o ou "
    "pa pai pan pang pao pei pen peng pi pian piao pie pin ping po pou pu "
    "qi qia qian qiang qiao qie qin qing qiong qiu qu quan que qun "
    "ran rang rao re ren reng ri rong rou ru rua ruan rui run ruo "
    "sa sai san sang sao se sen seng sha shai shan shang shao she shei shen sheng shi shou "
    "shu shua shuai shuan shuang shui shun shuo si song sou su suan sui sun suo "
    "ta tai tan tang tao te tei teng ti tian tiao tie ting tong tou tu tuan tui tun tuo "
    "wa wai wan wang wei wen weng wo wu "
    "xi xia xian xiang xiao xie xin xing xiong xiu xu xuan xue xun "
    "ya yai yan yang yao ye yi yin ying yo yong you yu yuan yue yun "
    "za zai zan zang zao ze zei zen zeng zha zhai zhan zhang zhao zhe zhei zhen zheng zhi "
    "zhong zhou zhu zhua zhuai zhuan zhuang zhui zhun zhuo zi zong zou zu zuan zui zun zuo";

const std::unordered_set<std::string_view>& SyllableSet() {
  // Built once, on the first call. The views point into kSyllables, which has static storage, so
  // the set copies no text.
  static const std::unordered_set<std::string_view> set = [] {
    std::unordered_set<std::string_view> result;
    std::size_t start = 0;
    while (start < kSyllables.size()) {
      std::size_t end = kSyllables.find(' ', start);
      // No space follows the last syllable, so its end is the end of the text; start then passes
      // the size and the loop stops.
      if (end == std::string_view::npos) end = kSyllables.size();
      result.insert(kSyllables.substr(start, end - start));
      // Steps over exactly one space. Two in a row would insert an empty syllable, and a table row
      // without its trailing space would fuse two syllables.
      start = end + 1;
    }
    return result;
  }();
  return set;
}

struct Letter {
  char16_t code;
  char base;  // ASCII letter; v for ü, E for ê
  int tone;   // 0 for no mark
};

// Read in both directions: by code to get letter and tone, and by letter and tone to get the code.
// A pair with no entry, such as m with tone 1, cannot be written.
constexpr std::array<Letter, 32> kMarkedLetters = {{
    {u'ā', 'a', 1}, {u'á', 'a', 2}, {u'ǎ', 'a', 3}, {u'à', 'a', 4},
    {u'ē', 'e', 1}, {u'é', 'e', 2}, {u'ě', 'e', 3}, {u'è', 'e', 4},
    {u'ī', 'i', 1}, {u'í', 'i', 2}, {u'ǐ', 'i', 3}, {u'ì', 'i', 4},
    {u'ō', 'o', 1}, {u'ó', 'o', 2}, {u'ǒ', 'o', 3}, {u'ò', 'o', 4},
    {u'ū', 'u', 1}, {u'ú', 'u', 2}, {u'ǔ', 'u', 3}, {u'ù', 'u', 4},
    {u'ǖ', 'v', 1}, {u'ǘ', 'v', 2}, {u'ǚ', 'v', 3}, {u'ǜ', 'v', 4},
    {u'ü', 'v', 0}, {u'ê', 'E', 0}, {u'ế', 'E', 2}, {u'ề', 'E', 4},
    {u'ḿ', 'm', 2}, {u'ń', 'n', 2}, {u'ň', 'n', 3}, {u'ǹ', 'n', 4},
}};

// Index of the letter that carries the tone mark in a toneless syllable:
// a or e (ê) when present, o of ou, otherwise the last vowel; m or n in the
// syllables that have no vowel.
std::size_t MarkPosition(std::string_view base) {
  // The order of the tests decides the result: "jiao" gives 2 for its a, though o is the last
  // vowel.
  if (const std::size_t a = base.find('a'); a != std::string_view::npos) return a;
  if (const std::size_t e = base.find_first_of("eE"); e != std::string_view::npos) return e;
  // Must precede the last-vowel rule, which would pick the u of "zhou" (3) instead of its o (2).
  // That rule is right for "gui" and "jiu", both 2.
  if (const std::size_t ou = base.find("ou"); ou != std::string_view::npos) return ou;
  if (const std::size_t vowel = base.find_last_of("iouv"); vowel != std::string_view::npos) {
    return vowel;
  }
  // Reached by "m", "n", "ng", "hm" and "hng"; for "hng" the result is 1. Callers look the
  // spelling up in the set first, so a letter is found.
  return base.find_first_of("mn");
}

// The letter as a ToneSyllable spells it: v stands for ü, E for ê.
char16_t SpelledLetter(char base) {
  if (base == 'v') return u'ü';
  if (base == 'E') return u'ê';
  return static_cast<char16_t>(base);
}

}  // namespace

std::string SyllableFault(std::u16string_view syllable) {
  if (syllable.empty()) return "empty syllable";
  std::string base;
  std::size_t mark_at = std::string::npos;
  for (const char16_t unit : syllable) {
    // Plain v is kept out because it stands for ü in the base spelling; accepting it here would
    // let "lv" pass as "lü".
    if (unit >= u'a' && unit <= u'z' && unit != u'v') {
      base.push_back(static_cast<char>(unit));
      continue;
    }
    if (unit >= u'A' && unit <= u'Z') return "upper-case letter";
    if (unit == u'v' || unit == u':') return "ü must be written as ü";
    if (unit >= 0x0300 && unit <= 0x036F) return "combining mark (use precomposed letters)";
    const auto found = std::find_if(kMarkedLetters.begin(), kMarkedLetters.end(),
                                    [unit](const Letter& letter) { return letter.code == unit; });
    if (found == kMarkedLetters.end()) return "character that is not a Pinyin letter";
    if (found->tone != 0) {
      if (mark_at != std::string::npos) return "more than one tone mark";
      // Taken before the push, so it is the index of the marked letter itself.
      mark_at = base.size();
    }
    base.push_back(found->base);
  }
  if (SyllableSet().count(base) == 0) return "not a Mandarin syllable";
  // For "haǒ" the base is "hao", the mark is at 2 and MarkPosition gives 1, hence the fault.
  // Without a mark the syllable passes as neutral tone.
  if (mark_at != std::string::npos && mark_at != MarkPosition(base)) {
    return "tone mark on the wrong letter";
  }
  return {};
}

std::optional<ToneSyllable> SplitTone(std::u16string_view syllable) {
  // After this check, a unit missing from kMarkedLetters can only be a plain letter, so the loop
  // copies it unchanged.
  if (!SyllableFault(syllable).empty()) return std::nullopt;
  ToneSyllable parts;
  for (const char16_t unit : syllable) {
    const auto found = std::find_if(kMarkedLetters.begin(), kMarkedLetters.end(),
                                    [unit](const Letter& letter) { return letter.code == unit; });
    if (found == kMarkedLetters.end()) {
      parts.letters.push_back(unit);
      continue;
    }
    // Drops the tone but keeps the letter's own sign: ǜ maps to v and comes back as ü.
    parts.letters.push_back(SpelledLetter(found->base));
    // At most one mark is present, so nothing is overwritten; with none, tone keeps its default of
    // 5, not the table's 0.
    if (found->tone != 0) parts.tone = found->tone;
  }
  return parts;
}

std::optional<std::u16string> MarkTone(const ToneSyllable& parts) {
  if (parts.tone < 1 || parts.tone > 5) return std::nullopt;
  std::string base;
  for (const char16_t unit : parts.letters) {
    if (unit == u'ü') {
      base.push_back('v');
    } else if (unit == u'ê') {
      base.push_back('E');
    } else if (unit >= u'a' && unit <= u'z' && unit != u'v') {
      base.push_back(static_cast<char>(unit));
    } else {
      // Letters that already carry a tone mark end up here too.
      return std::nullopt;
    }
  }
  // Also refuses empty letters, and guarantees that MarkPosition below returns a valid index.
  if (SyllableSet().count(base) == 0) return std::nullopt;
  std::u16string marked = parts.letters;
  // The table has no entry with tone 5, so the neutral tone must skip the search.
  if (parts.tone != 5) {
    const std::size_t at = MarkPosition(base);
    const auto found =
        std::find_if(kMarkedLetters.begin(), kMarkedLetters.end(), [&](const Letter& letter) {
          return letter.base == base[at] && letter.tone == parts.tone;
        });
    if (found == kMarkedLetters.end()) return std::nullopt;
    // For u"lüe" with tone 4 the base is "lve" and the position 2, so e becomes è and the result
    // is u"lüè".
    marked[at] = found->code;
  }
  return marked;
}

std::string FieldFault(std::u16string_view field) {
  if (field.empty()) return "empty syllable";
  // Widens unit by unit without joining surrogate pairs, which is enough because
  // ForbiddenCharacter tests only values below U+10000.
  const std::u32string wide(field.begin(), field.end());
  const std::string shown = Quoted(EncodeUtf8(field));
  // Runs before SyllableFault, which would call a space or comma merely a character that is not a
  // Pinyin letter.
  if (std::string bad = ForbiddenCharacter(wide); !bad.empty()) return bad + " in " + shown;
  if (std::string fault = SyllableFault(field); !fault.empty()) {
    return shown + " is not valid toned Pinyin (" + fault + ")";
  }
  return {};
}

std::vector<std::u16string> AllSyllables() {
  std::vector<std::u16string> all;
  // The set is unordered, so the order of the result is unspecified.
  for (const std::string_view base : SyllableSet()) {
    ToneSyllable parts;
    for (const char letter : base) {
      parts.letters.push_back(letter == 'v' ? u'ü' : letter == 'E' ? u'ê' : char16_t(letter));
    }
    for (parts.tone = 1; parts.tone <= 5; ++parts.tone) {
      // Tones that cannot be written are skipped: "m" yields only tones 2 and 5, ê yields 2, 4 and
      // 5.
      if (std::optional<std::u16string> marked = MarkTone(parts)) all.push_back(*marked);
    }
  }
  return all;
}

}  // namespace tolvi::dict
