// The printer device: where the bytes for the printer go.  TFPRINTER names a
// path that output is appended to (a device such as /dev/usb/lp0, or a file),
// or, when it begins with "|", a command whose standard input takes the
// output.  The device is opened at the first byte.  Like the parallel-port
// device, it ends text lines that are longer than the width it was given.
//
// A printer that does not take the output (a command that never reads, a
// FIFO without a reader, a busy device) never blocks the program: the device
// waits in short steps and asks a PrinterWait between them, which serves the
// screen and decides when to give up.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tf::platform {

// Any failure of the device: it cannot be opened, a write fails or is short,
// the command has ended or failed, the printer takes nothing for too long.
class PrinterFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How the device waits for a printer that does not take bytes yet.
class PrinterWait {
 public:
  virtual ~PrinterWait() = default;
  // The device cannot go on (the printer cannot be opened yet, or takes no
  // more bytes, or a command has not ended yet).  Returns how many
  // milliseconds the device may block before it asks again.  Gives up by
  // throwing: PrinterFailure, or whatever the caller's own abort is, which
  // the device passes on unchanged.
  virtual int waiting() = 0;
  // The printer went on: the wait is over.
  virtual void waitOver() {}
};

// Waits on the real clock and gives up after seconds at a stretch.
class TimedPrinterWait : public PrinterWait {
 public:
  explicit TimedPrinterWait(double seconds) : limit_(seconds) {}
  int waiting() override;
  void waitOver() override { started_ = -1; }

 private:
  double limit_;
  double started_ = -1;
};

// How long a printer may take nothing before it counts as failed: by
// default kPrinterTimeout seconds, or the seconds TFPRINTERWAIT gives (1 to
// 3600; another value is not taken), for a printer that takes longer to wake
// up, or a run that should give up sooner.
inline constexpr double kPrinterTimeout = 30;
double printerTimeout();

// Where the bytes end up.
class PrinterSink {
 public:
  virtual ~PrinterSink() = default;
  // Writes all of bytes, waiting through wait where the printer is slow;
  // false on a failure, with the reason in error.
  virtual bool write(std::string_view bytes, PrinterWait& wait, std::string& error) = 0;
  // A sink that takes its writes in behind them (the virtual printer draws
  // in a thread of its own) tells a failure at a later write; at the end of
  // each print job it first takes in all that was written.  False, with
  // the reason, when that failed.
  virtual bool settle(PrinterWait& /*wait*/, std::string& /*error*/) { return true; }
  // A sink that lives for one print job (a command, which reads its input to
  // the end and then reports how it went) is finished at the job's end: its
  // input ends and its outcome is awaited through wait.  False, with the
  // reason, when the job failed.
  virtual bool endsWithJob() const { return false; }
  virtual bool finish(PrinterWait& /*wait*/, std::string& /*error*/) { return true; }
  // A sink of a print server (a CUPS queue), whose bytes become a job only
  // when a print job ends: what is written outside print jobs (the laser's
  // font at start-up, the set-up strings of a crunch, the reset at the end)
  // waits for the next print job and goes out as its first bytes, and is
  // dropped, never sent as a job of its own, when the device closes first.
  virtual bool spooled() const { return false; }
};

// The sink that TFPRINTER names: "|command" or a path; nothing (and the
// reason in error) when it cannot be opened.  A device or FIFO is written as
// it is (in a directory others may write, only one of the user's own); an
// ordinary file is opened as the program's own files are (openOwnFile), so
// a link or another user's file planted where others may write is refused,
// and nothing is written through it.  A symbolic link in a directory only
// the user may write is the user's choice and is followed, but never to make
// a file.
std::unique_ptr<PrinterSink> openPrinterSink(const std::string& target, PrinterWait& wait,
                                             std::string& error);

// The bytes of a run, kept in memory: the tests' printer.
class MemoryPrinterSink : public PrinterSink {
 public:
  bool write(std::string_view bytes, PrinterWait&, std::string& error) override {
    ++writes;
    if (failing) {
      error = "the printer is off";
      return false;
    }
    data.append(bytes);
    return true;
  }
  std::string data;
  bool failing = false;
  int writes = 0;
};

class PrinterDevice {
 public:
  using Opener = std::function<std::unique_ptr<PrinterSink>(PrinterWait& wait, std::string& error)>;

