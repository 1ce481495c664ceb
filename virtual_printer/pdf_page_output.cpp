#include "virtual_printer/pdf_page_output.h"

#include <cairo.h>
#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/cp437.h"
#include "virtual_printer/builtin_face.h"

namespace tf {
namespace {

constexpr double kDot = 72.0 / 300;  // a soft font's dot in points
constexpr size_t kFileBuffer = 1 << 16;
// Soft fonts still being drawn whose font objects wait for the end: a
// stream that keeps downloading fonts of new identifiers has its older
// fonts written out past this many (a later use of one starts a new font).
constexpr size_t kMaxLiveFonts = 320;
// The built-in face's outlines are written in thousandths of its em.
constexpr double kOutlineUnits = 1000;
// Positions within this of each other are the same.
constexpr double kSame = 1e-6;
// The pages handed to the writing thread that may wait for it.
constexpr size_t kPagesWaiting = 4;
// The most blanks a line's string starts with in place of a move.
constexpr double kMaxLeadingBlanks = 400;
// The compression of the pages' text: deflate's default, where its speed
// and its size meet (the strongest level saves 2 % for twice the time).
constexpr int kLevel = 6;
// Streams shorter than this (a small glyph's bitmap) are written as they
// are: the compressed form would be no shorter.
constexpr size_t kCompressFrom = 128;

enum Object : int { kCatalog = 1, kPages = 2, kResources = 3, kInfo = 4, kFirstFree = 5 };

void appendInt(std::string& out, int64_t value) {
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, end);
}

// A number with at most decimals digits after the point, without trailing
// zeros: how PDF writes reals.
void appendNumber(std::string& out, double value, int decimals = 4) {
  static constexpr int64_t kScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
  const int64_t scale = kScale[decimals];
  int64_t fixed = std::llround(value * static_cast<double>(scale));
  if (fixed < 0) {
    out += '-';
    fixed = -fixed;
  }
  appendInt(out, fixed / scale);
  int64_t fraction = fixed % scale;
  if (fraction == 0) return;
  int digits = decimals;
  while (fraction % 10 == 0) {
    fraction /= 10;
    --digits;
  }
  char buffer[8];
  for (int i = digits - 1; i >= 0; --i) {
    buffer[i] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  out += '.';
  out.append(buffer, static_cast<size_t>(digits));
}

void appendRef(std::string& out, int object) {
  appendInt(out, object);
  out += " 0 R";
}

// The bytes a literal string cannot hold as they are.
constexpr std::array<bool, 256> kEscaped = [] {
  std::array<bool, 256> escaped{};
  for (const uint8_t b : {'(', ')', '\\', '\r', '\n'}) escaped[b] = true;
  return escaped;
}();

// A byte inside a literal string.
void appendStringByte(std::string& out, uint8_t b) {
  switch (b) {
    case '(':
    case ')':
    case '\\': out += '\\'; break;
    case '\r': out += "\\r"; return;
    case '\n': out += "\\n"; return;
    default: break;
  }
  out += static_cast<char>(b);
}

void appendUtf16Hex(std::string& out, char32_t ch) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  auto unit = [&](uint32_t u) {
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 0xF];
  };
  if (ch >= 0x10000) {
    const uint32_t v = static_cast<uint32_t>(ch) - 0x10000;
    unit(0xD800 + (v >> 10));
    unit(0xDC00 + (v & 0x3FF));
  } else {
    unit(static_cast<uint32_t>(ch));
  }
}

struct Box {
  double left = 0, bottom = 0, right = 0, top = 0;
  bool empty = true;
  void add(double x0, double y0, double x1, double y1) {
    if (empty) {
      *this = {x0, y0, x1, y1, false};
      return;
    }
    left = std::min(left, x0);
    bottom = std::min(bottom, y0);
    right = std::max(right, x1);
    top = std::max(top, y1);
  }
};

// A font of the document: the built-in face, or one version of a soft font.
struct PdfFont {
  int number = 0;  // its resource name, /F<number>
  int object = 0;  // its font dictionary, written when the font is done
  std::shared_ptr<const SoftFont> soft;
  std::array<int, 256> proc{};      // each code's glyph procedure; 0: not used yet
  std::array<double, 256> width{};  // each code's advance in glyph units
  Box box;
};

}  // namespace

