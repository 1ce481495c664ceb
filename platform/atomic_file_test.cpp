#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tf::platform {
namespace {

namespace fs = std::filesystem;

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Dir {
  Dir() {
    char tmpl[] = "/tmp/tf-replace-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~Dir() { fs::remove_all(path); }
  std::string file(const std::string& name) const { return path + "/" + name; }
  size_t entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(path), {})); }
  std::string path;
};

TEST(ReplacementFile, TheOldFileStaysUntilTheNewOneIsWhole) {
  Dir dir;
  const std::string path = dir.file("sheets.pdf");
  std::ofstream(path) << "the older one";
  {
    ReplacementFile file(path);
    ASSERT_TRUE(file.ok());
    EXPECT_TRUE(file.write("half of the new"));
    EXPECT_EQ(contents(path), "the older one");
  }  // ended without commit
  EXPECT_EQ(contents(path), "the older one");
  EXPECT_EQ(dir.entries(), 1u) << "no temporary file is left";
  ReplacementFile file(path);
  ASSERT_TRUE(file.write("the new one"));
  std::string error;
  ASSERT_TRUE(file.commit(false, error)) << error;
  EXPECT_EQ(contents(path), "the new one");
  EXPECT_EQ(dir.entries(), 1u);
}

TEST(ReplacementFile, ALinkIsReplacedNotFollowedAndADeviceIsWrittenInPlace) {
  Dir dir;
  const std::string victim = dir.file("victim"), link = dir.file("TERSEFIL.CFG");
  std::ofstream(victim) << "precious";
  ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
  std::string error;
  ASSERT_TRUE(writeFileAtomically(link, "settings", error)) << error;
  EXPECT_EQ(contents(victim), "precious");
  EXPECT_EQ(contents(link), "settings");
  EXPECT_FALSE(fs::is_symlink(link));

  // A device keeps being the device (as root, a rename would replace it).
  ASSERT_TRUE(writeFileAtomically("/dev/null", "nothing", error)) << error;
  struct stat info {};
  ASSERT_EQ(lstat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  EXPECT_FALSE(writeFileAtomically("/dev/full", "no room", error));
  ASSERT_EQ(lstat("/dev/full", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
}

TEST(ReplacementFile, ASignalLeavesTheOlderFileAndNoTemporaryOne) {
  Dir dir;
  const std::string path = dir.file("sheets.pdf");
  std::ofstream(path) << "the older one";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  if (child == 0) {
    // What the program's signal handlers do first.
    signal(SIGTERM, [](int) {
      cleanUpOnSignal();
      _exit(0);
    });
    ReplacementFile file(path);
    (void)!file.write("the first pages of a run cut short");
    (void)!write(ready[1], "x", 1);
    for (;;) pause();
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(contents(path), "the older one");
  EXPECT_EQ(dir.entries(), 1u);
}

}  // namespace
}  // namespace tf::platform
