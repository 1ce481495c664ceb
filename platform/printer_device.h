// The printer device: where the bytes for the printer go.  TFPRINTER names a
// path that output is appended to (a device such as /dev/usb/lp0, or a file),
// or, when it begins with "|", a command whose standard input takes the
// output.  The device is opened at the first byte and kept open; every write
// is flushed.  Like the parallel-port device, it ends text lines that are
// longer than the width it was given.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tf::platform {

// Any failure of the device: it cannot be opened, a write fails or is short,
// the command has ended.
class PrinterFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where the bytes end up.  write returns false on any failure.
class PrinterSink {
 public:
  virtual ~PrinterSink() = default;
  virtual bool write(std::string_view bytes) = 0;
};

// The sink that TFPRINTER names: "|command" or a path; nothing (and the
// reason in error) when it cannot be opened.
std::unique_ptr<PrinterSink> openPrinterSink(const std::string& target, std::string& error);

// The bytes of a run, kept in memory: the tests' printer.
class MemoryPrinterSink : public PrinterSink {
 public:
  bool write(std::string_view bytes) override {
    if (failing) return false;
    data.append(bytes);
    return true;
  }
  std::string data;
  bool failing = false;
};

class PrinterDevice {
 public:
  using Opener = std::function<std::unique_ptr<PrinterSink>(std::string& error)>;

  // The opener runs at the first byte, and again after a failure.
  explicit PrinterDevice(Opener opener);
  // The device of TFPRINTER; an empty target means tersefile.prn in
  // defaultDirectory.
  static PrinterDevice forTarget(const std::string& target, const std::string& defaultDirectory);

  // Sends text, followed by CR LF when lineBreak is set.  A text line longer
  // than the width goes out in pieces of width bytes, each ended by CR LF; a
  // line of exactly the width is not cut.  Text without a line break goes out
  // unchanged and never counts towards the width.  Throws PrinterFailure.
  void printerWrite(std::string_view text, bool lineBreak);
  void setPrinterWidth(int width) { width_ = width; }
  int printerWidth() const { return width_; }
  // Closes the device; the next byte opens it again.
  void close() { sink_.reset(); }

 private:
  void send(std::string_view bytes);
  Opener opener_;
  std::unique_ptr<PrinterSink> sink_;
  int width_ = 0;  // 0: lines are never cut
};

}  // namespace tf::platform