// A text run as the printer placed it, its font named by its address: the
// page holds the fonts themselves, once each, so a run costs no count of
// its font's owners (which two threads would contend for).  Its characters
// and their places are the page's, from first on.
struct PlacedRun {
  const SoftFont* font = nullptr;
  double top = 0, height = 0, baseline = 0, advance = 0;
  size_t first = 0, size = 0;
};

// A page's text runs on their way to the thread that writes them.  The
// characters of all the runs are in one string and their places in one
// array, read in order by the other thread (a buffer for each run would
// be a cache miss for each); they keep their room from page to page.
struct PageRuns {
  std::vector<PlacedRun> runs;
  std::string bytes;
  std::vector<double> xs;
  std::vector<std::shared_ptr<const SoftFont>> fonts;  // every font of the runs

  void add(const TextRun& run) {
    runs.push_back(
        {run.font.get(), run.top, run.height, run.baseline, run.advance, bytes.size(), run.bytes.size()});
    bytes += run.bytes;
    xs.insert(xs.end(), run.xs.begin(), run.xs.end());
    if (run.font && (fonts.empty() || fonts.back() != run.font) &&
        std::find(fonts.begin(), fonts.end(), run.font) == fonts.end())
      fonts.push_back(run.font);
  }
  const std::shared_ptr<const SoftFont>& owner(const SoftFont* font) const {
    return *std::find_if(fonts.begin(), fonts.end(), [font](const auto& f) { return f.get() == font; });
  }
  std::string_view bytesOf(const PlacedRun& run) const { return {bytes.data() + run.first, run.size}; }
  const double* xsOf(const PlacedRun& run) const { return xs.data() + run.first; }
  void clear() {
    runs.clear();
    bytes.clear();
    xs.clear();
    fonts.clear();
  }
};

struct PdfPageOutput::State {
  double pageWidth = paperSize(Paper::letter).width;
  double pageHeight = paperSize(Paper::letter).height;
  Writer write;
  std::string path;
  std::unique_ptr<platform::ReplacementFile> file;
  bool failed = false;  // a write failed: the caller's thread alone looks at it
  bool closed = false;

  // The pages are written in a thread of their own while the printer goes
  // on placing the next one: the caller's thread hands it each page's runs
  // and takes the bytes it has made, which it alone writes (a CUPS job's
  // writes may wait on the user).  Everything below the lock's members
  // belongs to that thread until it has been joined.
  std::thread worker;
  std::mutex lock;
  std::condition_variable work;                  // the thread waits for a page
  std::condition_variable room;                  // the caller's thread waits for the thread
  bool threadWaits = false;                      // and tells the other when it does, so
  bool callerWaits = false;                      // neither wakes one that does not wait
  std::deque<std::unique_ptr<PageRuns>> queued;  // pages to write, in order
  std::vector<std::unique_ptr<PageRuns>> spare;  // pages written, for their room
  bool busy = false;                             // the thread is writing a page
  bool stopping = false;
  std::string ready;  // bytes made, for the caller's thread to write
  std::exception_ptr thrown;
  std::unique_ptr<PageRuns> filling = std::make_unique<PageRuns>();

  std::string out;                               // bytes not yet handed to write
  uint64_t sent = 0;                             // bytes handed to write before out
  std::vector<uint64_t> offsets{0, 0, 0, 0, 0};  // by object number
  std::vector<int> pages;                        // page objects, in order

  std::unique_ptr<BuiltInFace> face;
  cairo_surface_t* outlineSurface = nullptr;  // to read the face's outlines through
  cairo_t* outlines = nullptr;
  std::unique_ptr<PdfFont> builtIn;
  std::unordered_map<const SoftFont*, std::unique_ptr<PdfFont>> softFonts;
  PdfFont* lastSoft = nullptr;
  int nextFontNumber = 1;
  std::vector<std::pair<int, int>> fontResources;  // every font's number and object

  libdeflate_compressor* compressor = nullptr;
  std::string compressed;

