/*
 * Gets one table ready for one selector pair, by loading it or taking it over, then hands it to
 * every Pinyin made here.
 */
#include "component/shared_table.h"

#include "dictionary/char_table.h"
#include "dictionary/reader.h"
#include "dictionary/style.h"

namespace tolvi {

SharedTable::SharedTable(const std::filesystem::path& folder, std::uint8_t Flag0,
                         std::uint8_t flag1)
    : table_(std::make_shared<CharTable>()), Flag0_(Flag0), flag1_(flag1) {
  LoadDictionaries(folder, *table_);
  PrepareStyle(*table_, Flag0, flag1);
}

SharedTable::SharedTable(const DictionaryFiles& files, std::uint8_t Flag0, std::uint8_t flag1)
    : table_(std::make_shared<CharTable>()), Flag0_(Flag0), flag1_(flag1) {
  LoadDictionaries(files.folder, files.bytes, *table_);
  PrepareStyle(*table_, Flag0, flag1);
}

SharedTable::SharedTable(std::unique_ptr<CharTable> loaded, std::uint8_t Flag0, std::uint8_t flag1)
    : table_(std::move(loaded)), Flag0_(Flag0), flag1_(flag1) {
  // The pointer must not be null, as the table is prepared in place.
  PrepareStyle(*table_, Flag0, flag1);
}

// Prepares nothing, so the table must already match the pair: new instances take it as prepared.
SharedTable::SharedTable(std::unique_ptr<CharTable> prepared, std::uint8_t Flag0,
                         std::uint8_t flag1, Prepared)
    : table_(std::move(prepared)), Flag0_(Flag0), flag1_(flag1) {}

// Each instance shares ownership of the table, so it may outlive this object.
std::unique_ptr<Pinyin> SharedTable::MakePinyin() const {
  return std::unique_ptr<Pinyin>(new Pinyin(table_, Flag0_, flag1_));
}

}  // namespace tolvi
