// The crunched file on its way to the printer: read in large blocks, its
// lines handed to the printer, most of them gathered straight from the read
// buffer into few writes, and the stride at which a print job reads the
// clock between lines.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/line_reader.h"
#include "platform/cp437.h"
#include "platform/printer_device.h"
#include "print/printer_text.h"

namespace tf {

// The first byte of 128 or more from begin on, or end: 32 bytes at a time,
// since most crunched files are ASCII all through.
inline const char* firstHighByte(const char* begin, const char* end) {
  constexpr uint64_t kHigh = 0x8080808080808080ULL;
  for (; end - begin >= 32; begin += 32) {
    uint64_t w[4];
    std::memcpy(w, begin, 32);
    if (((w[0] | w[1] | w[2] | w[3]) & kHigh) != 0) break;
  }
  for (; begin < end; ++begin)
    if (static_cast<unsigned char>(*begin) >= 0x80) break;
  return begin;
}

// The characters of a crunched file that the laser printer's extra fonts
// must hold: every distinct one of its lines in UTF-8 that prints from a
// font (printsFromFont), in increasing order.  A line that is not valid
// UTF-8 adds none: its bytes are code page 437 characters.  Lines of ASCII
// alone are passed over in blocks.  stop is asked now and then; false when
// it said to stop, or the file could not be read.  lines, when given, gets
// the file's lines, counted as countCrunchedLines counts them.
bool charactersForFonts(const std::string& crunchedFile, std::vector<char32_t>& characters,
                        const std::function<bool()>& stop, int64_t* lines = nullptr);

// The lines of a crunched file, as the print job sends them (a line longer
// than any crunched line could be counts once, though the job sends it in
// pieces), in one pass that looks at little but the line ends; stop is asked
// now and then.  Nothing when it said to stop or the file cannot be read.
std::optional<int64_t> countCrunchedLines(const std::string& crunchedFile, const std::function<bool()>& stop);

// The crunched file, line by line, in large blocks; a line ends in LF or CR
// LF, and a last line without one is still a line.  A line longer than any
// crunched line could be (a file that is not one) is printed in pieces, so
// memory stays bounded.
class CrunchedFile {
 public:
  // False when the file cannot be opened (or is a directory).
  bool open(const std::string& path);
  void close() { reader_.reset(); }
  // True at the end of the file, and after a read error (see failed).
  bool atEnd() {
    if (failed_) return true;
    try {
      return reader_->atEnd();
    } catch (const FileError&) {
      failed_ = true;
      return true;
    }
  }
  bool failed() const { return failed_; }
  // The bytes read and not yet handed out, and the handing out of a line
  // found in them (see LineReader::buffered).
  std::string_view buffered() const { return failed_ ? std::string_view() : reader_->buffered(); }
  void skipTo(const char* next) { reader_->skipTo(next); }
  // The next line without its line end, valid until the next read; false on
  // a read error.
  bool readLine(std::string_view& line) {
    try {
      line = reader_->nextLine();
      return true;
    } catch (const FileError&) {
      failed_ = true;
      return false;
    }
  }

 private:
  std::optional<LineReader> reader_;
  bool failed_ = false;
};

// Sends the crunched file's lines to the printer one at a time, as
// printerWrite with a line break would.  A line that ends in CR LF and fits
// the printer is sent as the file has it, which is what printerWrite makes
// of it: such lines are taken straight from the read buffer and gathered
// into one write, made before anything that could tell the difference (the
// printer sending its batch, a clock read, the next read of the file).  A
// line the printer would cut, or the reader hand out in pieces, is not
// gathered.
//
// With a text, a line with bytes of 128 or more (a character beyond ASCII)
// is not gathered either: the text makes the printer's bytes of it.
class LineGatherer {
 public:
  // The printer's width is taken now: the set-up strings have set it.
  LineGatherer(CrunchedFile& file, platform::PrinterDevice& printer, PrinterText* text = nullptr)
      : file_(file),
        printer_(printer),
        text_(text),
        longest_(printer.printerWidth() > 0 ? static_cast<size_t>(printer.printerWidth())
                                            : LineReader::kTextFileLimit) {}
  LineGatherer(const LineGatherer&) = delete;
  LineGatherer& operator=(const LineGatherer&) = delete;