  // The page being made: its content, and the text state it has set.
  std::string content;
  bool inText = false;
  const PdfFont* font = nullptr;
  double fontSize = 0;
  double scaleX = 0, scaleY = 0;  // the text matrix's
  bool lineSet = false;
  double lineX = 0, lineY = 0;  // where the last line of text starts, in points
  double leading = 0;           // as set with TL
  double textX = 0, textY = 0;  // where the text drawn last ends

  ~State() {
    settle(true);
    if (compressor) libdeflate_free_compressor(compressor);
    if (outlines) cairo_destroy(outlines);
    if (outlineSurface) cairo_surface_destroy(outlineSurface);
  }

  int newObject() {
    offsets.push_back(0);
    return static_cast<int>(offsets.size() - 1);
  }
  void beginObject(int object) {
    offsets[static_cast<size_t>(object)] = sent + out.size();
    appendInt(out, object);
    out += " 0 obj\n";
  }
  void endObject() { out += "\nendobj\n"; }
  void streamObject(int object, std::string_view dictionary, std::string_view data) {
    beginObject(object);
    out += "<< /Length ";
    appendInt(out, static_cast<int64_t>(data.size()));
    out += dictionary;
    out += " >>\nstream\n";
    out += data;
    out += "\nendstream";
    endObject();
  }

  // A stream compressed, unless it is too short to gain by it.
  void compressedStream(int object, std::string_view data) {
    if (compressor && data.size() >= kCompressFrom) {
      compressed.resize(libdeflate_zlib_compress_bound(compressor, data.size()));
      const size_t size = libdeflate_zlib_compress(compressor, data.data(), data.size(), compressed.data(),
                                                   compressed.size());
      if (size > 0 && size < data.size()) {
        streamObject(object, " /Filter /FlateDecode", std::string_view(compressed.data(), size));
        return;
      }
    }
    streamObject(object, "", data);
  }

  // Hands what is made so far to the caller's thread, in pieces of a size
  // worth a write unless told to.
  void flush(bool now) {
    if (out.empty() || (!now && out.size() < kFileBuffer)) return;
    sent += out.size();
    std::lock_guard<std::mutex> held(lock);
    ready += out;
    out.clear();
  }

  // The bytes made so far, written on the caller's thread.
  void writeReady() {
    std::string bytes;
    {
      std::lock_guard<std::mutex> held(lock);
      bytes.swap(ready);
    }
    if (!failed && !bytes.empty() && !write(bytes)) failed = true;
  }

  // The writing thread: each page's runs drawn and the page finished.
  void writePages() {
    std::unique_lock<std::mutex> held(lock);
    for (;;) {
      while (!stopping && queued.empty()) {
        threadWaits = true;
        work.wait(held);
        threadWaits = false;
      }
      if (queued.empty()) return;
      std::unique_ptr<PageRuns> page = std::move(queued.front());
      queued.pop_front();
      busy = true;
      held.unlock();
      try {
        for (const PlacedRun& run : page->runs) drawPlaced(run, *page);
        finishPage();
      } catch (...) {
        held.lock();
        if (!thrown) thrown = std::current_exception();
        held.unlock();
      }
      page->clear();
      held.lock();
      busy = false;
      spare.push_back(std::move(page));
      if (callerWaits) room.notify_one();
    }
  }

  // Waits until every page handed over is written; with stop, the thread
  // then ends.
  void settle(bool stop) {
    if (!worker.joinable()) return;
    {
      std::unique_lock<std::mutex> held(lock);
      waitForRoom(held, [&] { return queued.empty() && !busy; });
      if (!stop) return;
      stopping = true;
    }
    work.notify_one();
    worker.join();
  }

  template <typename Done>
  void waitForRoom(std::unique_lock<std::mutex>& held, Done done) {
    while (!done()) {
      callerWaits = true;
      room.wait(held);
      callerWaits = false;
    }
  }

  // A failure of the writing thread (it ran out of memory) fails the output.
  void takeThrown() {
    std::lock_guard<std::mutex> held(lock);
    if (thrown) failed = true;
    thrown = nullptr;
  }

