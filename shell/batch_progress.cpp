/*
 * Keeps the counts of one document at a time and turns them into a line that overwrites itself,
 * then into a summary. startDocument resets the counts and has to come first; the calls for bytes
 * read and sheets printed then store a figure and ask for a redraw, which update lets through only
 * when enough time has passed. shown_ holds the length of what is on the terminal, so that a
 * shorter line or clear can blank it out fully.
 */
#include "shell/batch_progress.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "core/number_form.h"
#include "shell/batch_files.h"

namespace tf {
namespace {

// The least time between two drawings of the line, and before the first.
constexpr double kInterval = 0.1;

std::string oneDecimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::string byteAmount(double bytes) {
  if (bytes >= 1e9) return oneDecimal(bytes / 1e9) + " GB";
  if (bytes >= 1e6) return oneDecimal(bytes / 1e6) + " MB";
  if (bytes >= 1e3) return groupedNumber(static_cast<int64_t>(bytes / 1e3)) + " kB";
  return groupedNumber(static_cast<int64_t>(bytes)) + " B";
}

std::string counted(int64_t n, const char* one, const char* many) {
  return groupedNumber(n) + " " + (n == 1 ? one : many);
}

// The end of text that fits width bytes, cut where a character begins.
std::string fitted(const std::string& text, size_t width) {
  // Needs a width of at least 3 for the dots. With 46 bytes and a width of 26, cut starts at 23,
  // so 23 bytes follow the "..."; bytes that continue a UTF-8 character are skipped.
  if (text.size() <= width) return text;
  size_t cut = text.size() - width + 3;
  while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) ++cut;
  return "..." + text.substr(cut);
}

}  // namespace

// Quiet turns live off too. The floor of 20 also keeps a zero or negative width out of size_t.
BatchProgress::BatchProgress(platform::Clock& clock, bool live, bool quiet, Write write, int width)
    : clock_(clock),
      live_(live && !quiet),
      quiet_(quiet),
      write_(std::move(write)),
      width_(width > 20 ? static_cast<size_t>(width) : 20) {}

std::string BatchProgress::summary(const std::string& name, int64_t sheets, int64_t pagesSaved,
                                   const std::string& printer) {
  const std::string saved = pagesSaved > 0 ? counted(pagesSaved, "page", "pages") : "no pages";
  return name + ": " + counted(sheets, "sheet", "sheets") + " (saved " + saved + ") on " + printer;
}

void BatchProgress::startDocument(const std::string& name, std::optional<int64_t> size) {
  clear();
  name_ = name;
  size_ = size;
  start_ = clock_.now();
  lastDrawn_ = start_;
  bytes_ = 0;
  blocks_ = 0;
  sheet_ = 0;
}

void BatchProgress::documentRead(int64_t bytes) {
  bytes_ = bytes;
  update();
}

void BatchProgress::blockCrunched() { ++blocks_; }

void BatchProgress::sheetPrinting(int64_t sheet) {
  // Has to come before sheet_ is set, as 0 there marks the first sheet; this relies on sheets
  // being numbered from 1.
  if (sheet_ == 0) printStart_ = clock_.now();
  sheet_ = sheet;
  update();
}

std::string BatchProgress::progressText() const {
  const double now = clock_.now();
  // Two blocks fill a sheet and a half-filled one counts: 3 blocks give 2.
  const int64_t sheets = (blocks_ + 1) / 2;
  std::string fields;
  if (sheet_ == 0) {
    fields = size_ && *size_ > 0 ? std::to_string(std::min<int64_t>(100, bytes_ * 100 / *size_)) + "%"
                                 : byteAmount(static_cast<double>(bytes_));
    fields += ", " + counted(sheets, "sheet", "sheets");
    const double seconds = now - start_;
    if (seconds > 0) fields += ", " + byteAmount(static_cast<double>(bytes_) / seconds) + "/s";
  } else {
    fields = "printing sheet " + groupedNumber(sheet_);
    if (sheets >= sheet_) fields += " of " + groupedNumber(sheets);
    const double seconds = now - printStart_;
    // The sheet in hand is not finished yet, so at sheet 2 after one second the rate is 1.0.
    if (seconds > 0) fields += ", " + oneDecimal(static_cast<double>(sheet_ - 1) / seconds) + " sheets/s";
  }
  // The name gives way first.
  const size_t room = width_ > fields.size() + 2 ? width_ - fields.size() - 2 : 0;
  return (fitted(name_, std::max<size_t>(room, 8)) + ": " + fields).substr(0, width_);
}

void BatchProgress::update() {
  if (!live_) return;
  const double now = clock_.now();
  if (now - lastDrawn_ < kInterval) return;
  lastDrawn_ = now;
  std::string text = progressText();
  const size_t length = text.size();
  // Over what was there before, and back to the line's start.
  if (text.size() < shown_) text.append(shown_ - text.size(), ' ');
  write_("\r" + text + "\r");
  shown_ = length;
  setProgressLineShown(true);
}

void BatchProgress::clear() {
  if (shown_ == 0) return;
  write_("\r" + std::string(shown_, ' ') + "\r");
  shown_ = 0;
  setProgressLineShown(false);
}

// With no line up, clear writes nothing, so without a terminal the summary comes out free of
// carriage returns.
void BatchProgress::printed(int64_t sheets, int64_t pagesSaved, const std::string& printer) {
  clear();
  if (quiet_) return;
  write_(summary(name_, sheets, pagesSaved, printer) + "\n");
}

}  // namespace tf
