#include "virtual_printer/cairo_page_output.h"

#include <cairo-ps.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/cp437.h"
#include "virtual_printer/builtin_face.h"
#include "virtual_printer/png_sheet.h"

namespace tf {
namespace {

constexpr double kPngDpi = 300;
constexpr double kDot = 72.0 / 300;  // a soft font's dot in points
constexpr size_t kFileBuffer = 1 << 16;
// The soft fonts whose faces are kept: the laser font and a print job's own
// fonts for every character of Unicode's first plane.
constexpr size_t kMaxSoftFaces = 320;

using Writer = std::function<bool(std::string_view bytes)>;

cairo_status_t writeToStream(void* closure, const unsigned char* data, unsigned int length) {
  const auto& write = *static_cast<const Writer*>(closure);
  return write({reinterpret_cast<const char*>(data), length}) ? CAIRO_STATUS_SUCCESS
                                                              : CAIRO_STATUS_WRITE_ERROR;
}

cairo_user_data_key_t kSoftFontKey;

struct SoftFontHolder {
  std::shared_ptr<const SoftFont> font;
};

// One filled square per dot, a row's neighbouring dots as one rectangle.
cairo_status_t renderSoftGlyph(cairo_scaled_font_t* scaled, unsigned long index, cairo_t* cr,
                               cairo_text_extents_t* extents) {
  auto* holder = static_cast<SoftFontHolder*>(
      cairo_font_face_get_user_data(cairo_scaled_font_get_font_face(scaled), &kSoftFontKey));
  if (holder == nullptr || index > 255) return CAIRO_STATUS_SUCCESS;
  const SoftFont& font = *holder->font;
  const SoftGlyph* g = font.glyphs[index].get();
  if (g == nullptr) {
    extents->x_advance = font.pitchDots;
    return CAIRO_STATUS_SUCCESS;
  }
  for (int y = 0; y < g->height; ++y) {
    for (int x = 0; x < g->width;) {
      if (!g->dot(x, y)) {
        ++x;
        continue;
      }
      int end = x + 1;
      while (end < g->width && g->dot(end, y)) ++end;
      cairo_rectangle(cr, g->left + x, y - g->top, end - x, 1);
      x = end;
    }
  }
  cairo_fill(cr);
  extents->x_advance = font.proportional ? g->deltaXQuarterDots / 4.0 : font.pitchDots;
  return CAIRO_STATUS_SUCCESS;
}

// The font's extents in dots, which is the unit of its glyphs.
cairo_status_t initSoftFont(cairo_scaled_font_t* scaled, cairo_t*, cairo_font_extents_t* extents) {
  auto* holder = static_cast<SoftFontHolder*>(
      cairo_font_face_get_user_data(cairo_scaled_font_get_font_face(scaled), &kSoftFontKey));
  if (holder == nullptr) return CAIRO_STATUS_SUCCESS;
  const SoftFont& font = *holder->font;
  extents->ascent = std::max(1, font.baselineDots);
  extents->descent = std::max(0, font.cellHeightDots - font.baselineDots);
  extents->height = std::max(1, font.cellHeightDots);
  extents->max_x_advance = font.pitchDots;
  extents->max_y_advance = 0;
  return CAIRO_STATUS_SUCCESS;
}

// What a path's name asks for; nothing when it names none of them.
std::optional<CairoPageOutput::Kind> kindOf(const std::string& path) {
  using Kind = CairoPageOutput::Kind;
  for (auto [tail, kind] : {std::pair{".png", Kind::png}, {".ps", Kind::ps}, {".svg", Kind::svg}})
    if (hasExtension(path, tail)) return kind;
  return std::nullopt;
}

}  // namespace

bool CairoPageOutput::isOutputPath(const std::string& path) { return kindOf(path).has_value(); }

struct CairoPageOutput::State {
  Kind kind = Kind::png;
  bool png = false;
  bool raster = false;  // PNG pixels kept in memory, not written
  bool sheetEnded = false;
  std::string path;
  std::string stem;  // PNG and SVG: the path without its extension
  PaperSize sheet;   // in points
  Writer write;      // PostScript and SVG: where its bytes go
  // A PostScript file, and each SVG sheet: written under a temporary
  // name and given its own at the end, so a run ended by a signal or a
  // failure leaves no truncated file.
  std::unique_ptr<platform::ReplacementFile> file;
  std::string pending;  // cairo writes a few bytes at a time: gathered for the file
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  int64_t pagesWritten = 0;
  bool pageStarted = false;
  bool painted = false;  // PNG: the surface was made paper once
  InkedRows inked;       // PNG: the rows of the last sheet written that are not paper