  void drawPlaced(const PlacedRun& run, const PageRuns& page) {
    if (!run.font && face->advance <= 0) {
      drawBlocks(run, page);
    } else {
      drawRun(run, page);
    }
  }

  void start() {
    out += "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    builtIn = std::make_unique<PdfFont>();
    compressor = libdeflate_alloc_compressor(kLevel);
    worker = std::thread([this] { writePages(); });
  }

  // The built-in face, found when a page first needs it: a job all in soft
  // fonts never asks the system's fonts.
  const BuiltInFace& builtInFace() {
    if (face) return *face;
    face = std::make_unique<BuiltInFace>();
    outlineSurface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    // The outlines at a size of a thousand, so that cairo's fixed-point
    // paths keep their shapes to a thousandth of an em.
    outlines = cairo_create(outlineSurface);
    cairo_set_font_face(outlines, face->face);
    cairo_set_font_size(outlines, kOutlineUnits);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(outlines, options);
    cairo_font_options_destroy(options);
    return *face;
  }

  PdfFont& fontFor(const SoftFont* key, const PageRuns& page) {
    if (!key) return *builtIn;
    if (lastSoft && lastSoft->soft.get() == key) return *lastSoft;
    auto found = softFonts.find(key);
    if (found != softFonts.end()) return *(lastSoft = found->second.get());
    // A new version of a font comes with a download: the one before it is
    // drawn no more and is written now.
    const bool all = softFonts.size() >= kMaxLiveFonts;
    if (finishSoftFonts([&](const PdfFont& f) { return all || f.soft->id == key->id; }))
      font = nullptr;  // the page's font may be one of them
    auto made = std::make_unique<PdfFont>();
    made->soft = page.owner(key);
    PdfFont* fresh = made.get();
    softFonts.emplace(key, std::move(made));
    return *(lastSoft = fresh);
  }

  // Writes the soft fonts that which picks and forgets them, in the order
  // they were first drawn (so the same stream always makes the same PDF);
  // true when there were any.
  template <typename Which>
  bool finishSoftFonts(Which which) {
    std::vector<PdfFont*> done;
    for (const auto& [key, f] : softFonts) {
      if (which(*f)) done.push_back(f.get());
    }
    std::sort(done.begin(), done.end(),
              [](const PdfFont* a, const PdfFont* b) { return a->object < b->object; });
    for (PdfFont* f : done) {
      if (f == lastSoft) lastSoft = nullptr;
      const SoftFont* key = f->soft.get();
      finishFont(*f);
      softFonts.erase(key);
    }
    return !done.empty();
  }

  void assignNames(PdfFont& f) {
    if (f.object != 0) return;
    f.number = nextFontNumber++;
    f.object = newObject();
    fontResources.emplace_back(f.number, f.object);
  }

  // The glyph procedure of a code, written at its first use.
  void useGlyph(PdfFont& f, uint8_t code) {
    if (f.proc[code] != 0) return;
    assignNames(f);
    const int object = newObject();
    f.proc[code] = object;
    std::string glyph;
    if (f.soft) {
      const SoftFont& font = *f.soft;
      const SoftGlyph* g = font.glyphs[code].get();
      const double advance = g && font.proportional ? g->deltaXQuarterDots / 4.0 : font.pitchDots;
      f.width[code] = advance;
      appendNumber(glyph, advance);
      if (g == nullptr || g->width <= 0 || g->height <= 0) {
        glyph += " 0 0 0 0 0 d1";
      } else {
        // Rows from the top, one sample a dot, 1 for ink; its top-left
        // corner left dots right of the reference point and top dots above.
        const int bottom = g->top - g->height;
        f.box.add(g->left, bottom, g->left + g->width, g->top);
        for (const int v : {0, g->left, bottom, g->left + g->width, g->top}) {
          glyph += ' ';
          appendInt(glyph, v);
        }
        glyph += " d1\n";
        for (const int v : {g->width, 0, 0, g->height, g->left, bottom}) {
          appendInt(glyph, v);
          glyph += ' ';
        }
        glyph += "cm\nBI /IM true /W ";
        appendInt(glyph, g->width);
        glyph += " /H ";
        appendInt(glyph, g->height);
        glyph += " /BPC 1 /D [1 0] ID ";
        glyph.append(reinterpret_cast<const char*>(g->rows.data()), g->rows.size());
        glyph += "\nEI";
      }
    } else {
      f.width[code] = face->advance * kOutlineUnits;
      outlineOf(face->glyph[code], f, glyph);
    }
    compressedStream(object, glyph);
  }

