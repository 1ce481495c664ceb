#include "viewer/sheet_index.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

#include "platform/output_files.h"

namespace tf {
namespace {

// The counting printer is looked at between pieces of this size: a sheet is
// then drawn from at most a piece before its first ink.  Small enough that
// the bytes read in vain are few, large enough that looking costs nothing.
constexpr size_t kPiece = 4096;
// The stream is read in blocks of this size.
constexpr size_t kBlock = 64 * 1024;
// What awaitSheets lets the counting read at most before it returns: a
// fraction of a second of counting.
constexpr uint64_t kAwaitBytes = 8 << 20;
// A checkpoint every so many sheets at first: a sheet is drawn after
// counting at most that many sheets' bytes from the one before it, which
// takes a few milliseconds.  Past the most checkpoints kept, every other one
// goes and they are twice as far apart: a stream of the most sheets the
// virtual printer prints keeps a few megabytes of them, and a sheet still
// shows in a few hundredths of a second.
constexpr int64_t kSheetsPerCheckpoint = 16;
constexpr size_t kMostCheckpoints = 1024;

// Where the counting printer's pages go: nowhere.
struct NoCanvas : PageCanvas {
  void drawText(const TextRun&) override {}
  void endPage() override {}
};

// The one sheet wanted, onto the raster: the pages before it are passed
// over.
class OneSheet : public PageCanvas {
 public:
  OneSheet(CairoPageOutput& raster, int64_t before) : raster_(raster), before_(before) {}
  void drawText(const TextRun& run) override {
    if (ended_ == before_) raster_.drawText(run);
  }
  void endPage() override {
    if (ended_ == before_) raster_.endPage();
    ++ended_;
  }
  bool done() const { return ended_ > before_; }

 private:
  CairoPageOutput& raster_;
  const int64_t before_;
  int64_t ended_ = 0;
};

class IndexSink : public platform::PrinterSink {
 public:
  explicit IndexSink(SheetIndex& index) : index_(index) {}
  bool write(std::string_view bytes, platform::PrinterWait&, std::string& error) override {
    return index_.write(bytes, error);
  }

 private:
  SheetIndex& index_;
};

}  // namespace

std::unique_ptr<SheetIndex> SheetIndex::open(PrinterModel model, Paper paper, const std::string& directory,
                                             std::string& error) {
  std::string why;
  const int fd = platform::openUnnamedFile(directory, why);
  if (fd < 0) {
    error = "no room for the printer stream: " + why;
    return nullptr;
  }
  return std::unique_ptr<SheetIndex>(new SheetIndex(model, paper, fd));
}

SheetIndex::SheetIndex(PrinterModel model, Paper paper, int fd) : model_(model), paper_(paper), fd_(fd) {
  counter_ = std::thread([this] {
    // Signals are the program's thread's to take: its handlers give the
    // terminal back, and a resize wakes its wait.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    count();
  });
}

SheetIndex::~SheetIndex() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  counter_.join();
  ::close(fd_);
}

bool SheetIndex::write(std::string_view bytes, std::string& error) {
  uint64_t at;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    at = written_;
  }
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = std::string("the copy of the printer stream for the sheets: ") + std::strerror(errno);
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
    at += static_cast<uint64_t>(n);
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    written_ = at;
  }
  changed_.notify_all();
  return true;
}

std::unique_ptr<platform::PrinterSink> SheetIndex::sink() { return std::make_unique<IndexSink>(*this); }

void SheetIndex::endStream() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
  }
  changed_.notify_all();
}

void SheetIndex::awaitSheets(int64_t n) {
  std::unique_lock<std::mutex> lock(mutex_);
  const uint64_t until = countedTo_ + kAwaitBytes;
  changed_.wait(lock, [&] {
    return counted_ || stopping_ || static_cast<int64_t>(drawFrom_.size()) >= n || countedTo_ >= until;
  });
}

void SheetIndex::waitCounted() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return counted_; });
}

int64_t SheetIndex::sheetsKnown() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int64_t>(drawFrom_.size());
}

bool SheetIndex::counting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !counted_;
}