  enum class Sent {
    gathered,  // the line is gathered, or written with those before it
    written,   // what was gathered, then the line, read and written the usual way
    nothing,   // the end of the file, or a read error (CrunchedFile::failed)
  };
  // Sends the next line of the file.
  Sent sendNext() {
    if (gather()) return Sent::gathered;
    writeGathered();
    if (file_.atEnd()) return Sent::nothing;
    std::string_view line;
    if (!file_.readLine(line)) return Sent::nothing;
    if (text_ && !platform::isAscii(line)) {
      converted_.clear();
      if (text_->encodeLine(line, converted_)) {
        printer_.printerWrite(converted_, false);
        return Sent::written;
      }
    }
    printer_.printerWrite(line, true);
    return Sent::written;
  }

  // Writes what is gathered to the printer; the caller does so before the
  // clock is read or the printer is told to send.
  void writeGathered() {
    if (gatheredBytes_ == 0) return;
    const std::string_view lines(gathered_, gatheredBytes_);
    gatheredBytes_ = 0;
    printer_.printerWrite(lines, false);
  }

 private:
  // The next line when it can be gathered; false, with nothing done, when it
  // must be read and written the usual way.
  bool gather() {
    const std::string_view buffered = file_.buffered();
    if (buffered.empty()) return false;
    const void* found = std::memchr(buffered.data(), '\n', std::min(buffered.size(), longest_ + 2));
    if (found == nullptr) return false;
    const char* lf = static_cast<const char*>(found);
    if (lf == buffered.data() || lf[-1] != '\r') return false;
    if (text_ && !asciiUpTo(buffered, lf)) return false;
    if (gatheredBytes_ == 0) gathered_ = buffered.data();
    gatheredBytes_ += static_cast<size_t>(lf + 1 - buffered.data());
    file_.skipTo(lf + 1);
    if (printer_.sendsAfter(gatheredBytes_)) writeGathered();
    return true;
  }

  // Whether the bytes of buffered before end are all below 128.  The read
  // buffer is scanned once, up to its first byte of 128 or more, which is
  // remembered until the lines before it are sent or the reader reads anew.
  bool asciiUpTo(std::string_view buffered, const char* end) {
    const char* begin = buffered.data();
    const char* last = begin + buffered.size();
    if (begin < scannedFrom_ || begin > highByte_ || last != scannedTo_) {
      scannedFrom_ = begin;
      scannedTo_ = last;
      highByte_ = firstHighByte(begin, last);
    }
    return end <= highByte_;
  }

  CrunchedFile& file_;
  platform::PrinterDevice& printer_;
  PrinterText* text_;
  std::string converted_;
  const char* scannedFrom_ = nullptr;
  const char* scannedTo_ = nullptr;
  const char* highByte_ = nullptr;
  const size_t longest_;
  const char* gathered_ = nullptr;
  size_t gatheredBytes_ = 0;
};

// When a print job hands what it has gathered to the printer and looks for
// F10: every interval, the first time at once.  While lines go out fast, the
// clock is read only every few lines, up to kMostLinesPerRead: each read
// that finds the time not yet come doubles the stride, and a check that is
// due sets it back to one, so a printer that takes its time is looked at
// after every line.
class CheckStride {
 public:
  static constexpr int kMostLinesPerRead = 64;

  CheckStride(double now, double interval) : nextCheck_(now), interval_(interval) {}

  // Whether the next due() reads the clock.
  bool readsClockNext() const { return untilClockRead_ == 1; }
  // Counts a line sent; when the count runs out, reads the clock (now()) and
  // says whether a check is due.
  template <class Now>
  bool due(Now&& now) {
    if (--untilClockRead_ > 0) return false;
    const double time = now();
    if (time < nextCheck_) {
      stride_ = std::min(2 * stride_, kMostLinesPerRead);
      untilClockRead_ = stride_;
      return false;
    }
    stride_ = 1;
    untilClockRead_ = 1;
    nextCheck_ = time + interval_;
    return true;
  }

 private:
  double nextCheck_;
  double interval_;
  int stride_ = 1;
  int untilClockRead_ = 1;
};

}  // namespace tf