  // The built-in face's glyph as a filled outline, in thousandths of an em
  // from the reference point, y upwards.
  void outlineOf(unsigned long index, PdfFont& f, std::string& glyph) {
    cairo_new_path(outlines);
    cairo_glyph_t g{index, 0, 0};
    cairo_glyph_path(outlines, &g, 1);
    cairo_path_t* path = cairo_copy_path(outlines);
    std::string body;
    Box box;
    auto point = [&](const cairo_path_data_t& p) {
      const double x = p.point.x, y = -p.point.y;
      box.add(x, y, x, y);
      appendNumber(body, x, 1);
      body += ' ';
      appendNumber(body, y, 1);
      body += ' ';
    };
    for (int i = 0; path->status == CAIRO_STATUS_SUCCESS && i < path->num_data;
         i += path->data[i].header.length) {
      const cairo_path_data_t* d = &path->data[i];
      switch (d->header.type) {
        case CAIRO_PATH_MOVE_TO:
          point(d[1]);
          body += "m\n";
          break;
        case CAIRO_PATH_LINE_TO:
          point(d[1]);
          body += "l\n";
          break;
        case CAIRO_PATH_CURVE_TO:
          point(d[1]);
          point(d[2]);
          point(d[3]);
          body += "c\n";
          break;
        case CAIRO_PATH_CLOSE_PATH: body += "h\n"; break;
      }
    }
    cairo_path_destroy(path);
    appendNumber(glyph, face->advance * kOutlineUnits);
    if (box.empty) {
      glyph += " 0 0 0 0 0 d1";
      return;
    }
    f.box.add(box.left, box.bottom, box.right, box.top);
    glyph += " 0 ";
    for (const double v :
         {std::floor(box.left), std::floor(box.bottom), std::ceil(box.right), std::ceil(box.top)}) {
      appendNumber(glyph, v);
      glyph += ' ';
    }
    glyph += "d1\n";
    glyph += body;
    glyph += 'f';
  }

  char32_t characterOf(const PdfFont& f, int code) const {
    if (f.soft && f.soft->characters && (*f.soft->characters)[static_cast<size_t>(code)] != 0)
      return (*f.soft->characters)[static_cast<size_t>(code)];
    return code < 32 ? U'?' : platform::cp437ToUnicode(static_cast<uint8_t>(code));
  }

  // The font dictionary of the glyphs used, with the text of each code.
  void finishFont(PdfFont& f) {
    if (f.object == 0) return;  // never drawn
    int first = -1, last = -1;
    for (int code = 0; code < 256; ++code) {
      if (f.proc[static_cast<size_t>(code)] == 0) continue;
      if (first < 0) first = code;
      last = code;
    }
    std::string cmap =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
        "1 begincodespacerange <00> <FF> endcodespacerange\n";
    std::vector<int> used;
    for (int code = first; code <= last; ++code) {
      if (f.proc[static_cast<size_t>(code)] != 0) used.push_back(code);
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < used.size(); i += 100) {
      const size_t n = std::min<size_t>(100, used.size() - i);
      appendInt(cmap, static_cast<int64_t>(n));
      cmap += " beginbfchar\n";
      for (size_t k = i; k < i + n; ++k) {
        cmap += '<';
        cmap += kHex[used[k] >> 4];
        cmap += kHex[used[k] & 15];
        cmap += "> <";
        appendUtf16Hex(cmap, characterOf(f, used[k]));
        cmap += ">\n";
      }
      cmap += "endbfchar\n";
    }
    cmap += "endcmap CMapName currentdict /CMap defineresource pop end end";
    const int toUnicode = newObject();
    compressedStream(toUnicode, cmap);

    beginObject(f.object);
    out += "<< /Type /Font /Subtype /Type3 /FontMatrix [";
    out += f.soft ? "1 0 0 1 0 0" : "0.001 0 0 0.001 0 0";
    out += "] /FontBBox [";
    for (const double v : {f.box.left, f.box.bottom, f.box.right, f.box.top}) {
      appendNumber(out, f.box.empty ? 0 : v);
      out += ' ';
    }
    out += "]\n/Resources << >> /FirstChar ";
    appendInt(out, first);
    out += " /LastChar ";
    appendInt(out, last);
    out += "\n/Widths [";
    for (int code = first; code <= last; ++code) {
      appendNumber(out, f.width[static_cast<size_t>(code)]);
      out += ' ';
    }
    out += "]\n/Encoding << /Type /Encoding /Differences [";
    int next = -1;
    for (const int code : used) {
      if (code != next) {
        out += ' ';
        appendInt(out, code);
      }
      out += " /g";
      appendInt(out, code);
      next = code + 1;
    }
    out += "] >>\n/CharProcs <<";
    for (const int code : used) {
      out += " /g";
      appendInt(out, code);
      out += ' ';
      appendRef(out, f.proc[static_cast<size_t>(code)]);
    }
    out += " >>\n/ToUnicode ";
    appendRef(out, toUnicode);
    out += " >>";
    endObject();
    f = PdfFont{};
  }

