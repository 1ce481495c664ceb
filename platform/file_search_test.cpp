/*
 * Checks mask matching against a table of masks and names, and directory listing against real
 * files made on disk. The fixture gives each listing test its own empty directory, which the test
 * fills before it searches. Results are compared as whole vectors, so a wrong order fails just as
 * a missing name does.
 */
#include "platform/file_search.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tf::platform {
namespace {

namespace fs = std::filesystem;

TEST(MaskMatches, Table) {
  struct Case {
    const char* mask;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.*", "report.txt", true},
      {"*.*", "README", true},  // a name without extension still has an empty one
      {"*.*", "archive.tar.gz", true},
      {"*", "report.txt", true},
      {"*", "README", true},
      {"*.TXT", "a.txt", true},  // case ignored
      {"*.txt", "A.TXT", true},
      {"*.TXT", "a.txt.bak", false},
      {"*.TXT", "atxt", false},
      {"*.TXT", "a.b.txt", true},
      {"*.DOC", "letter.txt", false},
      {"?.TXT", "a.txt", true},
      {"?.TXT", "ab.txt", false},  // "?" is exactly one character
      {"?.TXT", ".txt", false},
      {"REP??.*", "report", false},
      {"REP???.*", "report", true},
      {"REPORT.*", "report", true},
      {"REPORT.*", "report.", true},
      {"REPORT.*", "reports", false},
      {"R*T.TXT", "report.txt", true},
      {"R*T.TXT", "rt.txt", true},
      {"R*T.TXT", "rx.txt", false},
      {"*a*b*c", "xxaxxbxxbxxc", true},
      {"*a*b*c", "xxaxxbxxbxxcx", false},
      {"NOTES", "notes", true},
      {"NOTES", "notes.txt", false},
      {"very-long-name-of-a-document.markdown", "Very-Long-Name-Of-A-Document.Markdown", true},
      {"", "a", false},
  };
  for (const auto& c : cases) EXPECT_EQ(maskMatches(c.mask, c.name), c.matches) << c.mask << " vs " << c.name;
}

class FindFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/tf-files-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // A test may have left the directory with mode 0; its entries can be listed and deleted only
    // once the owner's rights are back.
    chmod(dir_.c_str(), 0700);
    fs::remove_all(dir_);
  }
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // next step.
  void touch(const std::string& name) { std::ofstream(dir_ + "/" + name) << "x"; }
  std::string dir_;
};

TEST_F(FindFiles, ListsRegularFilesSortedAndSkipsTheRest) {
  for (const char* n :
       {"b.txt", "A.TXT", "c.doc", "README", "a-very-long-file-name.text", ".hidden.txt", ".profile"})
    touch(n);
  fs::create_directory(dir_ + "/sub.txt");
  fs::create_directory(dir_ + "/dir");
  fs::create_symlink(dir_ + "/b.txt", dir_ + "/link.txt");        // to a regular file: listed
  fs::create_symlink(dir_ + "/sub.txt", dir_ + "/dirlink.txt");   // to a directory: not
  fs::create_symlink(dir_ + "/missing", dir_ + "/dangling.txt");  // to nothing: not
  ASSERT_EQ(mkfifo((dir_ + "/pipe.txt").c_str(), 0600), 0);       // not a regular file

  // Byte order puts capitals before small letters: "README" (R is 0x52) comes before
  // "a-very-long-file-name.text" (a is 0x61).
  EXPECT_EQ(findFiles(dir_, "*.*"), (std::vector<std::string>{"A.TXT", "README", "a-very-long-file-name.text",
                                                              "b.txt", "c.doc", "link.txt"}));
  EXPECT_EQ(findFiles(dir_, "*"), findFiles(dir_, "*.*"));
  // The subdirectory, the pipe and the two unlisted links also have names that fit this mask, so
  // only their type keeps them out.
  EXPECT_EQ(findFiles(dir_, "*.TXT"), (std::vector<std::string>{"A.TXT", "b.txt", "link.txt"}));
  EXPECT_EQ(findFiles(dir_, "?.txt"), (std::vector<std::string>{"A.TXT", "b.txt"}));
  EXPECT_EQ(findFiles(dir_, "*.xyz"), std::vector<std::string>{});
}

TEST_F(FindFiles, MissingOrUnreadableDirectoryGivesNothing) {
  EXPECT_TRUE(findFiles(dir_ + "/nowhere", "*.*").empty());
  touch("plain");
  EXPECT_TRUE(findFiles(dir_ + "/plain", "*.*").empty());  // a file, not a directory
  // Permission bits do not stop root, so the last check would fail there. The skip returns from
  // the test here, after the checks above have run.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every directory";
  chmod(dir_.c_str(), 0);
  EXPECT_TRUE(findFiles(dir_, "*.*").empty());
}

}  // namespace
}  // namespace tf::platform
