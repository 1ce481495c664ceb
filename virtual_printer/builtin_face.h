// The built-in monospace face of the virtual printer's pages, as both
// outputs draw it: the system's "monospace" font (fontconfig through cairo),
// its glyph for each code page 437 character, and its advance.
#pragma once

#include <cairo.h>

#include <array>
#include <string>

namespace tf {

// The baseline of a character cell drawn in the built-in face, as a part of
// the cell height from its top.
inline constexpr double kBuiltInBaseline = 0.76;

struct BuiltInFace {
  BuiltInFace();
  ~BuiltInFace();
  BuiltInFace(const BuiltInFace&) = delete;
  BuiltInFace& operator=(const BuiltInFace&) = delete;

  // Unhinted metrics and outlines at a size of 1: a glyph is stretched to
  // fill its cell, so the face's own shapes are what is drawn.
  cairo_font_face_t* face = nullptr;
  cairo_scaled_font_t* scaled = nullptr;
  // The advance of a character at a size of 1; 0 when the system has no
  // usable font (the outputs then draw a block for each character).
  double advance = 0;
  std::array<unsigned long, 256> glyph{};  // each byte's glyph
  std::array<std::string, 256> utf8;       // each byte's character (controls as "?")
};

}  // namespace tf