  void beginText() {
    if (inText) return;
    content += "BT\n";
    inText = true;
    font = nullptr;
    lineSet = false;
  }
  void endText() {
    if (!inText) return;
    content += "ET\n";
    inText = false;
  }

  // No usable system font: a block for each character, so the layout still
  // shows.
  void drawBlocks(const PlacedRun& run, const PageRuns& page) {
    endText();
    const double* xs = page.xsOf(run);
    for (size_t i = 0; i < run.size; ++i) {
      const double x = xs[i];
      appendNumber(content, x + run.advance * 0.15);
      content += ' ';
      appendNumber(content, pageHeight - run.top - run.height * 0.76);
      content += ' ';
      appendNumber(content, run.advance * 0.7);
      content += ' ';
      appendNumber(content, run.height * 0.56);
      content += " re\n";
    }
    content += "f\n";
  }

  void drawRun(const PlacedRun& run, const PageRuns& page) {
    PdfFont& f = fontFor(run.font, page);
    // Text space: a soft font's glyphs are in dots, at the size of a dot;
    // the built-in face's em is stretched to the cell.
    double size = kDot, sx = 1, sy = 1, y = pageHeight - run.baseline;
    if (!run.font) {
      size = 1;
      sx = run.advance / face->advance;
      sy = run.height;
      y = pageHeight - (run.top + kBuiltInBaseline * run.height);
    }
    const std::string_view text = page.bytesOf(run);
    const double* xs = page.xsOf(run);
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) useGlyph(f, static_cast<uint8_t>(text[i]));
    beginText();
    if (font != &f || fontSize != size) {
      content += "/F";
      appendInt(content, f.number);
      content += ' ';
      appendNumber(content, size);
      content += " Tf\n";
      font = &f;
      fontSize = size;
    }
    // Text that goes on where the text before it ended needs no move (a
    // line whose characters switch fonts); a line below the last one at its
    // left edge is the next line, as far down as the leading says; a soft
    // font's text is moved from the start of the line before (in whole
    // dots); anything else is placed where it is.
    const double x = xs[0];
    bool nextLine = false;
    const bool sameScale = lineSet && sx == scaleX && sy == scaleY;
    const double unit = size * sx;                                      // points a unit of text space
    const double perWidth = (run.font ? 1 : 1 / kOutlineUnits) * unit;  // points a unit of width
    // A line that starts some blanks right of the line before (an indented
    // line, the right column's text where the left one is empty) is the
    // next line too, its string led by those blanks: a blank costs less
    // than a move.
    size_t blanks = 0;
    if (sameScale && lineY - y > kSame && x - lineX > kSame) {
      useGlyph(f, ' ');
      const double blank = f.width[' '] * perWidth;
      const double count = blank > kSame ? (x - lineX) / blank : 0;
      const double whole = std::round(count);
      if (whole >= 1 && whole <= kMaxLeadingBlanks && std::fabs(count - whole) * blank < kSame) {
        blanks = static_cast<size_t>(whole);
      }
    }
    if (sameScale && std::fabs(x - textX) < kSame && std::fabs(y - textY) < kSame) {
      // in place
    } else if (sameScale && (std::fabs(x - lineX) < kSame || blanks > 0) && lineY - y > kSame) {
      const double step = (lineY - y) / sy;
      if (std::fabs(step - leading) > kSame) {
        std::string number;
        appendNumber(number, step, 6);
        leading = std::stod(number);
        content += number;
        content += " TL\n";
      }
      nextLine = true;
      if (blanks == 0) lineX = x;
      lineY = y;
    } else if (sameScale && sx == 1 && sy == 1) {
      appendNumber(content, x - lineX);
      content += ' ';
      appendNumber(content, y - lineY);
      content += " Td\n";
      lineX = x;
      lineY = y;
    } else {
      for (const double v : {sx, 0.0, 0.0, sy, x, y}) {
        appendNumber(content, v);
        content += ' ';
      }
      content += "Tm\n";
      scaleX = sx;
      scaleY = sy;
      lineSet = true;
      lineX = x;
      lineY = y;
    }
    // The characters, with a shift wherever one is not where the one before
    // it ends (in thousandths of text space).
    bool shifted = false;
    const size_t mark = content.size();
    content += '(';
    if (nextLine) content.append(blanks, ' ');
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    size_t plain = 0;  // bytes from here on go into the string as they are
    for (size_t i = 0; i < n; ++i) {
      const uint8_t code = bytes[i];
      if (i > 0) {
        const double gap = xs[i] - xs[i - 1] - f.width[bytes[i - 1]] * perWidth;
        if (std::fabs(gap) > kSame) {
          content.append(text.data() + plain, i - plain);
          plain = i;
          content += ')';
          appendNumber(content, -gap / unit * 1000, 3);
          content += '(';
          shifted = true;
        }
      }
      if (kEscaped[code]) {
        content.append(text.data() + plain, i - plain);
        plain = i + 1;
        appendStringByte(content, code);
      }
    }
    content.append(text.data() + plain, n - plain);
    content += ')';
    const auto last = static_cast<uint8_t>(text[n - 1]);
    textX = xs[n - 1] + f.width[last] * (run.font ? 1 : 1 / kOutlineUnits) * unit;
    textY = y;
    if (shifted) {
      content.insert(mark, 1, '[');
      content += "]TJ\n";
      if (nextLine) content.insert(mark, "T*\n");
    } else {
      content += nextLine ? "'\n" : "Tj\n";
    }
  }

  void finishPage() {
    endText();
    const int contents = newObject(), page = newObject();
    compressedStream(contents, content);
    beginObject(page);
    out += "<< /Type /Page /Parent 2 0 R /Resources 3 0 R /Contents ";
    appendRef(out, contents);
    out += " >>";
    endObject();
    pages.push_back(page);
    content.clear();
    flush(false);
  }

  void finishDocument() {
    finishFont(*builtIn);
    finishSoftFonts([](const PdfFont&) { return true; });
    beginObject(kResources);
    out += "<< /Font <<";
    for (const auto& [number, object] : fontResources) {
      out += " /F";
      appendInt(out, number);
      out += ' ';
      appendRef(out, object);
      flush(false);
    }
    out += " >> >>";
    endObject();
    beginObject(kPages);
    out += "<< /Type /Pages /MediaBox [0 0 ";
    appendNumber(out, pageWidth);
    out += ' ';
    appendNumber(out, pageHeight);
    out += "] /Count ";
    appendInt(out, static_cast<int64_t>(pages.size()));
    out += "\n/Kids [";
    for (size_t i = 0; i < pages.size(); ++i) {
      out += i % 10 == 0 ? '\n' : ' ';
      appendRef(out, pages[i]);
      flush(false);
    }
    out += "] >>";
    endObject();
    beginObject(kCatalog);
    out += "<< /Type /Catalog /Pages 2 0 R >>";
    endObject();
    beginObject(kInfo);
    out += "<< /Creator (tersefile) /Producer (tersefile) >>";
    endObject();
    const uint64_t xref = sent + out.size();
    out += "xref\n0 ";
    appendInt(out, static_cast<int64_t>(offsets.size()));
    out += "\n0000000000 65535 f \n";
    for (size_t i = 1; i < offsets.size(); ++i) {
      char entry[21];
      const std::string number = std::to_string(offsets[i]);
      std::fill(entry, entry + 10, '0');
      std::copy(number.begin(), number.end(), entry + 10 - number.size());
      std::copy_n(" 00000 n \n", 10, entry + 10);
      out.append(entry, 20);
      flush(false);
    }
    out += "trailer\n<< /Size ";
    appendInt(out, static_cast<int64_t>(offsets.size()));
    out += " /Root 1 0 R /Info 4 0 R >>\nstartxref\n";
    appendInt(out, static_cast<int64_t>(xref));
    out += "\n%%EOF\n";
    flush(true);
  }
};