  BuiltInFace mono;
  // A soft font as drawn: its face, and the text of each code when the font
  // names its characters (else the text is the built-in face's).
  struct SoftFace {
    std::shared_ptr<const SoftFont> font;
    cairo_font_face_t* face = nullptr;
    std::vector<std::string> text;
  };
  // By font identifier: the version drawn last of each font.
  std::map<int, SoftFace> softFaces;
  SoftFace* lastSoftFace = nullptr;

  std::vector<cairo_glyph_t> glyphs;
  std::vector<cairo_text_cluster_t> clusters;
  std::string text;

  ~State() {
    for (auto& [id, soft] : softFaces) cairo_font_face_destroy(soft.face);
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
  }

  std::string pngName(int64_t page) const { return stem + "-" + std::to_string(page) + ".png"; }
  std::string svgName(int64_t page) const { return stem + "-" + std::to_string(page) + ".svg"; }

  // The bytes cairo makes, gathered for the file and written a buffer at a
  // time.
  void writeToFile() {
    write = [this](std::string_view bytes) {
      pending.append(bytes);
      if (pending.size() < kFileBuffer) return true;
      const bool ok = file->write(pending);
      pending.clear();
      return ok;
    };
  }

  // An SVG sheet is a document of its own: a surface for each, its file
  // named when the sheet ends.
  bool startSvgSheet() {
    file = std::make_unique<platform::ReplacementFile>(svgName(pagesWritten + 1));
    if (!file->ok()) return false;
    pending.clear();
    surface = cairo_svg_surface_create_for_stream(writeToStream, &write, sheet.width, sheet.height);
    cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0, 0, 0);
    return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  }
  bool endSvgSheet() {
    cairo_destroy(cr);
    cr = nullptr;
    cairo_surface_finish(surface);
    bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    surface = nullptr;
    std::string why;
    ok = ok && file->write(pending) && file->commit(false, why);
    pending.clear();
    file.reset();
    return ok;
  }

  // A PNG sheet is one byte a pixel, grey: the paper is full coverage
  // (white) and ink clears it (black).  After the first sheet only the rows
  // the last sheet inked are made paper again.
  void startPage() {
    sheetEnded = false;
    if (kind == Kind::svg) {
      pageStarted = true;
      return;
    }
    if (png && !painted) {
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_set_source_rgba(cr, 0, 0, 0, 1);
      cairo_paint(cr);
      cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
      painted = true;
    } else if (png && inked.first <= inked.last) {
      cairo_surface_flush(surface);
      const int stride = cairo_image_surface_get_stride(surface);
      unsigned char* rows = cairo_image_surface_get_data(surface) + static_cast<size_t>(inked.first) * stride;
      std::memset(rows, 0xFF, static_cast<size_t>(inked.last - inked.first + 1) * stride);
      cairo_surface_mark_dirty_rectangle(surface, 0, inked.first, cairo_image_surface_get_width(surface),
                                         inked.last - inked.first + 1);
    }
    inked = InkedRows{};
    pageStarted = true;
  }

  const SoftFace& softFace(const std::shared_ptr<const SoftFont>& font) {
    if (lastSoftFace != nullptr && lastSoftFace->font == font) return *lastSoftFace;
    // A stream that keeps downloading fonts of new identifiers must not
    // pile them up: more than a job's fonts, and the faces start afresh.
    if (softFaces.size() >= kMaxSoftFaces && softFaces.count(font->id) == 0) {
      for (auto& [id, soft] : softFaces) cairo_font_face_destroy(soft.face);
      softFaces.clear();
    }
    SoftFace& soft = softFaces[font->id];
    lastSoftFace = &soft;
    if (soft.font == font) return soft;
    // A new version of a font comes only with a download; the one before is
    // drawn no more.  Fonts of other identifiers stay: a page switches
    // between them at every run.
    if (soft.face) cairo_font_face_destroy(soft.face);
    soft.font = font;
    soft.face = cairo_user_font_face_create();
    cairo_user_font_face_set_init_func(soft.face, initSoftFont);
    cairo_user_font_face_set_render_glyph_func(soft.face, renderSoftGlyph);
    cairo_font_face_set_user_data(soft.face, &kSoftFontKey, new SoftFontHolder{font},
                                  [](void* p) { delete static_cast<SoftFontHolder*>(p); });
    soft.text.clear();
    if (font->characters) {
      soft.text.assign(mono.utf8.begin(), mono.utf8.end());
      for (size_t code = 0; code < soft.text.size(); ++code) {
        const char32_t ch = (*font->characters)[code];
        if (ch == 0) continue;
        soft.text[code].clear();
        platform::appendUtf8(soft.text[code], ch);
      }
    }
    return soft;
  }
};

