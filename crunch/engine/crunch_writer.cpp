#include "crunch/engine/crunch_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/output_files.h"

namespace tf {
namespace {

std::string describe(const std::string& action, const std::string& name, int code) {
  return action + " " + name + ": " + std::strerror(code);
}

}  // namespace

CrunchWriter::CrunchWriter(const std::string& path) : name_(path) {
  // The crunched file has a fixed name: never written through a link or into
  // a file planted there by someone else.
  std::string error;
  fd_ = platform::openOwnFile(path, platform::OpenFor::replacing, error);
  if (fd_ < 0) throw FileError("the crunched file " + error, errno);
  allocate();
}

CrunchWriter::CrunchWriter(std::string* target) : memory_(target), name_("memory") { allocate(); }

// The thread that writes the buffers handed over, one at a time, while the
// crunch fills the other.  A failure is kept until the writer asks.
class CrunchWriter::Background {
 public:
  explicit Background(CrunchWriter& writer) : writer_(writer), thread_([this] { run(); }) {}
  ~Background() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  // Waits until the buffer handed over last is written; throws the failure
  // of a write since the last wait, if any.
  void wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return pending_ == nullptr; });
    if (failed_) {
      failed_ = false;
      throw FileError(failure_, failureCode_);
    }
  }
  // Takes a buffer to write (after wait()) and gives back the spare one.
  std::unique_ptr<char[]> write(std::unique_ptr<char[]> buffer, size_t size) {
    std::unique_ptr<char[]> spare = std::move(spare_);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      held_ = std::move(buffer);
      pending_ = held_.get();
      size_ = size;
    }
    changed_.notify_all();
    return spare;
  }
  void keepSpare(std::unique_ptr<char[]> spare) { spare_ = std::move(spare); }

 private:
  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return pending_ != nullptr || stopping_; });
      if (pending_ == nullptr) return;
      const char* data = pending_;
      const size_t size = size_;
      lock.unlock();
      std::string failure;
      int code = 0;
      try {
        writer_.writeOut(data, size);
      } catch (const FileError& e) {
        failure = e.what();
        code = e.code();
      }
      lock.lock();
      if (!failure.empty()) {
        failed_ = true;
        failure_ = failure;
        failureCode_ = code;
      }
      pending_ = nullptr;
      spare_ = std::move(held_);
      changed_.notify_all();
    }
  }

  CrunchWriter& writer_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::unique_ptr<char[]> held_;   // the buffer being written
  std::unique_ptr<char[]> spare_;  // the one to fill after the next
  const char* pending_ = nullptr;
  size_t size_ = 0;
  bool stopping_ = false;
  bool failed_ = false;
  std::string failure_;
  int failureCode_ = 0;
  std::thread thread_;  // last, so it starts with everything above made
};

CrunchWriter::~CrunchWriter() {
  try {
    close();
  } catch (const FileError&) {
    // Nobody is left to tell; close() is where errors are heard.
  }
  background_.reset();
}

void CrunchWriter::allocate() {
  capacity_ = kFlushSize + kMaxRoom;
  buffer_ = std::make_unique<char[]>(capacity_);
}

void CrunchWriter::handOver() {
  if (memory_ != nullptr || fd_ < 0) {
    flush();
    return;
  }
  if (!background_) {
    background_ = std::make_unique<Background>(*this);
    background_->keepSpare(std::make_unique<char[]>(capacity_));
  }
  background_->wait();
  const size_t size = used_;
  used_ = 0;
  buffer_ = background_->write(std::move(buffer_), size);
}

void CrunchWriter::append(std::string_view text) {
  if (text.size() > capacity_ - used_) flush();
  if (text.size() > capacity_) {
    writeOut(text.data(), text.size());
    return;
  }
  std::memcpy(buffer_.get() + used_, text.data(), text.size());
  used_ += text.size();
}

void CrunchWriter::flush() {
  if (background_) background_->wait();
  const size_t size = used_;
  used_ = 0;
  writeOut(buffer_.get(), size);
}

void CrunchWriter::writeOut(const char* data, size_t size) {
  if (memory_ != nullptr) {
    memory_->append(data, size);
    return;
  }
  if (fd_ < 0) return;
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileError(describe("cannot write", name_, errno), errno);
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void CrunchWriter::close() {
  try {
    flush();
  } catch (const FileError&) {
    background_.reset();
    throw;
  }
  background_.reset();
  if (fd_ >= 0) {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) {
      throw FileError(describe("cannot write", name_, errno), errno);
    }
  }
}

}  // namespace tf