PdfPageOutput::PdfPageOutput(std::unique_ptr<State> state) : state_(std::move(state)) {}

PdfPageOutput::~PdfPageOutput() {
  std::string ignored;
  close(ignored);
}

std::unique_ptr<PdfPageOutput> PdfPageOutput::open(const std::string& path, std::string& error,
                                                   PaperSize sheet) {
  auto file = std::make_unique<platform::ReplacementFile>(path);
  if (!file->ok()) {
    error = file->error();
    return nullptr;
  }
  platform::ReplacementFile* f = file.get();
  auto output = openStream([f](std::string_view bytes) { return f->write(bytes); }, sheet);
  output->state_->path = path;
  output->state_->file = std::move(file);
  return output;
}

std::unique_ptr<PdfPageOutput> PdfPageOutput::openStream(Writer write, PaperSize sheet) {
  auto state = std::make_unique<State>();
  state->path = "the PDF stream";
  state->write = std::move(write);
  state->pageWidth = sheet.width;
  state->pageHeight = sheet.height;
  state->start();
  return std::unique_ptr<PdfPageOutput>(new PdfPageOutput(std::move(state)));
}

bool PdfPageOutput::failed() const { return state_->failed; }

void PdfPageOutput::flush() {
  State& s = *state_;
  if (s.closed) return;
  s.settle(false);
  s.takeThrown();
  // The thread is idle: what it has made but not handed on goes too.
  s.flush(true);
  s.writeReady();
}

