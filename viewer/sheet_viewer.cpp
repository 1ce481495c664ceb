#include "viewer/sheet_viewer.h"

#include <algorithm>
#include <cstdint>

#include "core/number_form.h"
#include "ui/key_queue.h"
#include "ui/screen_text.h"
#include "viewer/sheet_picture.h"

namespace tf {
namespace {

constexpr int kLeastRows = 25, kLeastCols = 80;
// While sheets are still being counted, the status row is brought up to
// date this often.
constexpr double kCountingPoll = 0.1;
// A sheet's number has at most this many digits.
constexpr size_t kMostDigits = 9;

const char* const kKeys = "PgDn PgUp Home End  + - zoom  P print  Q quit";
const char* const kShortKeys = "PgDn PgUp Home End + - P Q";

const char* zoomName(Zoom zoom) {
  switch (zoom) {
    case Zoom::wholeSheet: return "";
    case Zoom::sheetWidth: return "width";
    case Zoom::dots: return "1:1";
  }
  return "";
}

class SheetViewer {
 public:
  SheetViewer(Console& console, SheetSource& sheets, const SheetViewerSetup& setup)
      : con_(console), sheets_(sheets), setup_(setup), wanted_(std::max<int64_t>(1, setup.firstSheet)) {}
  void run();

 private:
  // False when the key ends the viewer.
  bool handle(const std::string& key);
  void go(int64_t sheet);
  void goToNumber();
  void zoom(int step);
  void askToPrint();
  // Shows the wanted sheet once it is counted; says so when it never will be.
  void settle();
  void draw();
  void drawStatus();
  std::string statusText(int cols) const;
  uint8_t statusAttribute() const {
    return static_cast<uint8_t>(((setup_.foreColor & 7) << 4) | (setup_.backColor & 15));
  }
  void clearFrame() {
    con_.setColor(setup_.foreColor, setup_.backColor);
    con_.clearScreen();
  }

  Console& con_;
  SheetSource& sheets_;
  const SheetViewerSetup& setup_;
  int64_t shown_ = 0;       // the sheet on the screen, 0 before the first
  int64_t wanted_;          // the sheet asked for, which may not be counted yet
  bool wantsLast_ = false;  // End while counting: the last, once known
  int64_t drawn_ = 0;       // the sheet in the source's raster
  SheetRaster raster_;
  SheetView view_;
  SheetPicture picture_;
  bool pictureShown_ = false;
  std::string number_;   // digits typed
  std::string message_;  // in place of the status until the next key
  bool small_ = false;
  int64_t countShown_ = -1;  // the count the status row shows
};

void SheetViewer::run() {
  clearFrame();
  settle();
  draw();
  for (;;) {
    const bool waiting = sheets_.counting();
    // Keys typed before a resize are taken first, in the order they came.
    const std::string key = con_.waitKeyOrResize(waiting ? kCountingPoll : platform::kWaitForever);
    if (key.empty() && con_.takeResize()) {
      draw();
      continue;
    }
    if (key.empty()) {
      const int64_t before = shown_;
      settle();
      if (shown_ != before)
        draw();
      else if (sheets_.sheetsKnown() != countShown_ || !sheets_.counting())
        drawStatus();
      continue;
    }
    if (!handle(key)) break;
  }
  con_.removeImage();
  clearFrame();
  con_.flush();
}

bool SheetViewer::handle(const std::string& key) {
  const bool hadMessage = !message_.empty();
  message_.clear();
  if (small_) {
    if (key == "q" || key == "Q" || key == std::string(1, key::kEscape)) return false;
    return true;
  }
  if (!number_.empty()) {
    if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') {
      if (number_.size() < kMostDigits) number_ += key;
    } else if (key == std::string(1, key::kEnter)) {
      goToNumber();
      return true;
    } else if (key == std::string(1, key::kBackspace)) {
      number_.pop_back();
    } else if (key == std::string(1, key::kEscape)) {
      number_.clear();
    } else {
      number_.clear();
      return handle(key);
    }
    drawStatus();
    return true;
  }
  const int64_t last = sheets_.counting() ? -1 : sheets_.sheetsKnown();
  if (key == key::extended(key::kPageDown) || key == " ") {
    if (shown_ == last)
      con_.beep();
    else
      go(shown_ + 1);
  } else if (key == key::extended(key::kPageUp) || key == std::string(1, key::kBackspace)) {
    if (shown_ <= 1)
      con_.beep();
    else
      go(shown_ - 1);
  } else if (key == key::extended(key::kHome)) {
    go(1);
  } else if (key == key::extended(key::kEnd)) {
    wantsLast_ = true;
    settle();
    draw();
  } else if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') {
    number_ = key;
    drawStatus();
  } else if (key == "+" || key == "=") {
    zoom(1);
  } else if (key == "-") {
    zoom(-1);
  } else if (key == key::extended(key::kLeft) || key == key::extended(key::kRight) ||
             key == key::extended(key::kUp) || key == key::extended(key::kDown)) {
    if (!pictureShown_ || view_.zoom == Zoom::wholeSheet) return true;
    const double across = key == key::extended(key::kLeft)    ? -0.25
                          : key == key::extended(key::kRight) ? 0.25
                                                              : 0;
    const double down = key == key::extended(key::kUp) ? -0.25 : key == key::extended(key::kDown) ? 0.25 : 0;
    moveView(view_, picture_, across, down);
    draw();
  } else if (key == "p" || key == "P") {
    if (setup_.print && shown_ > 0) askToPrint();
  } else if (key == "q" || key == "Q" || key == std::string(1, key::kEscape)) {
    return false;
  } else if (hadMessage) {
    drawStatus();
  }
  return true;
}

