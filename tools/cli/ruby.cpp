#include "tools/cli/ruby.h"

#include <stdexcept>
#include <string_view>
#include <utility>

#include "component/shared_table.h"
#include "convert/scan.h"
#include "dictionary/char_table.h"
#include "dictionary/reader.h"
#include "dictionary/style.h"

namespace tolvi {

namespace {

// Appends `text` escaped for element content (& < >); CR LF, and a lone CR
// or LF, become <br> followed by the break itself; U+0000, which HTML does
// not allow, becomes U+FFFD. The scan hands over CR and LF one at a time:
// an LF right after a CR (the output then ends in that CR, which nothing
// else writes) is the second half of one break.
void AddText(std::u16string_view text, std::u16string& out) {
  for (const char16_t unit : text) {
    if (unit > u'>') {  // nearly every unit: nothing to escape
      out.push_back(unit);
      continue;
    }
    switch (unit) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'\0': out += u'\uFFFD'; break;
      case u'\r': out += u"<br>\r"; break;
      case u'\n':
        if (out.empty() || out.back() != u'\r') out += u"<br>";
        out += u'\n';
        break;
      default: out += unit;
    }
  }
}

// A reading that stands for "no reading": empty, or only the spaces that a
// character without a dictionary line reads as.
bool IsBlank(std::u16string_view reading) {
  return reading.find_first_not_of(u' ') == std::u16string_view::npos;
}

// The reading without the spaces that a hand-made dictionary may put at its
// ends.
std::u16string_view Trimmed(std::u16string_view reading) {
  const std::size_t first = reading.find_first_not_of(u' ');
  if (first == std::u16string_view::npos) return {};
  return reading.substr(first, reading.find_last_not_of(u' ') - first + 1);
}

void AddRuby(std::u16string_view base, std::u16string_view reading, std::u16string& out) {
  if (IsBlank(reading)) {
    AddText(base, out);
    return;
  }
  using namespace std::string_view_literals;
  out += u"<ruby>"sv;
  AddText(base, out);
  out += u"<rt>"sv;
  AddText(Trimmed(reading), out);
  out += u"</rt></ruby>"sv;
}

std::uint8_t CheckedForm(std::uint8_t Flag0) {
  if (Flag0 > 1) throw std::invalid_argument("ruby form must be 0 (words) or 1 (syllables)");
  return Flag0;
}

// `table`, loaded, with the inline layout's preparation: syllables without
// trailing spaces, with dividing marks and hyphens in the word form.
std::shared_ptr<const CharTable> Prepared(std::shared_ptr<CharTable> table, std::uint8_t Flag0) {
  PrepareStyle(*table, Flag0, 1);
  return table;
}

std::uint8_t CheckedPair(const SharedTable& shared) {
  if (shared.flag1() != 1) {
    throw std::invalid_argument("ruby needs a table prepared for the inline layout (flag1 1)");
  }
  return CheckedForm(shared.Flag0());
}

}  // namespace

RubyWriter::RubyWriter(const std::filesystem::path& folder, std::uint8_t Flag0)
    : Flag0_(CheckedForm(Flag0)) {
  auto table = std::make_shared<CharTable>();
  LoadDictionaries(folder, *table);
  table_ = Prepared(std::move(table), Flag0_);
}

RubyWriter::RubyWriter(const DictionaryFiles& files, std::uint8_t Flag0)
    : Flag0_(CheckedForm(Flag0)) {
  auto table = std::make_shared<CharTable>();
  LoadDictionaries(files.folder, files.bytes, *table);
  table_ = Prepared(std::move(table), Flag0_);
}

RubyWriter::RubyWriter(const SharedTable& shared)
    : table_(shared.Table()), Flag0_(CheckedPair(shared)) {}

RubyWriter::~RubyWriter() = default;
RubyWriter::RubyWriter(RubyWriter&&) noexcept = default;
RubyWriter& RubyWriter::operator=(RubyWriter&&) noexcept = default;

std::u16string RubyWriter::Write(std::u16string_view text) const {
  // The scan reads up to three units past the end: the two guard units and
  // the string's terminating zero.
  std::u16string guarded(text);
  const std::size_t length = AppendGuardUnits(guarded);
  const CharTable& table = *table_;
  const char16_t* chars = guarded.data();
  std::u16string out;
  // About what Chinese text needs: <ruby>中国<rt>zhōngguó</rt></ruby> is 16
  // units a character, and 28 in the syllable form.
  out.reserve(text.size() * (Flag0_ == 0 ? 16 : 28));
  std::u16string joined;
  ScanWords(table, chars, length, [&](const Segment& segment) {
    const std::u16string_view base(chars + segment.Start, segment.Length);
    if (segment.Syllables == nullptr) {
      AddRuby(base, table.View(segment.Record->Reading), out);
      return;
    }
    if (Flag0_ == 1) {
      for (std::size_t i = 0; i < segment.Length; ++i) {
        AddRuby(base.substr(i, 1), table.View(segment.Syllables[i]), out);
      }
      return;
    }
    // The word's characters over its syllables; a character whose syllable
    // is blank is written after the ruby without one.
    std::size_t kept = segment.Length;
    while (kept > 0 && IsBlank(table.View(segment.Syllables[kept - 1]))) --kept;
    joined.clear();
    for (std::size_t i = 0; i < kept; ++i) joined += Trimmed(table.View(segment.Syllables[i]));
    AddRuby(base.substr(0, kept), joined, out);
    AddText(base.substr(kept), out);
  });
  return out;
}

std::string RubyPageStart(std::string_view title) {
  std::string escaped;
  for (const char c : title) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      default: escaped += c;
    }
  }
  // Room between the lines for the readings; the readings at about half the
  // size of the text, centred over their base, with a little room between
  // neighbouring readings.
  return "<!DOCTYPE html>\n"
         "<html lang=\"zh\">\n"
         "<head>\n"
         "<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<title>" +
         escaped +
         "</title>\n"
         "<style>\n"
         "body { margin: 2em auto; max-width: 40em; padding: 0 1em; font-size: 1.5em;\n"
         "       line-height: 2.4; }\n"
         "ruby { ruby-position: over; ruby-align: center; }\n"
         "rt { font-size: 0.5em; line-height: 1; padding: 0 0.15em; }\n"
         "</style>\n"
         "</head>\n"
         "<body>\n"
         "<p>";
}

std::string RubyPageEnd() { return "</p>\n</body>\n</html>\n"; }

}  // namespace tolvi