  // The opener runs at the first byte, and again after a failure.
  explicit PrinterDevice(Opener opener);
  // The device of TFPRINTER; an empty target means tersefile.prn in
  // defaultDirectory, which is never followed through a link there nor
  // taken when someone else owns it in a directory others may write.
  static PrinterDevice forTarget(const std::string& target, const std::string& defaultDirectory);
  // The opener of that device.
  static Opener openerFor(const std::string& target, const std::string& defaultDirectory);
  PrinterDevice(PrinterDevice&&) = default;
  PrinterDevice& operator=(PrinterDevice&&) = default;
  // Ends a command still running, without waiting long and without a word.
  ~PrinterDevice();

  // Sends text, followed by CR LF when lineBreak is set.  A text line longer
  // than the width goes out in pieces of width bytes, each ended by CR LF; a
  // line of exactly the width is not cut.  Text without a line break goes out
  // unchanged and never counts towards the width.  Outside a Batch every
  // write goes to the printer at once.  Throws PrinterFailure.
  void printerWrite(std::string_view text, bool lineBreak);
  void setPrinterWidth(int width) { width_ = width; }
  int printerWidth() const { return width_; }

  // Gathers writes and sends them in large pieces while it lives; it sends
  // what is left when it ends (a failure then is lost: call flush() to hear
  // of it).
  class Batch {
   public:
    explicit Batch(PrinterDevice& device);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    PrinterDevice& device_;
    bool outer_;
  };
  // Whether writing bytes more text now would send what is gathered: a
  // caller that gathers lines itself writes them where lines written one by
  // one would have been sent.
  bool sendsAfter(size_t bytes) const { return batching_ == 0 || pending_.size() + bytes >= kBatchSize; }
  // Sends what a Batch has gathered.  Throws PrinterFailure.
  void flush();
  // Drops what a Batch has gathered and not sent (after an abort).
  void discardPending() { pending_.clear(); }

  // The end of a print job: what is gathered is sent and taken in whole,
  // and a command that lives for one job is finished.  Throws
  // PrinterFailure when the printer failed meanwhile, or the command failed
  // (exit status, signal) or did not end.
  void endJob();
  // Closes the device; the next byte opens it again.  A command is ended as
  // at the end of a job, its outcome unreported; what a print server's sink
  // holds since the last job's end is dropped.
  void close();
  // Whether the device has been a print server's queue (PrinterSink::
  // spooled): known once it has been opened.
  bool spooled() const { return spooled_; }

  // The printer as the user is told where the paper comes out
  // ("office-laser (CUPS)", "tersefile.prn"), asked when it is shown; ""
  // when the device was given no name.
  void setName(std::function<std::string()> name) { name_ = std::move(name); }
  std::string name() const { return name_ ? name_() : std::string(); }

  // How the device waits for a slow printer from now on; nullptr: it gives
  // up after printerTimeout().  The wait must outlive its use here.
  void setWait(PrinterWait* wait) { wait_ = wait; }
  // From now on, once a wait has given up on the printer (it took nothing
  // for the wait's limit), every later send fails at once with the same
  // reason: for batch mode, where nobody can see to the printer and a run of
  // many documents must not wait that long for each.
  void giveUpForGood() { givesUpForGood_ = true; }
  PrinterWait* installedWait() const { return wait_; }
  PrinterWait& wait() { return wait_ ? *wait_ : defaultWait_; }

 private:
  void send(std::string_view bytes);
  // A step of the sink's (a write, its catching up at a job's end): one
  // that fails or gives up (throws) ends the sink.  Throws PrinterFailure,
  // or what the step threw.
  void sinkStep(const std::function<bool(std::string& error)>& step);
  void openIfNeeded();
  // A wait gave up on the printer (what it threw): remembered when the
  // device gives up for good.
  void givenUp(const PrinterFailure& failure);

  static constexpr size_t kBatchSize = 256 * 1024;

  Opener opener_;
  std::unique_ptr<PrinterSink> sink_;
  int width_ = 0;  // 0: lines are never cut
  std::string pending_;
  int batching_ = 0;
  PrinterWait* wait_ = nullptr;
  TimedPrinterWait defaultWait_{printerTimeout()};
  bool givesUpForGood_ = false;
  bool spooled_ = false;
  std::function<std::string()> name_;
  std::string givenUp_;  // why the printer was given up on for good
};

}  // namespace tf::platform
