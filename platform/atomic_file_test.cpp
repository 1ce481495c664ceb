/*
 * Runs ReplacementFile and writeFileAtomically against real files in a fresh directory under /tmp,
 * and against the devices /dev/null and /dev/full. Results are read back from the disk: the
 * contents at the path, the type of what stands there, and the number of directory entries, where
 * a leftover temporary file would show as one too many. The tests that need a signal or another
 * user fork a child, which talks to the test through a pipe.
 */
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

// Declared first in a test, so it is destroyed last: a ReplacementFile removes its temporary file
// before the directory goes.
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
  // With toDisk false the commit skips fsync; the rename alone decides what a reader sees.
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
  // Opening /dev/full works and the write fails with ENOSPC; no temporary file was made, so the
  // destructor has nothing to unlink.
  EXPECT_FALSE(writeFileAtomically("/dev/full", "no room", error));
  ASSERT_EQ(lstat("/dev/full", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
}

TEST(ReplacementFile, ASignalLeavesTheOlderFileAndNoTemporaryOne) {
  Dir dir;
  const std::string path = dir.file("sheets.pdf");
  std::ofstream(path) << "the older one";
  // The child's byte says the temporary file exists and is partly written; a signal sent earlier
  // could find nothing to clean up.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  if (child == 0) {
    // What the program's signal handlers do first.
    signal(SIGTERM, [](int) {
      // _exit runs no destructors, so the temporary file has to be removed here.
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

// What stops the file being made is what the error says: a directory that
// may not be written (tried as another user when the test runs as root, who
// may write anywhere), a directory that is a file.
TEST(ReplacementFile, TheErrorSaysWhyTheFileCannotBeMade) {
  Dir dir;
  const std::string readOnly = dir.file("read-only"), notDirectory = dir.file("plain");
  fs::create_directory(readOnly);
  chmod(readOnly.c_str(), 0555);
  // mkdtemp makes the directory 0700; without this the other user could not pass through it, and
  // the plain-file case would also fail with "Permission denied".
  chmod(dir.path.c_str(), 0755);
  std::ofstream(notDirectory) << "a file";
  struct Case {
    std::string path;
    std::string error;
  } cases[] = {
      {readOnly + "/sheets.pdf", readOnly + "/sheets.pdf: Permission denied"},
      {notDirectory + "/sheets.pdf", notDirectory + "/sheets.pdf: Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      // The group goes first, since after setuid the process may no longer change it. The change
      // cannot be undone, hence a child for each case.
      if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(1);
      ReplacementFile file(c.path);
      const std::string said = file.ok() ? "made" : file.error();
      (void)!write(fds[1], said.data(), said.size());
      _exit(0);
    }
    // While the parent holds a write end, read never reports end of file and the loop below would
    // hang.
    close(fds[1]);
    std::string said;
    char buffer[256];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) said.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child that could not change user exits without writing, so said is empty and this fails.
    EXPECT_EQ(said, c.error);
  }
}

}  // namespace
}  // namespace tf::platform
