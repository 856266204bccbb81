// The annotated layout writes its result line by line; on generated texts
// it must give exactly what the whole-text steps give, with and without
// composed outputs, for dictionaries where the line-by-line path applies
// and for those where it must step aside (a word or a reading holding a
// line break).

#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "convert/annotate.h"
#include "dictionary/outputs.h"
#include "dictionary/style.h"
#include "tests/dictionary_fixture.h"

namespace tolvi {
namespace {

using fixtures::DictionarySpec;
using fixtures::LoadFixtureTable;
using fixtures::Show;

// Characters with readings of several lengths (one too long for a composed
// output record), words of two to four
// characters, a word whose last syllable begins with a space, a reading
// that trims to nothing, sentence marks (place-holders and capitals) and
// letters that take a capital.
DictionarySpec Base() {
  return {.char_lines = {u"中zhōng", u"国guó", u"人rén", u"好hǎo", u"安ān", u"西xī",
                         u"长chángchángcháng"},
          .bi_lines = {u"中国,zhōng,guó", u"西安,xī,ān", u"人好,rén, hǎo"},
          .tri_lines = {u"中国人,zhōng,guó,rén"},
          .quad_lines = {u"中国人好,zhōng,guó,rén,hǎo"}};
}

struct Dictionary {
  const char* name;
  DictionarySpec tables;
};

std::vector<Dictionary> Dictionaries() {
  std::vector<Dictionary> list = {{"plain", Base()}};
  DictionarySpec word_with_cr = Base();
  word_with_cr.bi_lines.push_back(u"好\r,hǎo,r");
  list.push_back({"a word holds CR", word_with_cr});
  DictionarySpec word_with_lf = Base();
  word_with_lf.bi_lines.push_back(u"\n人,n,rén");
  list.push_back({"a word holds LF", word_with_lf});
  DictionarySpec reading_with_cr = Base();
  reading_with_cr.char_lines.push_back(u"安a\rn");
  list.push_back({"a reading holds CR", reading_with_cr});
  return list;
}

TEST(AnnotatedLayout, LineByLineGivesWhatTheWholeTextStepsGive) {
  // CR and LF apart and together, indents, U+0000, marks and letters.
  const std::u16string alphabet = std::u16string(u"中国人好安西长 .\u3002a\r\n\u3000") +
                                  std::u16string(1, u'\0');
  std::mt19937 random(2024);
  for (const Dictionary& dictionary : Dictionaries()) {
    CharTable table = LoadFixtureTable(dictionary.tables);
    for (const auto& [by_syllable, composed] :
         {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
      // The whole-text steps never read composed outputs, so with them the
      // line-by-line path is compared with the plain one.
      PrepareStyle(table, by_syllable ? 1 : 0, 0);
      if (composed) ComposeAnnotatedOutputs(table, by_syllable ? 1 : 0);
      for (int round = 0; round < 400; ++round) {
        std::u16string text;
        // Mostly short texts; every twentieth a long one of long lines,
        // each CR with its LF, whose lines span the blocks the scan looks
        // up at once and outgrow the line buffers' first room, and whose
        // result outgrows the room the output buffer fills at a time.
        const bool long_text = round % 20 == 19;
        const std::size_t size = long_text ? 2000 + random() % 8000 : random() % 60;
        for (std::size_t i = 0; i < size; ++i) {
          const char16_t unit = alphabet[random() % alphabet.size()];
          if (unit != u'\r') {
            text += unit;
          } else if (long_text) {
            text += random() % 40 == 0 ? u"\r\n" : u"长";
          } else {
            // Mostly whole CR LF pairs, so that most texts take the line path.
            text += random() % 4 != 0 ? u"\r\n" : u"\r";
          }
        }
        const auto CharNum = static_cast<std::int16_t>(11 + random() % 20);
        std::u16string expected_text = text;
        const std::u16string expected =
            AnnotateWholeText(table, expected_text, CharNum, by_syllable);
        std::u16string converted_text = text;
        const std::u16string converted =
            by_syllable ? AnnotateBySyllable(table, converted_text, CharNum)
                        : AnnotateByWord(table, converted_text, CharNum);
        ASSERT_EQ(converted, expected) << dictionary.name << ", by syllable " << by_syllable
                                       << ", composed " << composed << ", width " << CharNum
                                       << ": " << Show(text);
        ASSERT_EQ(converted_text, expected_text) << dictionary.name << ": " << Show(text);
      }
    }
  }
}

}  // namespace
}  // namespace tolvi