void SheetViewer::go(int64_t sheet) {
  wantsLast_ = false;
  wanted_ = sheet;
  settle();
  draw();
}

void SheetViewer::goToNumber() {
  const int64_t n = std::stoll(number_);
  number_.clear();
  const int64_t known = sheets_.sheetsKnown();
  if (n >= 1 && (n <= known || sheets_.counting())) {
    go(n);
    return;
  }
  if (known > 0)
    message_ = "There is no sheet " + std::to_string(n) + ": the sheets are 1 to " + std::to_string(known);
  drawStatus();
}

void SheetViewer::zoom(int step) {
  const int z = std::clamp(static_cast<int>(view_.zoom) + step, 0, 2);
  if (z == static_cast<int>(view_.zoom)) {
    con_.beep();
    return;
  }
  // In from the whole sheet, the sheet is read from its top; otherwise the
  // middle of what shows stays where it is.
  if (view_.zoom == Zoom::wholeSheet) view_.centreY = 0;
  view_.zoom = static_cast<Zoom>(z);
  draw();
}

void SheetViewer::askToPrint() {
  message_ = "Print " + setup_.document + " on " + setup_.printer + " (Y/N)?";
  drawStatus();
  std::string key;
  for (;;) {
    con_.dropTypedAhead();
    key = con_.waitKeyOrResize();
    if (!con_.takeResize()) break;
    draw();
  }
  message_.clear();
  if (key != "y" && key != "Y") {
    drawStatus();
    return;
  }
  con_.removeImage();
  pictureShown_ = false;
  clearFrame();
  con_.flush();
  const std::string outcome = setup_.print();
  clearFrame();  // the print may have drawn on the screen
  message_ = outcome;
  draw();
}

void SheetViewer::settle() {
  // A sheet that is about to be counted is waited for a moment, so that it
  // shows at once when it comes.
  if (sheets_.counting() && (wantsLast_ || wanted_ > sheets_.sheetsKnown()))
    sheets_.awaitSheets(wantsLast_ ? INT64_MAX : wanted_);
  const int64_t known = sheets_.sheetsKnown();
  const bool counting = sheets_.counting();
  if (wantsLast_) {
    if (counting) return;
    wantsLast_ = false;
    wanted_ = known;
  }
  if (wanted_ == shown_) return;
  if (wanted_ <= known) {
    view_.centreY = 0;  // a new sheet shows from its top
    shown_ = wanted_;
    return;
  }
  if (counting) return;
  // Counted to the end without it.
  if (shown_ == 0 && known > 0) {
    shown_ = known;
  } else if (known > 0) {
    message_ =
        "There is no sheet " + std::to_string(wanted_) + ": the sheets are 1 to " + std::to_string(known);
  }
  wanted_ = shown_;
}