CairoPageOutput::CairoPageOutput(std::unique_ptr<State> state) : state_(std::move(state)) {}

CairoPageOutput::~CairoPageOutput() {
  std::string ignored;
  close(ignored);
}

std::unique_ptr<CairoPageOutput> CairoPageOutput::open(const std::string& path, std::string& error,
                                                       PaperSize sheet) {
  const std::optional<Kind> kind = kindOf(path);
  if (!kind) {
    error = path + ": the output must end in .png, .ps or .svg";
    return nullptr;
  }
  return openAs(*kind, path, false, error, sheet);
}

std::unique_ptr<CairoPageOutput> CairoPageOutput::openRaster(PaperSize sheet) {
  std::string error;
  return openAs(Kind::png, "the sheets in memory", true, error, sheet);
}

CairoPageOutput::Raster CairoPageOutput::lastSheet() const {
  const State& s = *state_;
  if (!s.raster || !s.sheetEnded) return {};
  return {cairo_image_surface_get_data(s.surface), cairo_image_surface_get_width(s.surface),
          cairo_image_surface_get_height(s.surface), cairo_image_surface_get_stride(s.surface)};
}

std::unique_ptr<CairoPageOutput> CairoPageOutput::openAs(Kind kind, const std::string& path, bool raster,
                                                         std::string& error, PaperSize sheet) {
  auto state = std::make_unique<State>();
  state->path = path;
  state->sheet = sheet;
  state->raster = raster;
  state->kind = kind;
  state->png = state->kind == Kind::png;
  if (state->kind == Kind::svg) {
    state->stem = path.substr(0, path.size() - 4);
    // Proves now that the sheets can be written, as for PNG.
    platform::ReplacementFile probe(state->svgName(1));
    if (!probe.ok()) {
      error = probe.error();
      return nullptr;
    }
    state->writeToFile();
    return std::unique_ptr<CairoPageOutput>(new CairoPageOutput(std::move(state)));
  }
  if (state->png) {
    if (!state->raster) {
      state->stem = path.substr(0, path.size() - 4);
      // Proves now that the sheets can be written, not at the first page's end.
      platform::ReplacementFile probe(state->pngName(1));
      if (!probe.ok()) {
        error = probe.error();
        return nullptr;
      }
    }
    state->surface =
        cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(std::lround(sheet.width / 72 * kPngDpi)),
                                   static_cast<int>(std::lround(sheet.height / 72 * kPngDpi)));
  } else {
    // Opened for writing here, so an output that cannot be written fails now.
    state->file = std::make_unique<platform::ReplacementFile>(path);
    if (!state->file->ok()) {
      error = state->file->error();
      return nullptr;
    }
    state->writeToFile();
    state->surface =
        cairo_ps_surface_create_for_stream(writeToStream, &state->write, sheet.width, sheet.height);
  }
  if (cairo_surface_status(state->surface) != CAIRO_STATUS_SUCCESS) {
    error = path + ": " + cairo_status_to_string(cairo_surface_status(state->surface));
    return nullptr;
  }
  state->cr = cairo_create(state->surface);
  if (state->png) cairo_scale(state->cr, kPngDpi / 72, kPngDpi / 72);
  cairo_set_source_rgb(state->cr, 0, 0, 0);
  return std::unique_ptr<CairoPageOutput>(new CairoPageOutput(std::move(state)));
}

