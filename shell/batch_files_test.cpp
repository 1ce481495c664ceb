/*
 * Feeds target names to unknownOutputKind: accepted ones must give an empty string, refused ones
 * the exact message.
 */
#include "shell/batch_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/test_app.h"

namespace tf {
namespace {

TEST(OutputKind, NamesTheProgramKnowsAndDevicesOfAnyName) {
  testing::TempDir dir;
  // The .txt ending would be refused, so only the device check, made on an existing FIFO, can
  // accept this name.
  const std::string fifo = dir.str() + "/printer.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& known : std::vector<std::string>{
           "-", "|lp -o raw", "cups:", "cups:office", "cups-raw:q", "a.pdf", "A.PNG", "a.ps", "a.svg",
           "a.prn", "a.PCL", "a.raw", "out", "dir.d/out", ".out", "/dev/null", fifo}) {
    EXPECT_EQ(unknownOutputKind(known), "") << known;
  }
  // Only the last extension counts, so a.prn.txt is judged as .txt.
  for (const std::string unknown :
       {"notes.txt", "a.jpg", "a.eps", "a.prn.txt", "dir/x.out", "/no/such.dev"}) {
    EXPECT_EQ(unknownOutputKind(unknown),
              "no output the program knows by its name: sheets go to .pdf, .png, .ps or .svg, the printer "
              "stream to .prn, .pcl, .raw or a name without an extension")
        << unknown;
  }
}

}  // namespace
}  // namespace tf