void PdfPageOutput::drawText(const TextRun& run) {
  State& s = *state_;
  if (s.failed || s.closed || run.bytes.empty() || run.xs.size() != run.bytes.size()) return;
  // Found here, before the writing thread needs it.
  if (!run.font) s.builtInFace();
  s.filling->add(run);
}

void PdfPageOutput::endPage() {
  State& s = *state_;
  if (s.failed || s.closed) return;
  bool wake = false;
  {
    std::unique_lock<std::mutex> held(s.lock);
    // A few pages at most wait: memory stays that of a few pages.
    s.waitForRoom(held, [&] { return s.queued.size() < kPagesWaiting; });
    s.queued.push_back(std::move(s.filling));
    wake = s.threadWaits;
    if (s.spare.empty()) {
      s.filling = std::make_unique<PageRuns>();
    } else {
      s.filling = std::move(s.spare.back());
      s.spare.pop_back();
    }
  }
  if (wake) s.work.notify_one();
  s.takeThrown();
  s.writeReady();
}

bool PdfPageOutput::close(std::string& error) {
  State& s = *state_;
  if (s.closed) return !s.failed;
  s.closed = true;
  s.settle(true);
  s.takeThrown();
  s.writeReady();
  if (!s.failed) {
    s.finishDocument();
    s.writeReady();
  }
  std::string why;
  if (s.file && !s.failed && !s.file->commit(false, why)) s.failed = true;
  if (s.failed) error = s.path + ": the pages could not be written";
  return !s.failed;
}

void PdfPageOutput::discard() {
  State& s = *state_;
  if (s.closed) return;
  s.closed = true;
  s.settle(true);
  s.file.reset();  // never given its name
}

}  // namespace tf
