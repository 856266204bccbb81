// A small dictionary and in-memory byte streams for the command-line tests.

#ifndef TOLVI_TESTS_CLI_CLI_FIXTURE_H_
#define TOLVI_TESTS_CLI_CLI_FIXTURE_H_

#include <algorithm>
#include <string>
#include <string_view>

#include "tests/dictionary_fixture.h"
#include "tools/cli/batches.h"
#include "tools/cli/pipeline.h"
#include "tools/toolbox/utf8.h"

#include <tolvi/pinyin.h>

namespace tolvi::cli::testing {

// Words of two, three and four characters that overlap, so that a batch cut
// in the wrong place would change the matching; readings with a vowel start
// (ài) so that the word style adds dividing marks.
inline tolvi::fixtures::DictionarySpec SmallDictionary() {
  tolvi::fixtures::DictionarySpec tables;
  tables.char_lines = {u"中zhōng", u"国guó", u"我wǒ", u"爱ài",  u"人rén",
                     u"文wén",  u"你nǐ",  u"好hǎo", u"民mín", u"安ān"};
  tables.bi_lines = {u"中国,zhōng,guó#中文,zhōng,wén", u"你好,nǐ,hǎo", u"人民,rén,mín",
                   u"爱安,ài,ān"};
  tables.tri_lines = {u"中国人,zhōng,guó,rén"};
  tables.quad_lines = {u"中国人民,zhōng,guó,rén,mín"};
  return tables;
}

inline std::u16string Decode(const std::string& bytes) {
  Utf8Decoder decoder(false);
  std::u16string units;
  if (decoder.Decode(bytes, true, units)) throw std::runtime_error("fixture text is not UTF-8");
  return units;
}

// Every CR LF of an engine result made LF, as the command writes LF text.
inline std::u16string CrLfToLf(std::u16string_view result) {
  std::u16string single;
  for (std::size_t i = 0; i < result.size(); ++i) {
    if (result[i] == u'\r' && i + 1 < result.size() && result[i + 1] == u'\n') continue;
    single += result[i];
  }
  return single;
}

// The whole text converted in one ChangeText call, with the command's
// line-break rule applied by hand: the first LF decides; an LF text has
// every LF made CR LF for the engine and every CR LF of the result made an
// LF again. The reference that batched and parallel conversion must match.
inline std::string ConvertWhole(Pinyin& pinyin, const std::string& utf8, std::uint8_t Flag0,
                                std::uint8_t flag1) {
  std::u16string text = Decode(utf8);
  const std::size_t first_lf = text.find(u'\n');
  const bool lf_text = first_lf == std::u16string::npos || first_lf == 0 ||
                       text[first_lf - 1] != u'\r';
  if (lf_text) {
    std::u16string doubled;
    for (char16_t unit : text) {
      if (unit == u'\n') doubled += u'\r';
      doubled += unit;
    }
    text = doubled;
  }
  std::u16string result = *pinyin.ChangeText(text, Flag0, flag1);
  if (lf_text) result = CrLfToLf(result);
  std::string bytes;
  EncodeUtf8(result, bytes);
  return bytes;
}

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string bytes, std::size_t most = std::string::npos)
      : bytes_(std::move(bytes)), most_(most) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t count = std::min({size, most_, bytes_.size() - at_});
    std::copy_n(bytes_.data() + at_, count, buffer);
    at_ += count;
    return count;
  }

 private:
  std::string bytes_;
  std::size_t most_;  // bytes per Read at most
  std::size_t at_ = 0;
};

class MemorySink : public ByteSink {
 public:
  void Write(std::string_view bytes) override { bytes_.append(bytes); }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace tolvi::cli::testing

#endif  // TOLVI_TESTS_CLI_CLI_FIXTURE_H_
