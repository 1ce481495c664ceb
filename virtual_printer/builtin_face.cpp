#include "virtual_printer/builtin_face.h"

#include "platform/cp437.h"

namespace tf {

BuiltInFace::BuiltInFace() {
  for (int b = 0; b < 256; ++b) {
    platform::appendUtf8(utf8[static_cast<size_t>(b)],
                         b < 32 ? U'?' : platform::cp437ToUnicode(static_cast<uint8_t>(b)));
  }
  face = cairo_toy_font_face_create("monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_matrix_t identity;
  cairo_matrix_init_identity(&identity);
  // The advance as the face has it: hinted metrics would round it to whole
  // units of this size of 1, so 0.6 would become 1 and every character
  // would be drawn at 60 % of its cell.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  scaled = cairo_scaled_font_create(face, &identity, &identity, options);
  cairo_font_options_destroy(options);
  if (cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS) return;
  for (int b = 32; b < 256; ++b) {
    cairo_glyph_t* found = nullptr;
    int count = 0;
    const std::string& s = utf8[static_cast<size_t>(b)];
    if (cairo_scaled_font_text_to_glyphs(scaled, 0, 0, s.data(), static_cast<int>(s.size()), &found, &count,
                                         nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
        count == 1) {
      glyph[static_cast<size_t>(b)] = found[0].index;
    }
    cairo_glyph_free(found);
  }
  cairo_glyph_t m{glyph['M'], 0, 0};
  cairo_text_extents_t extents;
  cairo_scaled_font_glyph_extents(scaled, &m, 1, &extents);
  advance = extents.x_advance;
}

BuiltInFace::~BuiltInFace() {
  if (scaled) cairo_scaled_font_destroy(scaled);
  if (face) cairo_font_face_destroy(face);
}

}  // namespace tf
