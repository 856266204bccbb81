#include <tolvi/pinyin.h>

#include "convert/annotate.h"
#include "convert/inline.h"
#include "convert/readings.h"
#include "dictionary/char_table.h"
#include "dictionary/outputs.h"
#include "dictionary/reader.h"
#include "dictionary/style.h"

namespace tolvi {

Pinyin::Pinyin(const std::filesystem::path& folder) : table_(std::make_shared<CharTable>()) {
  LoadDictionaries(folder, *table_);
  Prepare(0, 0);
}

Pinyin::Pinyin(const DictionaryFiles& files) : table_(std::make_shared<CharTable>()) {
  LoadDictionaries(files.folder, files.bytes, *table_);
  Prepare(0, 0);
}

Pinyin::Pinyin(std::shared_ptr<CharTable> table, std::uint8_t Flag0, std::uint8_t flag1)
    : table_(std::move(table)), table_shared_(true) {
  CurFlag1 = flag1;
  CurFlag0 = Flag0;
  prepared_ = true;
}

void Pinyin::Prepare(std::uint8_t Flag0, std::uint8_t flag1) {
  // The pair is stored before preparing, so even a pair that names no
  // layout is remembered. `prepared_` stays false until the preparation
  // has finished: one cut short by an exception is redone on the next call.
  CurFlag1 = flag1;
  CurFlag0 = Flag0;
  prepared_ = false;
  if (table_shared_) {
    table_ = std::make_shared<CharTable>(*table_);
    table_shared_ = false;
  }
  annotated_units_ = 0;
  PrepareStyle(*table_, Flag0, flag1);
  ++preparations_;
  prepared_ = true;
}

Pinyin::~Pinyin() = default;
Pinyin::Pinyin(Pinyin&&) noexcept = default;
Pinyin& Pinyin::operator=(Pinyin&&) noexcept = default;

std::optional<std::u16string> Pinyin::ChangeText(std::u16string& Text, const std::uint8_t& Flag0,
                                                 const std::uint8_t& flag1) {
  // Read each selector once: they are the caller's variables.
  const std::uint8_t flag0_value = Flag0;
  const std::uint8_t flag1_value = flag1;
  if (!prepared_ || flag0_value != CurFlag0 || flag1_value != CurFlag1) {
    Prepare(flag0_value, flag1_value);
  }
  const CharTable& table = *table_;
  if (!IsValidPair(CurFlag0, CurFlag1)) return std::nullopt;
  switch (CurFlag1) {
    case 0:
      // An instance of its own composes the layout's outputs once it has
      // converted enough text for them to pay; a shared table is never
      // written, and its readers take the plain path.
      if (!table_shared_ && !table_->Outputs.Ready(CurFlag0, 0)) {
        annotated_units_ += Text.size();
        if (annotated_units_ >= kComposeAnnotatedAfterUnits) {
          ComposeAnnotatedOutputs(*table_, CurFlag0);
        }
      }
      return CurFlag0 == 0 ? AnnotateByWord(table, Text, char_num_)
                           : AnnotateBySyllable(table, Text, char_num_);
    case 1:
      return CurFlag0 == 0 ? InlineByWord(table, Text) : InlineBySyllable(table, Text);
    default:
      return CurFlag0 == 0 ? ReadingsByWord(table, Text) : ReadingsBySyllable(table, Text);
  }
}

std::int16_t Pinyin::CharNum() const { return char_num_; }

void Pinyin::CharNum(const std::int16_t& Count) {
  if (Count > 10) char_num_ = Count;
}

}  // namespace tolvi
