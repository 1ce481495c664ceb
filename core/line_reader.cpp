#include "core/line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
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
  if (fd_ < 0) throw FileError(describe("cannot open", path, errno), errno);
  ownsFd_ = true;
  // A directory opens for reading but fails at the first read; say so at
  // once, before the caller creates its output.
  struct stat info {};
  if (::fstat(fd_, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    throw FileError(describe("cannot read", path, EISDIR), EISDIR);
  }
  buffer_.resize(kBufferSize);
}

LineReader::LineReader(int fd) : source_(Source::kDescriptor), fd_(fd), name_("input") {
  buffer_.resize(kBufferSize);
}

LineReader LineReader::fromMemory(std::string_view bytes) {
  LineReader reader;
  reader.source_ = Source::kMemory;
  reader.name_ = "memory";
  reader.pos_ = bytes.data();
  reader.end_ = bytes.data() + bytes.size();
  reader.eof_ = true;
  reader.fetched_ = static_cast<int64_t>(bytes.size());
  return reader;
}

LineReader::LineReader(LineReader&& other) noexcept
    : source_(other.source_),
      fd_(std::exchange(other.fd_, -1)),
      ownsFd_(std::exchange(other.ownsFd_, false)),
      name_(std::move(other.name_)),
      buffer_(std::move(other.buffer_)),
      spill_(std::move(other.spill_)),
      spilled_(other.spilled_),
      pos_(other.pos_),
      end_(other.end_),
      eof_(other.eof_),
      fetched_(other.fetched_),
      limit_(other.limit_),
      longLines_(other.longLines_) {}

LineReader::~LineReader() {
  if (ownsFd_ && fd_ >= 0) ::close(fd_);
}

size_t LineReader::readSome(char* into, size_t room) {
  if (eof_ || room == 0) return 0;
  size_t got = 0;
  if (source_ == Source::kDescriptor) {
    ssize_t n;
    do {
      n = ::read(fd_, into, room);
    } while (n < 0 && errno == EINTR);
    if (n < 0) throw FileError(describe("cannot read", name_, errno), errno);
    got = static_cast<size_t>(n);
  }
  if (got == 0) eof_ = true;
  fetched_ += static_cast<int64_t>(got);
  return got;
}

void LineReader::refill() {
  if (eof_) return;
  const size_t got = readSome(buffer_.data(), buffer_.size());
  pos_ = buffer_.data();
  end_ = pos_ + got;
}

namespace {

// A line ended by LF loses a CR before it; a lone CR stays.
std::string_view withoutCarriageReturn(const char* begin, const char* lf) {
  std::string_view line(begin, static_cast<size_t>(lf - begin));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

void LineReader::limitLines(size_t limit, LongLines longLines) {
  limit_ = std::min(limit, buffer_.empty() ? limit : buffer_.size() / 2 - 1);
  longLines_ = longLines;
}

// A line found whole in the buffer (its line end after it at lineEnd, the
// position after which reading goes on) under the line limit.
std::string_view LineReader::limited(std::string_view line, const char* lineEnd) {
  if (limit_ == 0 || line.size() <= limit_) {
    pos_ = lineEnd;
    return line;
  }
  if (longLines_ == LongLines::fail)
    throw FileError(name_ + ": a line is longer than " + std::to_string(limit_) + " bytes", 0);
  if (longLines_ == LongLines::truncate) {
    // The line end may not have been read yet: the next read passes over
    // what is left of the line first.
    pos_ = lineEnd;
    skipping_ = lineEnd == end_ && (line.data() + line.size() == end_) && !eof_;
    return line.substr(0, limit_);
  }
  // The first piece; the rest is read as the next line.
  pos_ = line.data() + limit_;
  return line.substr(0, limit_);
}

void LineReader::skipRestOfLine() {
  while (skipping_) {
    if (pos_ >= end_) {
      refill();
      if (pos_ >= end_) {
        skipping_ = false;
        return;
      }
    }
    const char* lf = static_cast<const char*>(std::memchr(pos_, '\n', static_cast<size_t>(end_ - pos_)));
    if (lf == nullptr) {
      pos_ = end_;
      continue;
    }
    pos_ = lf + 1;
    skipping_ = false;
  }
}

std::string_view LineReader::nextLineTheLongWay() {
  skipRestOfLine();
  const char* searchFrom = pos_;
  for (;;) {
    const char* lf =
        searchFrom < end_
            ? static_cast<const char*>(std::memchr(searchFrom, '\n', static_cast<size_t>(end_ - searchFrom)))
            : nullptr;
    if (lf != nullptr) return limited(withoutCarriageReturn(pos_, lf), lf + 1);
    if (eof_) {
      // A last line without a line end (or nothing at all at the end).
      return limited(std::string_view(pos_, static_cast<size_t>(end_ - pos_)), end_);
    }
    const size_t partial = static_cast<size_t>(end_ - pos_);
    // More than the limit without a line end: the limit's worth cannot end
    // in a CR of a CR LF, since the byte after it is known not to be LF.
    if (limit_ != 0 && partial > limit_) return limited(std::string_view(pos_, partial), end_);
    if (partial >= buffer_.size() / 2) return longLine();
    // Move the start of the line to the front and read behind it.
    std::memmove(buffer_.data(), pos_, partial);
    pos_ = buffer_.data();
    const size_t got = readSome(buffer_.data() + partial, buffer_.size() - partial);
    searchFrom = pos_ + partial;
    end_ = searchFrom + got;
  }
}

std::string_view LineReader::longLine() {
  spilled_ = true;
  spill_.assign(pos_, static_cast<size_t>(end_ - pos_));
  pos_ = end_;
  for (;;) {
    refill();
    if (pos_ >= end_) return spill_;  // the input ends inside the line
    const size_t available = static_cast<size_t>(end_ - pos_);
    const char* lf = static_cast<const char*>(std::memchr(pos_, '\n', available));
    if (lf == nullptr) {
      spill_.append(pos_, available);
      pos_ = end_;
      continue;
    }
    spill_.append(pos_, static_cast<size_t>(lf - pos_));
    pos_ = lf + 1;
    if (!spill_.empty() && spill_.back() == '\r') spill_.pop_back();
    return spill_;
  }
}

void LineReader::readLine(std::string& line) {
  const std::string_view view = nextLine();
  line.assign(view.data(), view.size());
}

}  // namespace tf
