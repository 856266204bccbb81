#include "tools/cli/batches.h"

#include <algorithm>
#include <utility>

#include "tools/cli/prose.h"

namespace tolvi::cli {

BatchReader::BatchReader(ByteSource& source, ReaderOptions options)
    : source_(source),
      options_(std::move(options)),
      decoder_(options_.replace),
      chunk_(std::max<std::size_t>(options_.chunk_bytes, 2)) {
  options_.batch_units = std::max<std::size_t>(options_.batch_units, 1);
  if (options_.encoding == Encoding::kUtf16Le) line_breaks_ = LineBreaks::kCrLf;
}

std::uint64_t BatchReader::replacements() const {
  return decoder_.replacements() + replaced_units_;
}

std::uint64_t BatchReader::first_replacement_offset() const {
  return decoder_.replacements() > 0 ? decoder_.first_replacement_offset() : bytes_read_ - 1;
}

void BatchReader::DecideLineBreaks(std::size_t from) {
  if (line_breaks_ != LineBreaks::kUndecided) return;
  const std::size_t lf = pending_.find(u'\n', from);
  if (lf == std::u16string::npos) return;
  line_breaks_ = (lf > 0 && pending_[lf - 1] == u'\r') ? LineBreaks::kCrLf : LineBreaks::kLf;
}

namespace {

bool IsBreakEnd(const std::u16string& text, std::size_t i, LineBreaks line_breaks) {
  if (text[i] != u'\n') return false;
  return line_breaks == LineBreaks::kLf || (i > 0 && text[i - 1] == u'\r');
}

std::size_t CountLineFeeds(std::u16string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), u'\n'));
}

}  // namespace

std::size_t BatchReader::FindCut() {
  if (line_breaks_ == LineBreaks::kUndecided || pending_.size() < 2) return 0;
  // Only a break with at least one unit after it may end a batch, so that
  // the batch after it is never the empty tail of the input.
  for (std::size_t i = pending_.size() - 1; i-- > searched_;) {
    if (IsBreakEnd(pending_, i, line_breaks_)) return i + 1;
  }
  searched_ = pending_.size() - 1;
  return 0;
}

void BatchReader::Take(std::size_t cut, bool last, Batch& batch, bool mid_line) {
  const std::u16string_view taken(pending_.data(), cut);
  const std::size_t line_feeds = CountLineFeeds(taken);
  line_feeds_ += line_feeds;
  batch.text.clear();
  if (line_breaks_ == LineBreaks::kLf) {
    // Every LF becomes CR LF: the text between them is copied whole.
    batch.text.reserve(cut + line_feeds);
    std::size_t start = 0;
    for (std::size_t lf = taken.find(u'\n'); lf != std::u16string_view::npos;
         lf = taken.find(u'\n', start)) {
      batch.text.append(taken.substr(start, lf - start));
      batch.text.append(u"\r\n");
      start = lf + 1;
    }
    batch.text.append(taken.substr(start));
  } else {
    batch.text.assign(taken);
  }
  batch.last = last;
  batch.line_breaks = line_breaks_ == LineBreaks::kCrLf ? LineBreaks::kCrLf : LineBreaks::kLf;
  batch.starts_mid_line = mid_line_;
  batch.ends_mid_line = mid_line;
  batch.capital_pending = false;
  mid_line_ = mid_line;
  pending_.erase(0, cut);
  searched_ = pending_.empty() ? 0 : pending_.size() - 1;
  // A cut inside a line is the last place there was, so none follows it; a
  // cut at a line break leaves the next line unsearched.
  cut_searched_ = mid_line ? searched_ : 0;
  batch_given_ = true;
}

