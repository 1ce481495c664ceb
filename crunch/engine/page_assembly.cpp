#include "crunch/engine/page_assembly.h"

#include "platform/output_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/cp437.h"
#include "core/number_form.h"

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
  if (fd_ < 0) throw FileError("cannot create " + error, errno);
  ownsFd_ = true;
  allocate();
}

CrunchWriter::CrunchWriter(int fd) : fd_(fd), name_("output") { allocate(); }

CrunchWriter::CrunchWriter(std::string* target) : memory_(target), name_("memory") { allocate(); }

CrunchWriter::~CrunchWriter() {
  try {
    close();
  } catch (const FileError&) {
    // Nobody is left to tell; close() is where errors are heard.
  }
}

void CrunchWriter::allocate() {
  capacity_ = kFlushSize + kMaxRoom;
  buffer_ = std::make_unique<char[]>(capacity_);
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
  flush();
  if (ownsFd_ && fd_ >= 0) {
    const int fd = fd_;
    fd_ = -1;
    ownsFd_ = false;
    if (::close(fd) != 0 && errno != EINTR) {
      throw FileError(describe("cannot write", name_, errno), errno);
    }
  }
}

std::string separatorLine(const CrunchLayout& layout) {
  int indent = 0;
  int dashes = 0;
  if (layout.laser) {
    indent = 24;
    dashes = layout.leftMargin ? 160 : 179;
  } else if (layout.narrow) {
    indent = 16;
    dashes = layout.leftMargin ? 100 : 120;
  } else {
    indent = 16;
    dashes = layout.leftMargin ? 120 : 136;
  }
  if (!layout.leftMargin) indent = 0;
  std::string line(static_cast<size_t>(indent), ' ');
  line.append(static_cast<size_t>(dashes), '-');
  return line;
}

JoinLayout joinLayout(const CrunchLayout& layout) {
  JoinLayout join;
  join.margin = layout.leftMargin ? static_cast<size_t>(layout.textMargin()) : 0;
  join.twoColumns = layout.twoColumns;
  join.padAndRule.assign(static_cast<size_t>(layout.boundedWrapPoint()) + 4, ' ');
  join.padAndRule += " | ";
  join.padAndRuleSize = join.padAndRule.size();
  join.padAndRule.append(kCopySlack, ' ');
  return join;
}

namespace {

// Writes slot k's finished line at out and returns its end: the margin, the
// left text, and in two-column mode the pad up to wrapPoint + 4, " | " and
// the right text.  Slots and pad have slack for copies in blocks of 16, and
// so has the output's room.
char* joinSlots(char* out, const JoinLayout& layout, const ColumnSlot& left, const ColumnSlot& right) {
  if (layout.margin > 0) {
    std::memset(out, ' ', layout.margin);
    out += layout.margin;
  }
  copyWithSlack(out, left.data(), left.size());
  out += left.size();
  if (!layout.twoColumns) return out;
  // Left text and pad fill columns 1 to wrapPoint + 4, so " | " stands in
  // wrapPoint + 5 to wrapPoint + 7 on every line of the block, also where
  // both halves are empty.
  const size_t skip = std::min(left.size(), layout.padAndRuleSize - 3);
  copyWithSlack(out, layout.padAndRule.data() + skip, layout.padAndRuleSize - skip);
  out += layout.padAndRuleSize - skip;
  copyWithSlack(out, right.data(), right.size());
  return out + right.size();
}

}  // namespace

std::string nextHeaderLine(const CrunchLayout& layout, CrunchStats& stats) {
  // The name as the printer's character set spells it (a UTF-8 name becomes
  // its code page 437 characters), in upper case, without control bytes.
  std::string name = layout.documentName;
  platform::utf8LineToCp437(name);
  name = upperCase(withoutControlBytes(name));
  const int indent = layout.leftMargin ? layout.textMargin() + 10 : 0;
  std::string line(static_cast<size_t>(indent), ' ');
  if (layout.twoColumns) {
    stats.leftPageNumber = stats.rightPageNumber + 1;
    stats.rightPageNumber = stats.leftPageNumber + 1;
    line += " Tersefile Page";
    line += numberForm(stats.leftPageNumber);
    line += " -- ";
    line += name;
    // A name too long for the gap gets no gap: the right half follows.  The
    // gap counts the bytes of the name as given.
    const long gap =
        static_cast<long>(layout.boundedWrapPoint()) - static_cast<long>(layout.documentName.size()) - 14;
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

void writeBlock(const CrunchLayout& layout, const ColumnBuffers& columns, CrunchStats& stats,
                CrunchWriter& output, CrunchObserver& observer) {
  observer.beforeBlockWritten();
  const int linesPerPage = layout.boundedLinesPerPage();

  output.append(nextHeaderLine(layout, stats));
  output.endLine();
  output.endLine();

  // Joined straight into the output buffer: no copy of the block is kept.
  const JoinLayout join = joinLayout(layout);
  const size_t longest = join.margin + join.padAndRuleSize + ColumnSlot::kCapacity + 2 + kCopySlack;
  for (int k = 1; k < linesPerPage; ++k) {
    char* out = output.room(longest);
    out = joinSlots(out, join, columns.leftColumn[k], columns.rightColumn[k]);
    *out++ = '\r';
    *out++ = '\n';
    output.commit(out);
  }
  if (output.pending() >= CrunchWriter::kFlushSize) output.flush();
  output.append(separatorLine(layout));
  output.endLine();
  output.endLine();
  output.endLine();
}

}  // namespace tf
