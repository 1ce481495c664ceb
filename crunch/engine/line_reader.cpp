/*
 * Feeds a crunch its input one line at a time from a file descriptor, a C stream or bytes in
 * memory. readLine consumes the window between pos_ and end_ and calls refill when it is empty;
 * refill loads the next part into buffer_ and sets eof_ once nothing more comes. Failures to open
 * or read are thrown as CrunchFileError with the errno value.
 */
#include "crunch/engine/line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace tf {
namespace {

std::string describe(const std::string& action, const std::string& name, int code) {
  return action + " " + name + ": " + std::strerror(code);
}

}  // namespace

LineReader::LineReader(const std::string& path) : source_(Source::kDescriptor), name_(path) {
  do {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) throw CrunchFileError(describe("cannot open", path, errno), errno);
  ownsFd_ = true;
  // A directory opens for reading but fails at the first read; say so at
  // once, before the caller creates its output.
  struct stat info {};
  // The descriptor is closed by hand because the destructor does not run for a constructor that
  // throws.
  if (::fstat(fd_, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    throw CrunchFileError(describe("cannot read", path, EISDIR), EISDIR);
  }
  buffer_.resize(kBufferSize);
}

LineReader::LineReader(int fd) : source_(Source::kDescriptor), fd_(fd), name_("input") {
  buffer_.resize(kBufferSize);
}

LineReader::LineReader(std::FILE* file) : source_(Source::kFile), file_(file), name_("input") {
  buffer_.resize(kBufferSize);
}

// The reader points straight into bytes without copying them, so they must outlive it. eof_ starts
// true, which keeps refill from replacing the window.
LineReader LineReader::fromMemory(std::string_view bytes) {
  LineReader reader;
  reader.source_ = Source::kMemory;
  reader.name_ = "memory";
  reader.pos_ = bytes.data();
  reader.end_ = bytes.data() + bytes.size();
  reader.eof_ = true;
  return reader;
}

// The source gives up its descriptor, so it is closed once. pos_ and end_ are copied as they stand
// and rely on buffer_ keeping its bytes at the same address through the move.
LineReader::LineReader(LineReader&& other) noexcept
    : source_(other.source_),
      fd_(std::exchange(other.fd_, -1)),
      ownsFd_(std::exchange(other.ownsFd_, false)),
      file_(std::exchange(other.file_, nullptr)),
      name_(std::move(other.name_)),
      buffer_(std::move(other.buffer_)),
      pos_(other.pos_),
      end_(other.end_),
      eof_(other.eof_) {}

LineReader::~LineReader() {
  if (ownsFd_ && fd_ >= 0) ::close(fd_);
}

void LineReader::refill() {
  if (eof_) return;
  size_t got = 0;
  if (source_ == Source::kDescriptor) {
    ssize_t n;
    do {
      n = ::read(fd_, buffer_.data(), buffer_.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) throw CrunchFileError(describe("cannot read", name_, errno), errno);
    got = static_cast<size_t>(n);
  } else if (source_ == Source::kFile) {
    got = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    // Bytes read before an error are still handed over; the error comes out of a later call that
    // gets none.
    if (got == 0 && std::ferror(file_)) {
      const int code = errno != 0 ? errno : EIO;
      throw CrunchFileError(describe("cannot read", name_, code), code);
    }
  }
  if (got == 0) eof_ = true;
  pos_ = buffer_.data();
  end_ = pos_ + got;
}

void LineReader::readLine(std::string& line) {
  line.clear();
  for (;;) {
    if (pos_ >= end_) {
      refill();
      if (pos_ >= end_) return;  // a last line without a line end
    }
    const size_t available = static_cast<size_t>(end_ - pos_);
    const char* lf = static_cast<const char*>(std::memchr(pos_, '\n', available));
    if (lf == nullptr) {
      // The line goes on in the next part of the input.
      line.append(pos_, available);
      pos_ = end_;
      continue;
    }
    line.append(pos_, static_cast<size_t>(lf - pos_));
    pos_ = lf + 1;
    // The CR is looked for in the assembled line, so a CR LF split between two refills is removed
    // too. A last line without LF keeps its CR.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return;
  }
}

}  // namespace tf
