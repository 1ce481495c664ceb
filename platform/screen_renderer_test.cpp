#include "platform/screen_renderer.h"

#include <gtest/gtest.h>

#include "platform/testing/render_test_fixtures.h"

namespace tf::platform {
namespace {

TEST(FrameRenderer, FirstFrameShowsEveryCell) {
  FrameRenderer renderer(xtermCaps());
  TerminalModel model(25, 80);
  Frame frame = sampleFrame();
  model.feed(renderer.render(frame, {}, {}));
  expectModelShows(model, frame, 25, 80);
  EXPECT_FALSE(model.cursorVisible);
}

TEST(FrameRenderer, SendsOnlyWhatChanged) {
  FrameRenderer renderer(xtermCaps());
  Frame frame = sampleFrame();
  renderer.render(frame, {}, {});
  EXPECT_EQ(renderer.render(frame, {}, {}), "");

  frame[10 * kScreenCols + 20] = {0x82, 0x4e};  // é, yellow on red
  EXPECT_EQ(renderer.render(frame, {}, {}), "\x1b[11;21H" + attributeSgr(xtermCaps(), 0x4e) + "\xc3\xa9");

  // Two changes on one row in the same colours: one move, one SGR.
  frame[3 * kScreenCols + 5] = {'a', 0x4e};
  frame[3 * kScreenCols + 6] = {'b', 0x4e};
  EXPECT_EQ(renderer.render(frame, {}, {}), "\x1b[4;6Hab");
}

TEST(FrameRenderer, SgrOnlyWhenTheAttributeChanges) {
  FrameRenderer renderer(xtermCaps());
  Frame frame;
  for (auto& c : frame) c = {'x', 0x17};
  for (int c = 0; c < 10; ++c) frame[c].attr = 0x70;
  std::string out = renderer.render(frame, {}, {});
  auto count = [&](const std::string& what) {
    int n = 0;
    for (size_t p = out.find(what); p != std::string::npos; p = out.find(what, p + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("\x1b[m"), 3);  // before the clear, then once per attribute
  // The clear's home, then one move at the start of each further row: the
  // cursor's place after the right margin is not relied on.
  EXPECT_EQ(count("H"), 25);
}

TEST(FrameRenderer, PointerIsShownOnlyOnTheDisplay) {
  FrameRenderer renderer(xtermCaps());
  TerminalModel model(25, 80);
  Frame frame = sampleFrame();
  model.feed(renderer.render(frame, {}, {true, 4, 9}));
  Cell under = frame[4 * kScreenCols + 9];
  EXPECT_EQ(model.at(4, 9), expectedGlyph({under.ch, static_cast<uint8_t>(under.attr ^ 0x77)}));
  model.printed = 0;
  model.feed(renderer.render(frame, {}, {true, 4, 10}));
  EXPECT_EQ(model.printed, 2);  // the old cell back, the new one inverted
  EXPECT_EQ(model.at(4, 9), expectedGlyph(under));
  model.feed(renderer.render(frame, {}, {}));
  expectModelShows(model, frame, 25, 80);
}

TEST(FrameRenderer, CursorShownOnlyWhenVisible) {
  FrameRenderer renderer(xtermCaps());
  TerminalModel model(25, 80);
  Frame frame = sampleFrame();
  model.feed(renderer.render(frame, {true, 12, 40}, {}));
  EXPECT_TRUE(model.cursorVisible);
  EXPECT_EQ(model.cursorRow(), 11);
  EXPECT_EQ(model.cursorCol(), 39);
  EXPECT_EQ(renderer.render(frame, {true, 12, 40}, {}), "");
  EXPECT_EQ(renderer.render(frame, {true, 12, 41}, {}), "\x1b[12;41H");
  model.feed(renderer.render(frame, {false, 12, 41}, {}));
  EXPECT_FALSE(model.cursorVisible);
}

TEST(FrameRenderer, InvalidateRepaintsEverything) {
  FrameRenderer renderer(xtermCaps());
  Frame frame = sampleFrame();
  renderer.render(frame, {}, {});
  renderer.invalidate();
  TerminalModel model(25, 80);  // a terminal showing something else
  std::string out = renderer.render(frame, {}, {});
  EXPECT_EQ(out.rfind("\x1b[m\x1b[H\x1b[2J", 0), 0u);
  model.feed(out);
  expectModelShows(model, frame, 25, 80);
}

TEST(FrameRenderer, SmallerTerminalShowsTheTopLeft) {
  FrameRenderer renderer(xtermCaps());
  renderer.setSize(20, 60);
  TerminalModel model(20, 60);  // fails on any text outside it
  Frame frame = sampleFrame();
  model.feed(renderer.render(frame, {true, 22, 70}, {true, 21, 5}));
  expectModelShows(model, frame, 20, 60);
  EXPECT_FALSE(model.cursorVisible);
  // Grown again: everything, with a clear first.
  renderer.setSize(30, 100);
  TerminalModel big(30, 100);
  big.feed(renderer.render(frame, {}, {}));
  expectModelShows(big, frame, 25, 80);
  EXPECT_EQ(big.at(27, 90).ch, U' ');
}

TEST(FrameRenderer, AfterAnotherProgramOnlyChangedCellsAreSentWithFreshModes) {
  FrameRenderer renderer(xtermCaps());
  Frame frame = sampleFrame();
  renderer.render(frame, {}, {});
  renderer.forgetModes();
  // Cell 0,1 has the attribute of cell 0,0, but the terminal's attribute,
  // cursor place and cursor visibility are unknown now.
  frame[1] = {'Z', frame[0].attr};
  EXPECT_EQ(renderer.render(frame, {}, {}),
            "\x1b[1;2H" + attributeSgr(xtermCaps(), frame[0].attr) + "Z\x1b[?25l");
}

TEST(FrameRenderer, LeavesTheLastCellOfATerminalThatWouldScroll) {
  TerminalCaps caps = xtermCaps();
  caps.deferredWrap = false;
  FrameRenderer renderer(caps);
  TerminalModel model(25, 80);
  Frame frame = sampleFrame();
  model.feed(renderer.render(frame, {}, {}));
  EXPECT_EQ(model.at(24, 79).ch, U' ');  // the clear's blank
  EXPECT_EQ(model.at(24, 78), expectedGlyph(frame[24 * kScreenCols + 78]));
}

TEST(FrameRenderer, RepositionsAfterAWideGlyph) {
  TerminalCaps caps = xtermCaps();
  caps.singleColumn[1] = false;  // say the terminal draws ☺ two columns wide
  FrameRenderer renderer(caps);
  Frame frame;
  frame[0] = {1, 7};
  std::string out = renderer.render(frame, {}, {});
  EXPECT_NE(out.find("\xe2\x98\xba\x1b[1;2H"), std::string::npos);
}

// Cells as the screen buffer writes characters beyond the code page: one of
// its own, a wide one with its right half after it.
Cell own(char32_t ch, uint8_t attr = 7, std::array<char32_t, 2> marks = {}) { return {'?', attr, ch, marks}; }
Cell half(uint8_t attr = 7) { return {' ', attr, kRightHalf}; }

TEST(FrameRenderer, WideCharactersAndCombiningMarksShowInTheirCells) {
  FrameRenderer renderer(xtermCaps());
  TerminalModel model(25, 80);
  Frame frame = sampleFrame();
  Cell* row = &frame[2 * kScreenCols];
  const Cell cells[] = {own(U'\u4e2d', 0x1e),
                        half(0x1e),
                        {'x', 0x1e},
                        own(U'\u0416', 0x1e),
                        {'e', 0x1e, 0, {U'\u0301', 0}},
                        own(U'\u05e9', 0x1e, {U'\u05b8', U'\u05c1'})};
  std::copy(std::begin(cells), std::end(cells), row);
  row[78] = own(U'\uac00', 0x1e);  // at the right edge
  row[79] = half(0x1e);
  std::string out = renderer.render(frame, {}, {});
  model.feed(out);
  expectModelShows(model, frame, 25, 80);
  // The cursor moves two columns over a wide character, none over a mark:
  // the text runs on without a move.
  const std::string run = "\u4e2dx\u0416e\u0301\u05e9\u05b8\u05c1";
  EXPECT_NE(out.find(run), std::string::npos);
  EXPECT_EQ(renderer.render(frame, {}, {}), "");
}

TEST(FrameRenderer, ACellChangedBesideAWideCharacterSendsTheWholeOfIt) {
  // Columns 10-13 of row 5, before and after; the model, which blanks a
  // wide character when either half is written over, must show the after.
  struct Case {
    const char* what;
    std::vector<Cell> before, after;
    std::string shown;  // what the model shows in columns 10-13, right halves left out
  } cases[] = {
      {"a wide character becomes two narrow ones", {own(U'\u4e2d'), half()}, {{'a', 7}, {'b', 7}}, "ab  "},
      {"two narrow ones become a wide one", {{'a', 7}, {'b', 7}}, {own(U'\u4e2d'), half()}, "\u4e2d  "},
      {"a wide character moves one cell on",
       {own(U'\u4e2d'), half()},
       {{' ', 7}, own(U'\u4e2d'), half()},
       " \u4e2d "},
      {"only the right half is written over: the left half, alone, shows as ?",
       {own(U'\u4e2d'), half()},
       {own(U'\u4e2d'), {'x', 7}},
       "?x  "},
      {"only the left half is written over: the right half, alone, is a blank",
       {own(U'\u4e2d'), half()},
       {{'y', 7}, half()},
       "y   "},
      {"two wide characters, the second replaced",
       {own(U'\u4e2d'), half(), own(U'\u6587'), half()},
       {own(U'\u4e2d'), half(), own(U'\u5b57'), half()},
       "\u4e2d\u5b57"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FrameRenderer renderer(xtermCaps());
    TerminalModel model(25, 80);
    Frame frame;
    std::copy(c.before.begin(), c.before.end(), &frame[5 * kScreenCols + 10]);
    model.feed(renderer.render(frame, {}, {}));
    std::fill_n(&frame[5 * kScreenCols + 10], 4, Cell{});
    std::copy(c.after.begin(), c.after.end(), &frame[5 * kScreenCols + 10]);
    model.feed(renderer.render(frame, {}, {}));
    std::string shown;
    for (int col = 10; col < 14; ++col)
      if (model.at(5, col).ch != kRightHalf) appendUtf8(shown, model.at(5, col).ch);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(model.at(5, 9).ch, U' ');
    EXPECT_EQ(model.at(5, 14).ch, U' ');
  }
}

TEST(FrameRenderer, ThePointerAndColoursCoverAWholeWideCharacter) {
  FrameRenderer renderer(xtermCaps());
  TerminalModel model(25, 80);
  Frame frame;
  frame[4 * kScreenCols + 9] = own(U'\u4e2d', 0x1e);
  frame[4 * kScreenCols + 10] = half(0x1e);
  model.feed(renderer.render(frame, {}, {true, 4, 10}));  // on its right half
  const auto inverted = expectedGlyph(own(U'\u4e2d', 0x1e ^ 0x77));
  EXPECT_EQ(model.at(4, 9), inverted);
  EXPECT_EQ(model.at(4, 10).bg, inverted.bg);
  model.printed = 0;
  model.feed(renderer.render(frame, {}, {}));
  EXPECT_EQ(model.printed, 1);
  expectModelShows(model, frame, 25, 80);
  frame[4 * kScreenCols + 10].attr = 0x4f;  // the right half's colour alone
  model.printed = 0;
  model.feed(renderer.render(frame, {}, {}));
  EXPECT_EQ(model.printed, 1);
  expectModelShows(model, frame, 25, 80);
}

TEST(FrameRenderer, WhatTheTerminalCannotShowOrMustNeverGet) {
  // Cells from the top left of a blank frame, then "z"; what goes out.
  struct Case {
    const char* what;
    int (*columnsOf)(char32_t);
    std::vector<Cell> cells;
    std::string out;
  } cases[] = {
      {"a wide character the terminal draws one column wide: a blank fills its right half",
       [](char32_t ch) { return ch == U'\u4e2d' ? 1 : modelColumns(ch); },
       {own(U'\u4e2d'), half()},
       "\u4e2d z"},
      {"a character the terminal draws wider than its cell is ?",
       [](char32_t ch) { return ch == U'\u0416' ? 2 : modelColumns(ch); },
       {own(U'\u0416')},
       "?z"},
      {"one the terminal does not know is ?, in each of its cells",
       [](char32_t ch) { return ch >= 0x80 ? -1 : 1; },
       {own(U'\u0416'), own(U'\u4e2d'), half()},
       "???z"},
      {"a mark the terminal would not draw on its character is left out",
       [](char32_t ch) { return ch == U'\u0301' ? 1 : modelColumns(ch); },
       {{'e', 7, 0, {U'\u0301', U'\u0302'}}},
       "e\u0302z"},
      {"control characters never go out, as characters or as marks",
       modelColumns,
       {own(0x1b), own(0x9b), own(0x7f), {'a', 7, 0, {0x1b, 0x9b}}},
       "???az"},
      {"nor characters that reorder or join what the terminal shows",
       modelColumns,
       {own(0x202e), {'b', 7, 0, {0x202e, 0x200d}}, own(0xd800)},
       "?b?z"},
      {"with no width table each character is taken to fill its cells",
       nullptr,
       {own(U'\u4e2d'), half(), own(U'\u0416')},
       "\u4e2d\u0416z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalCaps caps = xtermCaps();
    caps.columnsOf = c.columnsOf;
    FrameRenderer renderer(caps);
    Frame frame;
    renderer.render(frame, {}, {});
    std::copy(c.cells.begin(), c.cells.end(), frame.begin());
    frame[c.cells.size()] = {'z', 7};
    EXPECT_EQ(renderer.render(frame, {}, {}), "\x1b[1;1H" + c.out);
  }
}

TEST(FrameRenderer, AWideCharacterAtTheTerminalsEdges) {
  {
    // Its right half in the last cell of a terminal that would scroll: left
    // alone, as a narrow character there is.
    TerminalCaps caps = xtermCaps();
    caps.deferredWrap = false;
    FrameRenderer renderer(caps);
    Frame frame;
    frame[24 * kScreenCols + 78] = own(U'\u4e2d');
    frame[24 * kScreenCols + 79] = half();
    TerminalModel model(25, 80);
    model.feed(renderer.render(frame, {}, {}));
    EXPECT_EQ(model.at(24, 78).ch, U' ');
  }
  {
    // Across the right edge of a smaller terminal: a blank in its last
    // column, nothing beyond.
    FrameRenderer renderer(xtermCaps());
    renderer.setSize(25, 60);
    Frame frame;
    frame[3 * kScreenCols + 59] = own(U'\u4e2d');
    frame[3 * kScreenCols + 60] = half();
    frame[3 * kScreenCols + 57] = own(U'\u6587');
    frame[3 * kScreenCols + 58] = half();
    TerminalModel model(25, 60);
    model.feed(renderer.render(frame, {}, {}));
    EXPECT_EQ(model.at(3, 57).ch, U'\u6587');
    EXPECT_EQ(model.at(3, 59).ch, U' ');
  }
}

// A lit sheet from (256, 1) to (584, 199) with one dark dot at (266, 2), and
// "T" in text cell 4, 1.
GraphicsScreen sampleSheet() {
  GraphicsScreen g;
  g.fillRectangle(256, 1, 584, 199, true);
  g.setPixel(266, 2, false);
  g.putText(4, 1, 'T');
  return g;
}

TerminalModel::Glyph lit(char32_t ch) { return {ch, 0, 7, false}; }
TerminalModel::Glyph dark(char32_t ch) { return {ch, 7, 0, false}; }

TEST(GraphicsRenderer, BrailleOnAn80By25Terminal) {
  TerminalCaps caps = xtermCaps();
  caps.graphicsGlyphs = GraphicsGlyphs::Braille;
  FrameRenderer renderer(caps);
  ASSERT_TRUE(renderer.canShowGraphics());
  TerminalModel model(25, 80);
  GraphicsScreen g = sampleSheet();
  model.feed(renderer.renderGraphics(g));
  // A cell is 8 x 8 pixels, a dot 4 x 2.  Cells mostly lit show the sheet's
  // colour with its dark dots raised: the top row of the sheet is dark
  // (y 0), and the dot at (266, 2) is one more.  A mostly dark cell shows
  // its lit dots; the text cell shows its character.
  EXPECT_EQ(model.at(0, 32), lit(U'\u2809'));
  EXPECT_EQ(model.at(0, 33), lit(U'\u280B'));
  EXPECT_EQ(model.at(1, 33), lit(U' '));
  EXPECT_EQ(model.at(1, 72), lit(U' '));
  EXPECT_EQ(model.at(1, 73), dark(U' '));  // only x 584 lit: no dot is wholly lit
  {
    // Six of eight pixel columns lit: a lit cell whose right dots, only
    // partly lit, are dark.
    GraphicsScreen edge;
    edge.fillRectangle(0, 0, 5, 7, true);
    FrameRenderer fresh(caps);
    TerminalModel edgeModel(25, 80);
    edgeModel.feed(fresh.renderGraphics(edge));
    EXPECT_EQ(edgeModel.at(0, 0), lit(U'\u28B8'));
  }
  EXPECT_EQ(model.at(0, 0), dark(U' '));
  EXPECT_EQ(model.at(3, 0), dark(U'T'));
  EXPECT_FALSE(model.cursorVisible);

  // Unchanged, nothing is sent; one pixel more, one cell.
  EXPECT_EQ(renderer.renderGraphics(g), "");
  g.setPixel(300, 100, false);
  std::string change = renderer.renderGraphics(g);
  model.feed(change);
  EXPECT_EQ(model.at(12, 37), lit(U'\u2820'));  // right column, third dot down
  EXPECT_EQ(model.printed, 80 * 25 + 1);

  // Back to text: every cell of the frame is sent again.
  Frame frame = sampleFrame();
  model.feed(renderer.render(frame, {}, {}));
  expectModelShows(model, frame, 25, 80);
}

TEST(GraphicsRenderer, BlockCharactersAndTheirLimits) {
  TerminalCaps caps = xtermCaps();
  caps.graphicsGlyphs = GraphicsGlyphs::Quadrants;
  FrameRenderer renderer(caps);
  TerminalModel model(25, 80);
  model.feed(renderer.renderGraphics(sampleSheet()));
  // Dots of 4 x 4 pixels: the upper two hold the dark row y 0, so the
  // mostly lit cell shows its dark upper half on the sheet.
  EXPECT_EQ(model.at(0, 33), lit(U'\u2580'));
  EXPECT_EQ(model.at(3, 0), dark(U'T'));

  renderer.setSize(24, 80);
  EXPECT_FALSE(renderer.canShowGraphics());
  caps.graphicsGlyphs = GraphicsGlyphs::None;
  EXPECT_FALSE(FrameRenderer(caps).canShowGraphics());
}

TEST(GraphicsRenderer, TextReadsAsTextWhereATextCellSpansSeveralCells) {
  TerminalCaps caps = xtermCaps();
  caps.graphicsGlyphs = GraphicsGlyphs::Braille;
  FrameRenderer renderer(caps);
  renderer.setSize(50, 160);  // dots of 2 x 1 pixels: a text cell is 2 x 2 cells
  GraphicsScreen g;
  g.putText(4, 1, 'T');
  g.putText(4, 2, 'e');
  g.putText(4, 5, 'x');
  TerminalModel model(50, 160);
  model.feed(renderer.renderGraphics(g));
  EXPECT_EQ(model.at(6, 0), dark(U'T'));
  EXPECT_EQ(model.at(6, 1), dark(U'e'));
  EXPECT_EQ(model.at(6, 2), dark(U' '));
  EXPECT_EQ(model.at(7, 0), dark(U' '));
  EXPECT_EQ(model.at(6, 8), dark(U'x'));
}

// Every control string goes out through the terminal's padding: none of the
// padding a terminfo entry writes into them reaches the terminal as text.
TEST(FrameRenderer, EveryControlStringIsPadded) {
  TerminalCaps caps = xtermCaps();
  for (std::string* control : {&caps.clear, &caps.cup, &caps.sgr0, &caps.setaf, &caps.setab, &caps.bold,
                               &caps.blink, &caps.civis, &caps.cnorm})
    *control += "$<5>";
  caps.padding = [](const std::string& control) {
    std::string out = control;
    for (size_t at; (at = out.find("$<5>")) != std::string::npos;) out.erase(at, 4);
    return out;
  };
  caps.graphicsGlyphs = GraphicsGlyphs::Braille;
  FrameRenderer renderer(caps);
  Frame frame = sampleFrame();
  frame[0].attr = 0x8f;  // blinking, bright
  std::string out = renderer.render(frame, {true, 3, 4}, {true, 2, 2});
  frame[5 * kScreenCols + 5] = {'x', 0x1e};
  out += renderer.render(frame, {}, {});
  out += renderer.renderGraphics(sampleSheet());
  out += renderer.render(frame, {}, {});
  EXPECT_NE(out.find("\x1b[?25l"), std::string::npos);
  EXPECT_EQ(out.find("$<"), std::string::npos);
}

}  // namespace
}  // namespace tf::platform