void CairoPageOutput::drawText(const TextRun& run) {
  State& s = *state_;
  if (failed_ || closed_ || run.bytes.empty()) return;
  if (!s.pageStarted && !startPage()) return;
  cairo_t* cr = s.cr;
  const size_t n = run.bytes.size();
  s.glyphs.resize(n);
  cairo_matrix_t matrix;
  const std::string* text = s.mono.utf8.data();
  if (run.font) {
    const State::SoftFace& soft = s.softFace(run.font);
    if (!soft.text.empty()) text = soft.text.data();
    cairo_set_font_face(cr, soft.face);
    cairo_matrix_init_scale(&matrix, kDot, kDot);
    for (size_t i = 0; i < n; ++i) {
      s.glyphs[i] = {static_cast<uint8_t>(run.bytes[i]), run.xs[i], run.baseline};
    }
  } else {
    if (s.mono.advance <= 0) {
      // No usable system font: a block for each character, so the layout
      // still shows.
      for (size_t i = 0; i < n; ++i) {
        cairo_rectangle(cr, run.xs[i] + run.advance * 0.15, run.top + run.height * 0.2, run.advance * 0.7,
                        run.height * 0.56);
      }
      cairo_fill(cr);
      return;
    }
    cairo_set_font_face(cr, s.mono.face);
    cairo_matrix_init_scale(&matrix, run.advance / s.mono.advance, run.height);
    const double baseline = run.top + kBuiltInBaseline * run.height;
    for (size_t i = 0; i < n; ++i) {
      s.glyphs[i] = {s.mono.glyph[static_cast<uint8_t>(run.bytes[i])], run.xs[i], baseline};
    }
  }
  cairo_set_font_matrix(cr, &matrix);
  if (s.png) {
    cairo_show_glyphs(cr, s.glyphs.data(), static_cast<int>(n));
    return;
  }
  // PostScript and SVG get the characters too, so their text can be found:
  // a soft font's as its header names them.
  s.text.clear();
  s.clusters.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const std::string& u = text[static_cast<uint8_t>(run.bytes[i])];
    s.text += u;
    s.clusters[i] = {static_cast<int>(u.size()), 1};
  }
  cairo_show_text_glyphs(cr, s.text.data(), static_cast<int>(s.text.size()), s.glyphs.data(),
                         static_cast<int>(n), s.clusters.data(), static_cast<int>(n),
                         static_cast<cairo_text_cluster_flags_t>(0));
}

bool CairoPageOutput::startPage() {
  State& s = *state_;
  if (s.kind == Kind::svg && !s.startSvgSheet()) {
    failed_ = true;
    return false;
  }
  s.startPage();
  return true;
}

void CairoPageOutput::endPage() {
  State& s = *state_;
  if (failed_ || closed_) return;
  if (!s.pageStarted && !startPage()) return;
  ++s.pagesWritten;
  if (s.raster) {
    // The pixels stay for lastSheet; the next sheet is made paper whole.
    cairo_surface_flush(s.surface);
    s.sheetEnded = true;
    s.painted = false;
  } else if (s.kind == Kind::svg) {
    if (!s.endSvgSheet()) failed_ = true;
  } else if (s.png) {
    cairo_surface_flush(s.surface);
    std::string error;
    if (!writePngSheet(s.pngName(s.pagesWritten), cairo_image_surface_get_data(s.surface),
                       cairo_image_surface_get_width(s.surface), cairo_image_surface_get_height(s.surface),
                       cairo_image_surface_get_stride(s.surface), error, &s.inked)) {
      failed_ = true;
      s.painted = false;  // the inked rows may not all have been found
    }
  } else {
    cairo_show_page(s.cr);
    if (cairo_surface_status(s.surface) != CAIRO_STATUS_SUCCESS) failed_ = true;
  }
  s.pageStarted = false;
}

bool CairoPageOutput::close(std::string& error) {
  if (closed_) return !failed_;
  closed_ = true;
  State& s = *state_;
  if (s.kind == Kind::svg) {
    s.file.reset();  // a sheet never ended is not written
  } else if (!s.png) {
    cairo_destroy(s.cr);
    s.cr = nullptr;
    cairo_surface_finish(s.surface);
    if (cairo_surface_status(s.surface) != CAIRO_STATUS_SUCCESS) failed_ = true;
    std::string why;
    if (s.file && !failed_ && !s.file->write(s.pending)) failed_ = true;
    if (s.file && !failed_ && !s.file->commit(false, why)) failed_ = true;
  }
  if (failed_) error = s.path + ": the pages could not be written";
  return !failed_;
}

void CairoPageOutput::discard() {
  if (closed_) return;
  closed_ = true;
  State& s = *state_;
  if (!s.png && s.cr) {
    cairo_destroy(s.cr);
    s.cr = nullptr;
    cairo_surface_finish(s.surface);
  }
  s.file.reset();  // never given its name
}

}  // namespace tf