void SheetViewer::draw() {
  const platform::WindowSize window = con_.windowSize();
  small_ = window.rows < kLeastRows || window.cols < kLeastCols;
  if (small_) {
    con_.removeImage();
    pictureShown_ = false;
    clearFrame();
    con_.locate(1, 1);
    con_.printText("The window is " + std::to_string(window.cols) + " x " + std::to_string(window.rows) +
                   ": the sheets need 80 x 25 or more.");
    con_.locate(2, 1);
    con_.printText("Make it larger, or press Q to end.");
    con_.flush();
    return;
  }
  clearFrame();
  if (shown_ > 0 && drawn_ != shown_) {
    raster_ = sheets_.drawSheet(shown_);
    drawn_ = raster_.pixels ? shown_ : 0;
    if (!raster_.pixels) message_ = "Sheet " + std::to_string(shown_) + " cannot be drawn";
  }
  if (shown_ > 0 && raster_.pixels) {
    // A picture over other cells than the last leaves none of it behind.
    const platform::CellArea before = picture_.area;
    picture_ = sheetPicture(raster_, view_, window, window.rows - 1);
    if (pictureShown_ && !(picture_.area == before)) con_.removeImage();
    con_.showImage(picture_.image, picture_.area);
    pictureShown_ = true;
  } else if (pictureShown_) {
    con_.removeImage();
    pictureShown_ = false;
  }
  drawStatus();
}

void SheetViewer::drawStatus() {
  if (small_) return;
  const platform::WindowSize window = con_.windowSize();
  countShown_ = sheets_.sheetsKnown();
  con_.showWindowRow(window.rows, statusText(window.cols), statusAttribute());
}

std::string SheetViewer::statusText(int cols) const {
  if (!message_.empty()) return message_;
  if (!number_.empty()) return "Go to sheet: " + number_ + "  (Enter goes there, Esc does not)";
  const int64_t known = sheets_.sheetsKnown();
  const bool counting = sheets_.counting();
  if (shown_ == 0 || wantsLast_ || wanted_ != shown_) {
    if (!counting && known == 0) return "The document prints no sheet.  Q quits";
    return "Counting the sheets: " + groupedNumber(known) + " so far...";
  }
  return sheetStatusRow(setup_, shown_, known, counting, zoomName(view_.zoom), cols);
}

}  // namespace

std::string sheetStatusRow(const SheetViewerSetup& setup, int64_t sheet, int64_t sheets, bool counting,
                           const std::string& zoom, int cols) {
  const std::string head = "Sheet " + std::to_string(sheet) + " of " + std::to_string(sheets) +
                           (counting ? "+" : "") + (zoom.empty() ? "" : " (" + zoom + ")");
  const std::string tail = "printer " + setup.printerType + ", " + setup.paper;
  const auto width = static_cast<size_t>(std::max(cols, 0));
  // Two blanks between the parts, and at least two before the keys.
  std::string keys = kKeys;
  const size_t fixed = head.size() + 2 + tail.size() + 2;
  if (fixed + setup.document.size() + 2 + keys.size() > width) keys = kShortKeys;
  // The document gets the room there is; a name with hardly any is left out.
  const size_t room = width > fixed + 2 + keys.size() ? width - fixed - 2 - keys.size() : 0;
  std::string left = head + (room >= 6 ? "  " + shortenedFromLeft(setup.document, room) : "") + "  " + tail;
  if (left.size() + 2 + keys.size() > width)
    left.resize(width > keys.size() + 2 ? width - keys.size() - 2 : 0);
  std::string row = left + std::string(width - std::min(width, left.size() + keys.size()), ' ') + keys;
  if (row.size() > width) row.resize(width);
  return row;
}

void runSheetViewer(Console& console, SheetSource& sheets, const SheetViewerSetup& setup) {
  SheetViewer(console, sheets, setup).run();
}

}  // namespace tf
