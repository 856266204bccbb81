// Cutting an input stream into batches of whole lines, and converting one
// batch so that the joined outputs equal the conversion of the whole text.
//
// Why batches give the same result as the whole text: the engine's line
// break is CR LF. No dictionary word spans a line break, so word matching
// restarts at every line; both capital passes decide afresh at every CR
// (the annotated one from the four units after CR LF, the readings one from
// the unit after it), which for the first line of a batch are the first
// units of that batch's own result, exactly what a fresh text looks at; and
// the annotated layout wraps each line pair by itself. A batch therefore
// always ends right after a line break and is never the empty tail of the
// input. Inline and readings output carry the CR LF of the text through, so
// their batch outputs simply concatenate. The annotated layout joins its
// line pairs with CR LF and puts none after the last; a batch that ends in
// CR LF ends with an empty line whose empty pair adds one CR LF too many, so
// every batch but the last drops its final CR LF (ConvertBatch does this).
//
// Line breaks of UTF-8 input: the first LF decides. When a CR stands right
// before it the input is taken as CR LF text and passed to the engine as it
// is (a lone LF or CR later on is an ordinary character); otherwise it is LF
// text: every LF becomes CR LF for the engine, every CR LF of the result
// becomes LF again, and a CR in the input (even one before an LF) is an
// ordinary character that the engine sees followed by CR LF. Input without
// any LF is taken as LF text, so a one-line annotated result is two lines
// joined with LF. Raw (UTF-16LE) input is passed through unchanged; its line
// break is CR LF.

#ifndef TOLVI_TOOLS_CLI_BATCHES_H_
#define TOLVI_TOOLS_CLI_BATCHES_H_

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <tolvi/pinyin.h>

#include "tools/cli/ruby.h"
#include "tools/cli/line_cuts.h"
#include "tools/cli/utf8.h"
#include "tools/cli/utf8_layout.h"
#include "tools/toolbox/io.h"

namespace tolvi::cli {

using toolbox::ByteSource;
using toolbox::FileSource;
using toolbox::IoError;

// Input that cannot be decoded; what() names the place and the fault.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Encoding { kUtf8, kUtf16Le };

enum class LineBreaks { kUndecided, kLf, kCrLf };

struct ReaderOptions {
  Encoding encoding = Encoding::kUtf8;
  // Substitute U+FFFD for undecodable input instead of failing.
  bool replace = false;
  // A batch is cut at the last line break once this many units are waiting;
  // a longer line makes a longer batch.
  std::size_t batch_units = std::size_t{1} << 20;
  // Bytes read from the input per call of ByteSource::Read.
  std::size_t chunk_bytes = std::size_t{1} << 20;
  // Name of the input in messages ("-" for standard input).
  std::string name = "-";
  // Set: a line longer than a batch is cut where these allow (line_cuts.h),
  // so that memory stays bounded. Unset: lines are never cut.
  const LineCuts* cuts = nullptr;
  // A line that has to be held whole for more than this many code units
  // (no line break and no place to cut it) stops the input with InputError.
  std::size_t max_line_units = kDefaultMaxLineUnits;
  // What holds lines whole when `cuts` is unset, for that message
  // (WholeLineLayout).
  std::string whole_line_layout = "this layout";
};

struct Batch {
  // Engine text: line breaks are CR LF.
  std::u16string text;
  // True for the batch that ends the input.
  bool last = false;
  // How the output's line breaks are written.
  LineBreaks line_breaks = LineBreaks::kLf;
  // The batch begins (ends) inside a line that was cut (line_cuts.h).
  bool starts_mid_line = false;
  bool ends_mid_line = false;
  // For a batch that starts inside a line, in the readings layout: whether
  // a sentence capital is pending where it starts. Set by whoever converts
  // the batches in order, from the batch before.
  bool capital_pending = false;
};

// A UTF-8 byte-order mark at the start of UTF-8 input is dropped: it marks
// the encoding and is no character of the text.
class BatchReader {
 public:
  BatchReader(ByteSource& source, ReaderOptions options);

  // Fills `batch` with the next batch and returns true, or returns false
  // after the last one. The input's first batch may be empty only when the
  // whole input is. When the input turns out undecodable, the complete lines
  // before the fault come as one more batch (not marked last), and the call
  // after that throws InputError. Throws IoError when reading fails.
  bool Next(Batch& batch);

