#include "tools/cli/prose.h"

#include <algorithm>
#include <array>

namespace tolvi::cli {

namespace {

// How a mark is spaced.
enum class Kind {
  kPlain,    // spaced as the text has it
  kClose,    // no space before, one after
  kOpen,     // one space before, none after
  kDash,     // one space on either side
  kSpace,    // a space of the text
  kBreak,    // CR or LF
};

struct Mark {
  char16_t unit;
  std::u16string_view ascii;
  Kind kind;
};

// Full-width punctuation outside the full-width block U+FF01..U+FF5E and
// what it becomes. Quotation marks of a nested quote (‘ ’ 『 』 〈 〉) become
// the single quotation mark, book-title marks the double one.
constexpr std::array<Mark, 22> kMarks = {{
    {u'。', u".", Kind::kClose}, {u'、', u",", Kind::kClose},  {u'｡', u".", Kind::kClose},
    {u'､', u",", Kind::kClose},  {u'“', u"\"", Kind::kOpen},  {u'”', u"\"", Kind::kClose},
    {u'‘', u"'", Kind::kOpen},   {u'’', u"'", Kind::kClose},  {u'「', u"\"", Kind::kOpen},
    {u'」', u"\"", Kind::kClose}, {u'『', u"'", Kind::kOpen},  {u'』', u"'", Kind::kClose},
    {u'《', u"\"", Kind::kOpen},  {u'》', u"\"", Kind::kClose}, {u'〈', u"'", Kind::kOpen},
    {u'〉', u"'", Kind::kClose},  {u'【', u"[", Kind::kOpen},   {u'】', u"]", Kind::kClose},
    {u'〔', u"[", Kind::kOpen},   {u'〕', u"]", Kind::kClose},  {u'〖', u"[", Kind::kOpen},
    {u'〗', u"]", Kind::kClose},
}};

// Lower-case letters of Pinyin and their capitals, tone marks kept.
constexpr std::u16string_view kLower = u"āáǎàēéěèīíǐìōóǒòūúǔùüǖǘǚǜêếềḿńňǹ";
constexpr std::u16string_view kUpper = u"ĀÁǍÀĒÉĚÈĪÍǏÌŌÓǑÒŪÚǓÙÜǕǗǙǛÊẾỀḾŃŇǸ";
static_assert(kLower.size() == kUpper.size());

char16_t Capital(char16_t unit) {
  if (unit >= u'a' && unit <= u'z') return static_cast<char16_t>(unit - u'a' + u'A');
  const std::size_t at = kLower.find(unit);
  return at == std::u16string_view::npos ? unit : kUpper[at];
}

bool IsAsciiLetter(char16_t unit) {
  return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z');
}

bool IsLetter(char16_t unit) {
  return IsAsciiLetter(unit) || kLower.find(unit) != std::u16string_view::npos ||
         kUpper.find(unit) != std::u16string_view::npos;
}

bool IsDigit(char16_t unit) {
  return (unit >= u'0' && unit <= u'9') || (unit >= u'０' && unit <= u'９');
}

bool IsAsciiPunctuation(char16_t unit) {
  return unit > u' ' && unit < 0x7F && !IsAsciiLetter(unit) && !(unit >= u'0' && unit <= u'9');
}

bool IsSentenceEnd(std::u16string_view ascii) {
  return ascii == u"." || ascii == u"!" || ascii == u"?";
}

// How an ASCII mark is spaced: . , ! ? : ; and closing brackets close,
// opening brackets open, anything else is plain text.
Kind AsciiKind(char16_t ascii) {
  if (std::u16string_view(u".,!?:;)]}").find(ascii) != std::u16string_view::npos) {
    return Kind::kClose;
  }
  if (ascii == u'(' || ascii == u'[' || ascii == u'{') return Kind::kOpen;
  return Kind::kPlain;
}

// One piece of the input as the filter sees it.
struct Token {
  std::u16string ascii;  // what is written (the unit itself for plain text)
  Kind kind = Kind::kPlain;
  bool converted = false;  // a full-width mark, spaced by its kind
  std::size_t length = 1;  // input units taken
};

Token Classify(std::u16string_view text, std::size_t at) {
  const char16_t unit = text[at];
  Token token;
  token.ascii.assign(1, unit);
  if (unit == u'\r' || unit == u'\n') {
    token.kind = Kind::kBreak;
  } else if (unit == u' ' || unit == u'\u3000') {
    token.kind = Kind::kSpace;
  } else if (unit == u'…' || unit == u'—' || unit == u'―') {
    // A run of ellipses or dashes is one mark.
    std::size_t end = at + 1;
    while (end < text.size() && text[end] == unit) ++end;
    token.length = end - at;
    token.ascii = unit == u'…' ? u"..." : u"--";
    token.kind = unit == u'…' ? Kind::kClose : Kind::kDash;
    token.converted = true;
  } else if (unit >= u'！' && unit <= u'～') {
    token.ascii.assign(1, static_cast<char16_t>(unit - 0xFEE0));
    token.kind = AsciiKind(token.ascii[0]);
    token.converted = token.kind != Kind::kPlain;
  } else if (const auto mark = std::find_if(kMarks.begin(), kMarks.end(),
                                            [unit](const Mark& m) { return m.unit == unit; });
             mark != kMarks.end()) {
    token.ascii = mark->ascii;
    token.kind = mark->kind;
    token.converted = true;
    // ’ inside a word is an apostrophe: written as ', spaced as a letter.
    if (unit == u'’' && at > 0 && at + 1 < text.size() && IsLetter(text[at - 1]) &&
        IsLetter(text[at + 1])) {
      token.kind = Kind::kPlain;
      token.converted = false;
    }
  } else {
    token.kind = AsciiKind(unit);
  }
  return token;
}

class Writer {
 public:
  explicit Writer(std::size_t size) { out_.reserve(size); }