bool BatchReader::Fill() {
  const std::size_t count = source_.Read(chunk_.data(), chunk_.size());
  bytes_read_ += count;
  if (count == 0) at_end_ = true;
  const std::size_t old_size = pending_.size();
  if (options_.encoding == Encoding::kUtf8) {
    if (auto error = decoder_.Decode(std::string_view(chunk_.data(), count), at_end_, pending_)) {
      const std::uint64_t line = line_feeds_ + CountLineFeeds(pending_) + 1;
      fault_ = options_.name + ": invalid UTF-8 at byte offset " + std::to_string(error->offset) +
               " (line " + std::to_string(line) + "): " + error->reason;
    }
    if (!start_seen_ && !pending_.empty()) {
      start_seen_ = true;
      if (pending_.front() == u'\uFEFF') pending_.erase(0, 1);
    }
  } else {
    std::size_t i = 0;
    if (odd_byte_held_ && count > 0) {
      pending_.push_back(static_cast<char16_t>(static_cast<unsigned char>(odd_byte_) |
                                               (static_cast<unsigned char>(chunk_[0]) << 8)));
      odd_byte_held_ = false;
      i = 1;
    }
    for (; i + 1 < count; i += 2) {
      pending_.push_back(static_cast<char16_t>(static_cast<unsigned char>(chunk_[i]) |
                                               (static_cast<unsigned char>(chunk_[i + 1]) << 8)));
    }
    if (i < count) {
      odd_byte_held_ = true;
      odd_byte_ = chunk_[i];
    }
    if (at_end_ && odd_byte_held_) {
      odd_byte_held_ = false;
      if (options_.replace) {
        pending_.push_back(u'\uFFFD');
        ++replaced_units_;
      } else {
        fault_ = options_.name + ": odd number of bytes in UTF-16LE input: the byte at offset " +
                 std::to_string(bytes_read_ - 1) + " is half a code unit";
      }
    }
  }
  DecideLineBreaks(old_size > 0 ? old_size - 1 : 0);
  return count > 0;
}

bool BatchReader::CutInsideLine(Batch& batch) {
  // pending_ holds no line break with a unit after it: it is one line, or
  // the rest of one.
  if (options_.cuts != nullptr) {
    const std::size_t cut = options_.cuts->FindCut(pending_, cut_searched_);
    if (cut > 0) {
      Take(cut, false, batch, true);
      return true;
    }
    cut_searched_ = pending_.size() - 1;
  }
  if (pending_.size() > options_.max_line_units) {
    const std::uint64_t line = line_feeds_ + 1;
    throw InputError(options_.name + ": line " + std::to_string(line) + " is longer than " +
                     std::to_string(options_.max_line_units) + " code units" +
                     (options_.cuts != nullptr
                          ? " with no place to cut it where the result stays exact"
                          : " and " + options_.whole_line_layout + " converts a line only whole") +
                     "; --max-line raises the limit");
  }
  return false;
}

bool BatchReader::Next(Batch& batch) {
  while (true) {
    if (done_) {
      if (!fault_.empty()) throw InputError(fault_);
      return false;
    }
    if (!fault_.empty()) {
      // Hand out the complete lines before the fault, then report it.
      done_ = true;
      std::size_t cut = 0;
      for (std::size_t i = pending_.size(); i-- > 0;) {
        if (IsBreakEnd(pending_, i, line_breaks_)) {
          cut = i + 1;
          break;
        }
      }
      if (cut > 0) {
        Take(cut, false, batch);
        return true;
      }
      continue;
    }
    if (pending_.size() >= options_.batch_units) {
      if (const std::size_t cut = FindCut(); cut > 0) {
        Take(cut, false, batch);
        return true;
      }
      if (CutInsideLine(batch)) return true;
    }
    if (at_end_) {
      done_ = true;
      Take(pending_.size(), true, batch);
      return true;
    }
    Fill();
  }
}

bool LinesMayBeCut(const ConvertSettings& settings) {
  return settings.ruby == nullptr && !settings.prose && (settings.flag1 == 1 || settings.flag1 == 2);
}

std::string WholeLineLayout(const ConvertSettings& settings) {
  if (settings.ruby != nullptr) return "the ruby layout";
  if (settings.prose) return "--prose";
  if (settings.flag1 == 0) return "the annotated layout";
  return "this layout";
}

bool NeedsTheBatchBefore(const Batch& batch, const ConvertSettings& settings) {
  return batch.starts_mid_line && settings.flag1 == 2;
}

