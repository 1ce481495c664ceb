// How far a crunch and its print job have got, told as they go to a run that
// shows its progress in a way of its own (batch mode's progress line on a
// terminal).  The screens show theirs in the message panel either way.
#pragma once

#include <cstdint>

namespace tf {

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;

  // The crunch has read this many bytes of the document (told every few
  // lines, not for each).
  virtual void documentRead(int64_t bytes) = 0;
  // The crunch is about to write a mini-page block (two make a sheet); what
  // it has read then follows.
  virtual void blockCrunched() = 0;
  // The print job has begun sending sheet number sheet (1 for the first).
  virtual void sheetPrinting(int64_t sheet) = 0;
};

}  // namespace tf
