// The command line's stream conversion (BatchReader and ConvertStream), fed
// arbitrary input bytes with small batches, small read chunks, cuts inside
// long lines and one to three workers. Whatever the batches, chunks, cuts
// and workers, the output must be the bytes of the whole input converted as
// one batch, and undecodable input must fail both ways with the same
// message. The dictionary is small and fixed, with words, so that cuts are
// refused next to the units its words hold.
//
// Input layout: 1 byte layout (its value modulo 6 is the pair index
// 3 * Flag0 + flag1), 1 byte (bits 0 to 5: batch units, 1 to 64; bits 6
// and 7: workers, 1, 1, 2 or 3), 1 byte (bits 0 to 5: bytes per read, 1 to
// 64; bit 6: raw UTF-16LE input instead of UTF-8; bit 7: replace
// undecodable input instead of failing), then the input bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tests/dictionary_fixture.h"
#include "tests/fuzz/fuzz_check.h"
#include "tools/cli/batches.h"
#include "tools/cli/pipeline.h"

namespace tolvi {
namespace {

using cli::BatchReader;
using cli::ByteSink;
using cli::ByteSource;
using cli::Encoding;
using cli::InputError;
using cli::ReaderOptions;
using cli::StreamSettings;
using fixtures::DictionarySpec;
using fixtures::FixtureDictionary;
using fuzz::Fail;

// Words of two to four characters, one with an empty last syllable and one
// starting with a Latin letter, and sentence marks with readings of their
// own; '.' and 'a' are in no word, so lines of the readings layouts can be
// cut.
const DictionarySpec& Tables() {
  static const DictionarySpec tables{
      .char_lines = {u"中zhōng", u"国guó", u"人rén", u"我wǒ", u"们men", u"爱ài", u"你nǐ",
                     u"西xī", u"安ān", u"天tiān", u"门mén", u"一yī", u"二èr", u"三sān",
                     u"四sì", u"啊a", u"!a", u"\u3002ju", u"了 le"},
      .bi_lines = {u"中国,zhōng,guó", u"西安,xī,ān", u"我们,wǒ,men", u"爱你,ài,nǐ",
                   u"B中,bi,zhōng", u"人人,rén,"},
      .tri_lines = {u"中国人,zhōng,guó,rén", u"天安门,tiān,ān,mén"},
      .quad_lines = {u"一二三四,yī,èr,sān,sì"}};
  return tables;
}

class MemorySource : public ByteSource {
 public:
  MemorySource(std::string_view bytes, std::size_t chunk) : bytes_(bytes), chunk_(chunk) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t n = std::min({size, chunk_, bytes_.size()});
    bytes_.copy(buffer, n);
    bytes_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view bytes_;
  std::size_t chunk_;
};

class StringSink : public ByteSink {
 public:
  void Write(std::string_view bytes) override { out.append(bytes); }
  std::string out;
};

// One pool (one shared table prepared for the pair) and the line cuts of
// each layout, for the whole session.
struct Layouts {
  FixtureDictionary dictionary{Tables()};
  std::array<std::unique_ptr<cli::PinyinPool>, 6> pools;
  std::array<std::optional<cli::LineCuts>, 6> cuts;
  Layouts() {
    for (int pair = 0; pair < 6; ++pair) {
      const cli::SelectorPair selectors{static_cast<std::uint8_t>(pair / 3),
                                        static_cast<std::uint8_t>(pair % 3)};
      pools[pair] =
          std::make_unique<cli::PinyinPool>(dictionary.path(), 11, std::nullopt, selectors);
      cuts[pair] = pools[pair]->LineCutsFor(selectors.Flag0, selectors.flag1);
    }
  }
};

Layouts& Shared() {
  static Layouts* layouts = new Layouts();  // lives until the process ends
  return *layouts;
}

struct Outcome {
  std::string out;
  std::optional<std::string> failure;  // InputError's message
};

Outcome Convert(std::string_view input, int pair, ReaderOptions options, unsigned jobs) {
  Layouts& layouts = Shared();
  StreamSettings settings;
  settings.convert.Flag0 = static_cast<std::uint8_t>(pair / 3);
  settings.convert.flag1 = static_cast<std::uint8_t>(pair % 3);
  settings.convert.encoding = options.encoding;
  settings.jobs = jobs;
  MemorySource source(input, options.chunk_bytes);
  StringSink sink;
  Outcome outcome;
  try {
    BatchReader reader(source, options);
    cli::ConvertStream(reader, sink, *layouts.pools[pair], settings, nullptr);
  } catch (const InputError& error) {
    outcome.failure = error.what();
  }
  outcome.out = std::move(sink.out);
  return outcome;
}

std::string Describe(const Outcome& outcome) {
  return outcome.failure ? "InputError \"" + *outcome.failure + "\"" : "output of " +
                                                                         std::to_string(outcome.out.size()) + " bytes";
}

}  // namespace
}  // namespace tolvi

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tolvi;
  if (size < 3) return 0;
  const int pair = data[0] % 6;
  const std::string_view input(reinterpret_cast<const char*>(data + 3), size - 3);
  ReaderOptions whole;
  whole.encoding = (data[2] & 0x40) != 0 ? Encoding::kUtf16Le : Encoding::kUtf8;
  whole.replace = (data[2] & 0x80) != 0;
  whole.chunk_bytes = input.size() + 1;
  ReaderOptions pieces = whole;
  pieces.batch_units = 1 + (data[1] & 0x3F);
  pieces.chunk_bytes = 1 + (data[2] & 0x3F);
  const std::optional<cli::LineCuts>& cuts = Shared().cuts[pair];
  cli::ConvertSettings settings;
  settings.flag1 = static_cast<std::uint8_t>(pair % 3);
  if (cuts && cli::LinesMayBeCut(settings)) pieces.cuts = &*cuts;
  const unsigned jobs = std::max(1, (data[1] >> 6));

  const Outcome expected = Convert(input, pair, whole, 1);
  const Outcome got = Convert(input, pair, pieces, jobs);
  if (got.failure != expected.failure || (!got.failure && got.out != expected.out)) {
    Fail("layout " + std::to_string(pair / 3) + "," + std::to_string(pair % 3) + ", batches of " +
         std::to_string(pieces.batch_units) + " units, reads of " +
         std::to_string(pieces.chunk_bytes) + " bytes, " + std::to_string(jobs) +
         " workers, cuts " + (pieces.cuts ? "on" : "off") + ": " + Describe(got) +
         (got.failure ? "" : " \"" + got.out + "\"") + ", as one batch " + Describe(expected) +
         (expected.failure ? "" : " \"" + expected.out + "\""));
  }
  return 0;
}