namespace {

// The readings layout of a piece of a cut line (line_cuts.h): a context unit
// before it for the capital state it starts in, a probe unit after it that
// shows the state it ends in; both are taken off the result again.
std::u16string ConvertPiece(Pinyin& pinyin, Batch& batch, const ConvertSettings& settings,
                            bool* capital_after) {
  if (batch.starts_mid_line) {
    batch.text.insert(batch.text.begin(),
                      batch.capital_pending ? kArmingContext : kClearingContext);
  }
  if (batch.ends_mid_line) batch.text.push_back(kProbe);
  std::optional<std::u16string> result = pinyin.ChangeText(batch.text, settings.Flag0, 2);
  std::u16string& out = *result;
  if (batch.ends_mid_line) {
    if (out.empty() || (out.back() != kProbe && out.back() != u'A')) {
      throw std::logic_error("ConvertBatch: the probe after a cut line is not in the result");
    }
    if (capital_after != nullptr) *capital_after = out.back() == u'A';
    out.pop_back();
  }
  if (batch.starts_mid_line) {
    if (out.empty() || (out.front() != kArmingContext && out.front() != kClearingContext)) {
      throw std::logic_error("ConvertBatch: the context before a cut line is not in the result");
    }
    out.erase(out.begin());
  }
  return std::move(out);
}

}  // namespace

bool MayWriteUtf8Directly(const ConvertSettings& settings) {
  return settings.encoding == Encoding::kUtf8 && settings.ruby == nullptr && !settings.prose &&
         (settings.flag1 == 1 || settings.flag1 == 2);
}

std::string ConvertBatch(Pinyin& pinyin, Batch& batch, const ConvertSettings& settings,
                         std::size_t* unpaired, bool* capital_after) {
  if (settings.utf8 != nullptr && MayWriteUtf8Directly(settings) &&
      settings.utf8->Flag0() == settings.Flag0 && settings.utf8->flag1() == settings.flag1 &&
      !(settings.flag1 == 2 && (batch.starts_mid_line || batch.ends_mid_line))) {
    // A piece of a cut line in the readings layout keeps the engine's path,
    // which carries the capital state across the cut.
    std::string bytes;
    const std::size_t count =
        settings.utf8->Write(batch.text, batch.line_breaks == LineBreaks::kLf, bytes);
    if (unpaired != nullptr) *unpaired += count;
    return bytes;
  }
  const bool piece = settings.flag1 == 2 && (batch.starts_mid_line || batch.ends_mid_line);
  std::optional<std::u16string> result =
      piece                     ? ConvertPiece(pinyin, batch, settings, capital_after)
      : settings.ruby != nullptr ? settings.ruby->Write(batch.text)
                                : pinyin.ChangeText(batch.text, settings.Flag0, settings.flag1);
  if (!result) throw std::logic_error("ConvertBatch: the selector pair names no layout");
  if (settings.prose) *result = Prose(*result);
  std::u16string& out = *result;
  if (settings.flag1 == 0 && !batch.last) {
    // The batch ends with CR LF, so its result ends with the empty pair of
    // the empty last line; the next batch's pairs take that place.
    if (out.size() < 2 || out[out.size() - 2] != u'\r' || out.back() != u'\n') {
      throw std::logic_error("ConvertBatch: annotated result of a batch lacks its final CR LF");
    }
    out.resize(out.size() - 2);
  }
  if (settings.encoding == Encoding::kUtf16Le) return EncodeUtf16Le(out);
  if (batch.line_breaks == LineBreaks::kLf) {
    // Every CR LF of the result is a line break: the text held no LF of its
    // own, so a CR of the text is never followed by one.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (out[i] == u'\r' && i + 1 < out.size() && out[i + 1] == u'\n') continue;
      out[kept++] = out[i];
    }
    out.resize(kept);
  }
  std::string bytes;
  bytes.reserve(out.size() * 3);
  const std::size_t count = EncodeUtf8(out, bytes);
  if (unpaired != nullptr) *unpaired += count;
  return bytes;
}

}  // namespace tolvi::cli