template <class Stop>
bool SheetIndex::feed(VirtualPrinter& printer, uint64_t offset, uint64_t end, Stop stop) {
  std::vector<char> block(std::min<uint64_t>(kBlock, end - offset));
  while (offset < end) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(block.size(), end - offset));
    const ssize_t n = ::pread(fd_, block.data(), want, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    for (size_t at = 0; at < static_cast<size_t>(n); at += kPiece) {
      printer.feed(std::string_view(block.data() + at, std::min(kPiece, static_cast<size_t>(n) - at)));
      if (stop(offset + std::min<uint64_t>(at + kPiece, static_cast<uint64_t>(n)))) return false;
    }
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

void SheetIndex::count() {
  NoCanvas canvas;
  VirtualPrinter printer(model_, canvas, {}, paper_);
  printer.countPagesOnly(true);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    checkpoints_.push_back({0, printer.checkpoint()});
  }
  // Sheet next is the first whose place to draw from is not settled: a
  // boundary between pieces where the printer has not reached it, or has
  // reached it with nothing on it yet, will do, and the latest is best.
  // When a piece takes the printer onto the sheet with ink at once (a line
  // that runs over the end of a form), the boundary before that piece is
  // its place.
  int64_t next = 1;
  uint64_t latest = 0, previous = 0;
  int64_t checkpointPages = 0, sheetsPerCheckpoint = kSheetsPerCheckpoint;
  std::vector<uint64_t> settled;
  // True when it settled sheets.
  const auto boundary = [&](uint64_t offset) {
    const int64_t pages = printer.pages();
    const bool inked = printer.pageInked();
    while (pages > next - 1 || (pages == next - 1 && inked)) {
      settled.push_back(latest);
      ++next;
      latest = previous;
    }
    latest = previous = offset;
    const bool checkpoint = pages - checkpointPages >= sheetsPerCheckpoint;
    if (settled.empty() && !checkpoint) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    const bool any = !settled.empty();
    drawFrom_.insert(drawFrom_.end(), settled.begin(), settled.end());
    settled.clear();
    if (checkpoint) {
      checkpoints_.push_back({offset, printer.checkpoint()});
      checkpointPages = pages;
      if (checkpoints_.size() > kMostCheckpoints) {
        // The first stays, and every other one after it.
        size_t kept = 1;
        for (size_t i = 2; i < checkpoints_.size(); i += 2) checkpoints_[kept++] = std::move(checkpoints_[i]);
        checkpoints_.resize(kept);
        sheetsPerCheckpoint *= 2;
      }
    }
    return any;
  };

  uint64_t read = 0;
  for (;;) {
    uint64_t available;
    bool ended;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return stopping_ || ended_ || written_ > read; });
      if (stopping_) return;
      available = written_;
      ended = ended_;
    }
    const bool whole = feed(printer, read, available, [&](uint64_t offset) {
      boundary(offset);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        countedTo_ = offset;
        if (stopping_) return true;
      }
      changed_.notify_all();
      return false;
    });
    if (!whole) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) return;
      // A stream that can no longer be read ends here.
      ended = true;
    }
    read = available;
    if (ended) break;
  }
  printer.finish();
  boundary(read);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    counted_ = true;
  }
  changed_.notify_all();
}

SheetRaster SheetIndex::drawSheet(int64_t n) {
  uint64_t from, start, end;
  PrinterCheckpoint checkpoint;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!ended_ || n < 1 || n > static_cast<int64_t>(drawFrom_.size())) return {};
    from = drawFrom_[static_cast<size_t>(n - 1)];
    const auto after =
        std::upper_bound(checkpoints_.begin(), checkpoints_.end(), from,
                         [](uint64_t offset, const Checkpoint& c) { return offset < c.offset; });
    start = std::prev(after)->offset;
    checkpoint = std::prev(after)->printer;
    end = written_;
  }
  if (!raster_) raster_ = CairoPageOutput::openRaster(paperSize(paper_));
  OneSheet canvas(*raster_, n - 1 - checkpoint.pages());
  VirtualPrinter printer(checkpoint, canvas);
  printer.countPagesOnly(true);
  if (!feed(printer, start, from, [](uint64_t) { return false; })) return {};
  printer.countPagesOnly(false);
  if (feed(printer, from, end, [&](uint64_t) { return canvas.done(); })) printer.finish();
  if (canvas.done()) return raster_->lastSheet();
  raster_.reset();  // a sheet begun and never ended is not drawn on again
  return {};
}

}  // namespace tf
