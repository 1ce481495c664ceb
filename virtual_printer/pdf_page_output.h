// The virtual printer's pages as a PDF, written by the program itself as the
// pages are made: each page's objects are written when the page ends, and
// what the whole document needs (its fonts, the page tree, the
// cross-reference table) when it closes, so memory stays the same however
// many pages there are.
//
// Every character is text a reader can search and copy.  Each font is a
// Type 3 font of the glyphs the document uses, each glyph written once: the
// built-in monospace face's as its outlines (builtin_face.h), stretched to
// fill the character cell; a soft font's as its own bitmap, an image mask of
// one sample a dot, so at 300 dots per inch each dot is one pixel, as on the
// PNG sheets.  The text of a soft font's codes is the characters its header
// names (else code page 437's).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/paper.h"
#include "virtual_printer/page_output.h"

namespace tf {

class PdfPageOutput : public PageOutput {
 public:
  // Where a PDF's bytes go as they are made; false when it cannot take them,
  // which fails the output.
  using Writer = std::function<bool(std::string_view bytes)>;

  // A PDF file, written under a temporary name and given its own at close,
  // so a run ended by a signal or a failure leaves no truncated PDF.
  // Nothing (and the reason in error) when it cannot be written.
  static std::unique_ptr<PdfPageOutput> open(const std::string& path, std::string& error,
                                             PaperSize sheet = paperSize(Paper::letter));
  // A PDF whose bytes go to write as they are made, in pieces of 64 KiB
  // or as flush says.
  static std::unique_ptr<PdfPageOutput> openStream(Writer write, PaperSize sheet = paperSize(Paper::letter));
  ~PdfPageOutput() override;

  void drawText(const TextRun& run) override;
  void endPage() override;
  bool failed() const override;
  bool close(std::string& error) override;
  void discard() override;
  // Hands on what is written so far: the pages made since the last piece.
  void flush();

  struct State;

 private:
  explicit PdfPageOutput(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace tf
