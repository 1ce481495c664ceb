#include "crunch/engine/page_assembly.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "crunch/engine/layout.h"
#include "shell/settings/number_form.h"

namespace tf {
namespace {

std::string describe(const std::string& action, const std::string& name, int code) {
  return action + " " + name + ": " + std::strerror(code);
}

int textMargin(const Settings& settings) {
  return settings.printerType.laserFlag == kYes ? 16 : 10;
}

bool marginOn(const Settings& settings) { return settings.leftMarginFlag == kFlagOn; }
bool twoColumns(const Settings& settings) { return settings.columnsFlag == kTwoColumns; }

}  // namespace

CrunchWriter::CrunchWriter(const std::string& path) : name_(path) {
  do {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) throw CrunchFileError(describe("cannot create", path, errno), errno);
  ownsFd_ = true;
  buffer_.reserve(kFlushSize + 4096);
}

CrunchWriter::CrunchWriter(int fd) : fd_(fd), name_("output") { buffer_.reserve(kFlushSize + 4096); }

CrunchWriter::CrunchWriter(std::string* target) : memory_(target), name_("memory") {}

CrunchWriter::~CrunchWriter() {
  try {
    close();
  } catch (const CrunchFileError&) {
    // Nobody is left to tell; close() is where errors are heard.
  }
}

void CrunchWriter::flush() {
  if (memory_ != nullptr) {
    memory_->append(buffer_);
    buffer_.clear();
    return;
  }
  if (fd_ < 0) {
    buffer_.clear();
    return;
  }
  const char* data = buffer_.data();
  size_t left = buffer_.size();
  while (left > 0) {
    const ssize_t n = ::write(fd_, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      buffer_.clear();
      throw CrunchFileError(describe("cannot write", name_, code), code);
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  buffer_.clear();
}

void CrunchWriter::close() {
  flush();
  if (ownsFd_ && fd_ >= 0) {
    const int fd = fd_;
    fd_ = -1;
    ownsFd_ = false;
    if (::close(fd) != 0 && errno != EINTR) {
      throw CrunchFileError(describe("cannot write", name_, errno), errno);
    }
  }
}

std::string separatorLine(const Settings& settings) {
  int indent = 0;
  int dashes = 0;
  if (settings.printerType.laserFlag == kYes) {
    indent = 24;
    dashes = marginOn(settings) ? 160 : 179;
  } else if (settings.printerType.narrowFlag == kYes) {
    indent = 16;
    dashes = marginOn(settings) ? 100 : 120;
  } else {
    indent = 16;
    dashes = marginOn(settings) ? 120 : 136;
  }
  if (!marginOn(settings)) indent = 0;
  std::string line(static_cast<size_t>(indent), ' ');
  line.append(static_cast<size_t>(dashes), '-');
  return line;
}

void appendJoinedLine(std::string& out, const Settings& settings, int wrapPoint,
                      std::string_view left, std::string_view right) {
  if (marginOn(settings)) out.append(static_cast<size_t>(textMargin(settings)), ' ');
  out.append(left);
  if (!twoColumns(settings)) return;
  // Left text and pad fill columns 1 to W + 4, so " | " stands in W + 5 to
  // W + 7 on every line of the block, also where both halves are empty.
  const long pad = static_cast<long>(wrapPoint) - static_cast<long>(left.size()) + 4;
  out.append(static_cast<size_t>(std::max(pad, 0L)), ' ');
  out.append(" | ");
  out.append(right);
}

std::string nextHeaderLine(Settings& settings, int wrapPoint) {
  CrunchStats& stats = settings.crunchStats;
  const std::string name = upperCase(settings.inputFileName);
  const int indent = marginOn(settings) ? textMargin(settings) + 10 : 0;
  std::string line(static_cast<size_t>(indent), ' ');
  if (twoColumns(settings)) {
    stats.leftPageNumber = stats.rightPageNumber + 1;
    stats.rightPageNumber = stats.leftPageNumber + 1;
    line += " Tersefile Page";
    line += numberForm(stats.leftPageNumber);
    line += " -- ";
    line += name;
    // A name too long for the gap gets no gap: the right half follows.
    const long gap = static_cast<long>(wrapPoint) - static_cast<long>(settings.inputFileName.size()) - 14;
    line.append(static_cast<size_t>(std::max(gap, 0L)), ' ');
    line += "Tersefile Page";
    line += numberForm(stats.rightPageNumber);
    line += " -- ";
    line += name;
  } else {
    stats.leftPageNumber += 1;
    line += " Tersefile Page";
    line += numberForm(stats.leftPageNumber);
    line += " -- ";
    line += name;
  }
  return line;
}

void writeBlock(Settings& settings, const ColumnBuffers& columns, CrunchWriter& output,
                CrunchObserver& observer) {
  observer.beforeBlockWritten();
  const int wrapPoint = crunchWrapPoint(settings);
  const int linesPerPage =
      std::clamp<int>(settings.linesPerPage, kMinLinesPerPage, kMaxLinesPerPage);

  output.append(nextHeaderLine(settings, wrapPoint));
  output.endLine();
  output.endLine();

  // Joined straight into the output buffer: no copy of the block is kept.
  for (int k = 1; k < linesPerPage; ++k) {
    appendJoinedLine(output.pending(), settings, wrapPoint, columns.leftColumn[k],
                     columns.rightColumn[k]);
    output.endLine();
  }
  output.append(separatorLine(settings));
  output.endLine();
  output.endLine();
  output.endLine();
}

}  // namespace tf