  void Add(const Token& token, char16_t next) {
    switch (token.kind) {
      case Kind::kBreak:
        out_ += token.ascii;
        line_has_text_ = false;
        space_wanted_ = false;
        after_open_ = false;
        capital_wanted_ = true;
        return;
      case Kind::kSpace:
        space_wanted_ = true;
        return;
      case Kind::kClose: {
        // Its ASCII form keeps a space that the text has after it; the
        // converted one has one, except right between two digits.
        const bool between_digits = !space_wanted_ && IsDigit(last_) && IsDigit(next) &&
                                    (token.ascii == u"." || token.ascii == u"," ||
                                     token.ascii == u":");
        Write(token.ascii);
        space_wanted_ = token.converted && !between_digits;
        // An ASCII sentence mark ends a sentence only before a space or the
        // end of the line, so that e.g. and 3.5 stay as they are.
        if (IsSentenceEnd(token.ascii) &&
            (token.converted || next == u' ' || next == u'\r' || next == u'\n' || next == 0)) {
          capital_wanted_ = true;
        } else if (std::u16string_view(u"\"')]}").find(token.ascii[0]) ==
                   std::u16string_view::npos) {
          capital_wanted_ = false;  // a comma, colon, ... before any letter
        }
        after_open_ = false;
        last_ = token.ascii.back();
        return;
      }
      case Kind::kOpen:
        if (token.converted || space_wanted_) SpaceIfDue();
        Write(token.ascii);
        space_wanted_ = false;
        after_open_ = true;
        last_ = token.ascii.back();
        return;
      case Kind::kDash:
        SpaceIfDue();
        Write(token.ascii);
        space_wanted_ = true;
        after_open_ = false;
        last_ = token.ascii.back();
        return;
      case Kind::kPlain:
        AddPlain(token.ascii[0]);  // always a single unit
        return;
    }
  }

  // A unit written as it is (or as its capital), spaced as the text has it.
  void AddPlain(char16_t unit) {
    if (space_wanted_) SpaceIfDue();
    if (capital_wanted_ && !IsAsciiPunctuation(unit)) {
      unit = Capital(unit);
      capital_wanted_ = false;
    }
    out_ += unit;
    line_has_text_ = true;
    space_wanted_ = false;
    after_open_ = false;
    last_ = unit;
  }

  std::u16string Take() { return std::move(out_); }

 private:
  void SpaceIfDue() {
    if (line_has_text_ && !after_open_) out_ += u' ';
  }
  void Write(std::u16string_view units) {
    out_ += units;
    line_has_text_ = true;
  }

  std::u16string out_;
  bool line_has_text_ = false;
  bool space_wanted_ = false;
  bool after_open_ = false;
  bool capital_wanted_ = true;
  char16_t last_ = 0;
};

// Units that are certainly plain text: letters and digits, Latin letters
// with marks and the tone marks of Zhuyin, Zhuyin and Chinese characters.
// They skip the classification, which most units of a text would pass
// through for nothing.
bool IsSurelyPlain(char16_t unit) {
  return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') ||
         (unit >= u'0' && unit <= u'9') || (unit >= 0x00C0 && unit < 0x2000) ||
         (unit >= 0x3040 && unit < 0xFF00);
}

}  // namespace

std::u16string Prose(std::u16string_view readings) {
  Writer writer(readings.size());
  std::size_t at = 0;
  while (at < readings.size()) {
    if (IsSurelyPlain(readings[at])) {
      writer.AddPlain(readings[at++]);
      continue;
    }
    const Token token = Classify(readings, at);
    at += token.length;
    writer.Add(token, at < readings.size() ? readings[at] : u'\0');
  }
  return writer.Take();
}

}  // namespace tolvi::cli