  // How the output's line breaks are written: CR LF, or LF (also for input
  // with no line break at all).
  LineBreaks line_breaks() const {
    return line_breaks_ == LineBreaks::kCrLf ? LineBreaks::kCrLf : LineBreaks::kLf;
  }
  // Bytes taken from the source so far.
  std::uint64_t bytes_read() const { return bytes_read_; }
  // Replacements made in replace mode, and the offset of the first.
  std::uint64_t replacements() const;
  std::uint64_t first_replacement_offset() const;

 private:
  // Reads and decodes one chunk into pending_; false at the end of input.
  bool Fill();
  // Position just past the last line break in pending_ that has at least
  // one unit after it, or 0 when there is none.
  std::size_t FindCut();
  void DecideLineBreaks(std::size_t from);
  void Take(std::size_t cut, bool last, Batch& batch, bool mid_line = false);
  // Cuts pending_ inside its line when allowed, or stops when the line has
  // grown too long; false when it is to be read on.
  bool CutInsideLine(Batch& batch);

  ByteSource& source_;
  ReaderOptions options_;
  Utf8Decoder decoder_;
  std::vector<char> chunk_;
  std::u16string pending_;
  // pending_ holds no line break ending before this position.
  std::size_t searched_ = 0;
  LineBreaks line_breaks_ = LineBreaks::kUndecided;
  std::uint64_t bytes_read_ = 0;
  std::uint64_t line_feeds_ = 0;  // LF units handed out in batches
  bool odd_byte_held_ = false;
  char odd_byte_ = 0;
  bool at_end_ = false;
  bool done_ = false;
  bool batch_given_ = false;
  bool start_seen_ = false;
  bool mid_line_ = false;         // the last batch ended inside a line
  std::size_t cut_searched_ = 0;  // pending_ has no place to cut up to here  // the first unit was looked at for a byte-order mark
  std::string fault_;  // set once the input proved undecodable
  std::uint64_t replaced_units_ = 0;  // raw mode replacements
};

struct ConvertSettings {
  std::uint8_t Flag0 = 0;   // 0 words, 1 syllables
  std::uint8_t flag1 = 2;   // 0 annotated, 1 inline, 2 readings
  Encoding encoding = Encoding::kUtf8;
  // Set: the batch is written as HTML ruby by this writer instead of by the
  // engine (it only reads its table, so all workers share it).
  const RubyWriter* ruby = nullptr;
  // The readings rewritten as prose (prose.h); readings layout only.
  bool prose = false;
  // Set: batches of its pair's layout, in UTF-8 output, are written by it
  // straight as UTF-8 (utf8_layout.h; it only reads the shared table, so
  // all workers share it); otherwise the engine's result is encoded.
  const Utf8Layout* utf8 = nullptr;
};

// Whether `settings` can take a Utf8Layout: UTF-8 output of the readings or
// inline layout as the engine writes it (no ruby, no prose).
bool MayWriteUtf8Directly(const ConvertSettings& settings);

// Whether lines may be cut inside for this layout (line_cuts.h).
bool LinesMayBeCut(const ConvertSettings& settings);

// What converts a line only whole in these settings, as the user chose it
// ("the ruby layout", "--prose", ...), for messages.
std::string WholeLineLayout(const ConvertSettings& settings);

// Whether the batch must be converted after the batch before it has been:
// it starts inside a line in the readings layout, so it needs that batch's
// capital state.
bool NeedsTheBatchBefore(const Batch& batch, const ConvertSettings& settings);

// Converts `batch` with `pinyin` (already given its CharNum) and returns the
// bytes to write: UTF-8 with the input's line breaks, or UTF-16LE for raw
// input. Adds to `*unpaired` the unpaired surrogates written as U+FFFD. For
// a batch that ends inside a line in the readings layout, `*capital_after`
// is set to whether a sentence capital is pending after it.
std::string ConvertBatch(Pinyin& pinyin, Batch& batch, const ConvertSettings& settings,
                         std::size_t* unpaired, bool* capital_after = nullptr);

}  // namespace tolvi::cli

#endif  // TOLVI_TOOLS_CLI_BATCHES_H_
