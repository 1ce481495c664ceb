// The crunch from the menus reads TFENCODING when it starts.
#include <gtest/gtest.h>

#include "crunch/crunch_document.h"
#include "tests/support/test_app.h"

namespace tf {
namespace {

TEST(CrunchEncoding, TfencodingIsReadWhenTheCrunchStarts) {
  struct Case {
    const char* tfencoding;  // nullptr: unset
    std::string firstLine;
  } cases[] = {
      // UTF-8: the line composed (u and its diaeresis become ü).
      {nullptr, "grüße ── 漢"},
      // Code page 437: the bytes as read.
      {"cp437",
       "gru\xcc\x88\xc3\x9f"
       "e ── 漢"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tfencoding ? c.tfencoding : "(unset)");
    testing::TempDir dir;
    testing::TestApp t;
    t.startLikeProgram();
    Settings& s = t.settings;
    s.run.printerType.printerSelection = "1";
    s.run.printerType.type1Flag = "Y";
    s.saved.columnsFlag = "1-COL]";
    s.saved.graphicsFlag = "ON]";
    s.saved.leftMarginFlag = "OFF]";
    s.run.autoMode = 1;
    s.run.tempFilePath = dir.str() + "/TERSEFIL.TMP";
    s.run.inputFileName = dir.write("memo.txt", "gru\xcc\x88ße ── 漢\n");
    if (c.tfencoding) t.system.env["TFENCODING"] = c.tfencoding;
    ASSERT_TRUE(crunchDocument(t.app, {}));
    const std::string crunched = dir.read("TERSEFIL.TMP");
    // Header, empty line, then the first text line.
    size_t start = crunched.find("\r\n\r\n");
    ASSERT_NE(start, std::string::npos);
    start += 4;
    EXPECT_EQ(crunched.substr(start, crunched.find("\r\n", start) - start), c.firstLine);
  }
}

}  // namespace
}  // namespace tf
