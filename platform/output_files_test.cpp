/*
 * Runs the output file functions against a real file system and real signals. The naming tests
 * plant something at a path, call the function, and check both the reason given and that the bytes
 * already there survive. The signal tests fork a child that registers a path or process group and
 * ends through cleanUpOnSignal, while the parent watches the effect from outside. The lock tests
 * take locks on one path within a single process and look at the lock file beside it.
 */
#include "platform/output_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace tf::platform {
namespace {

namespace fs = std::filesystem;

// mkdtemp makes the directory with mode 0700, so it counts as one that others may not write until
// a test widens it with chmod. The forked children leave by _exit or a kill, so the directory is
// removed by the parent alone.
struct Dir {
  Dir() {
    char tmpl[] = "/tmp/tf-own-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~Dir() { fs::remove_all(path); }
  std::string file(const std::string& name) const { return path + "/" + name; }
  std::string path;
};

// A missing file gives "" just as an empty one does, so a check for "" does not show that the file
// exists.
std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// What openOwnFile says of the name, or "" when it opened it.
std::string refusalOf(const std::string& path) {
  std::string error;
  const int fd = openOwnFile(path, OpenFor::replacing, error);
  if (fd < 0) return error;
  ::close(fd);
  return "";
}

TEST(OwnFiles, WhatMayStandAtAFixedName) {
  Dir dir;
  const std::string victim = dir.file("victim");
  std::ofstream(victim) << "precious";
  // The refusal of a second name depends on this mode: in a private directory openOwnFile skips
  // the link count check and would empty the victim.
  chmod(dir.path.c_str(), 01777);  // a directory anyone may write, like /tmp
  struct Case {
    const char* name;
    std::function<void(const std::string&)> plant;
    const char* refusal;  // "" when the file is taken
  } cases[] = {
      {"nothing there yet", [](const std::string&) {}, ""},
      {"the user's own file", [](const std::string& p) { std::ofstream(p) << "old crunch"; }, ""},
      {"a symbolic link", [&](const std::string& p) { symlink(victim.c_str(), p.c_str()); },
       " is a symbolic link; nothing is written through it"},
      {"a dangling link", [&](const std::string& p) { symlink(dir.file("nowhere").c_str(), p.c_str()); },
       " is a symbolic link; nothing is written through it"},
      {"a second name of another file", [&](const std::string& p) { link(victim.c_str(), p.c_str()); },
       " has other names in a directory others may write; not used"},
      {"a FIFO", [](const std::string& p) { mkfifo(p.c_str(), 0666); },
       " is a FIFO or device that nothing reads; nothing is written there"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new name for each case (TERSEFIL.TMP0, TERSEFIL.TMP1 and so on) keeps what one case
    // planted out of the next.
    const std::string path = dir.file("TERSEFIL.TMP" + std::to_string(n++));
    c.plant(path);
    const std::string refusal = refusalOf(path);
    EXPECT_EQ(refusal, *c.refusal ? path + c.refusal : "");
    // For the second name this holds because openOwnFile refuses before it reaches ftruncate; the
    // open itself does not truncate.
    EXPECT_EQ(contents(victim), "precious");
    if (!*c.refusal) {
      EXPECT_EQ(contents(path), "") << "taken, and emptied";
    }
  }
}

TEST(OwnFiles, AnotherUsersFileInADirectoryOthersMayWriteIsNotTaken) {
  if (geteuid() != 0) GTEST_SKIP() << "making a file of another user needs root";
  Dir dir;
  chmod(dir.path.c_str(), 01777);
  const std::string planted = dir.file("tersefile.prn");
  std::ofstream(planted) << "theirs";
  // The file is regular and has one name, so its owner is the one ground left for openOwnFile to
  // refuse it.
  ASSERT_EQ(chown(planted.c_str(), 65534, 65534), 0);
  std::string error;
  EXPECT_EQ(openOwnFile(planted, OpenFor::appending, error), -1);
  EXPECT_EQ(error, planted + " belongs to another user in a directory others may write; not used");
  EXPECT_EQ(contents(planted), "theirs");
}

// A directory that another user owns is one that user may write: a name
// there may have been planted, even when its mode lets only its owner write.
TEST(OwnFiles, ADirectoryOfAnotherUserCountsAsOneOthersMayWrite) {
  if (geteuid() != 0) GTEST_SKIP() << "making a directory of another user needs root";
  Dir dir;
  const std::string theirs = dir.file("theirs");
  fs::create_directory(theirs);
  // No write bit for group or others, so othersMayWrite can say yes only through its owner test.
  chmod(theirs.c_str(), 0755);
  const std::string planted = theirs + "/tersefile.prn";
  std::ofstream(planted) << "theirs";
  ASSERT_EQ(chown(planted.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
  std::string error;
  EXPECT_EQ(openOwnFile(planted, OpenFor::appending, error), -1);
  EXPECT_EQ(error, planted + " belongs to another user in a directory others may write; not used");
  EXPECT_EQ(contents(planted), "theirs");
}

TEST(OwnFiles, APartialFileIsRemovedOnlyWhenItIsARegularFile) {
  Dir dir;
  const std::string file = dir.file("partial"), fifo = dir.file("fifo");
  std::ofstream(file) << "half";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  removePartialFile(file);
  removePartialFile(fifo);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(fs::exists(fifo));
}

TEST(OwnFiles, ASignalRemovesTheFilesBeingWritten) {
  Dir dir;
  const std::string tracked = dir.file("being-written"), done = dir.file("done");
  std::ofstream(tracked) << "half";
  std::ofstream(done) << "whole";
  pid_t child = fork();
  if (child == 0) {
    // What the program's signal handlers do first.
    signal(SIGTERM, [](int) {
      cleanUpOnSignal();
      // _exit runs no destructors, so the file's removal is the work of cleanUpOnSignal.
      _exit(0);
    });
    { RemovedOnSignal finished(done); }  // no longer tracked once complete
    // The file must exist by now: the constructor tracks nothing when lstat finds no regular file.
    RemovedOnSignal removed(tracked);
    for (;;) pause();
  }
  // Give the child time to register, then end it as a user would.
  for (int i = 0; i < 200 && fs::exists(tracked); ++i) {
    usleep(10000);
    // Sent once, after 21 sleeps of 10 ms, so about 210 ms in; the remaining rounds leave the
    // child nearly two seconds to remove the file.
    if (i == 20) kill(child, SIGTERM);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_FALSE(fs::exists(tracked));
  EXPECT_TRUE(fs::exists(done));
}

TEST(OwnFiles, ASignalStopsThePrinterCommandsBeingFed) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  if (child == 0) {
    signal(SIGTERM, [](int) {
      cleanUpOnSignal();
      _exit(0);
    });
    // A printer command in a process group of its own, as the printer
    // device starts it.
    pid_t command = fork();
    if (command == 0) {
      setpgid(0, 0);
      execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
      _exit(127);
    }
    // Set on both sides of the fork, so the group exists before its number is registered,
    // whichever process runs first.
    setpgid(command, command);
    StoppedOnSignal stopped(command);
    (void)!write(fds[1], &command, sizeof command);
    for (;;) pause();
  }
  // Left open, this copy would keep the read below from seeing the end of the pipe if the child
  // died before writing.
  close(fds[1]);
  pid_t command = 0;
  // The child writes after StoppedOnSignal is made, so once this returns the group is registered
  // and the signal needs no delay.
  ASSERT_EQ(read(fds[0], &command, sizeof command), static_cast<ssize_t>(sizeof command));
  close(fds[0]);
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  // The command was the child's; killed, it is gone, or a zombie until
  // whoever adopted it reaps it.
  auto ended = [command] {
    // Signal 0 delivers nothing and fails once no such process exists.
    if (kill(command, 0) != 0) return true;
    std::ifstream stat("/proc/" + std::to_string(command) + "/stat");
    std::string pid, name, state;
    // The line starts like "123 (sleep) Z", so the third word is the state; the split works
    // because the name has no space.
    stat >> pid >> name >> state;
    return state == "Z";
  };
  bool gone = false;
  for (int i = 0; i < 200 && !gone; ++i) {
    gone = ended();
    if (!gone) usleep(10000);
  }
  EXPECT_TRUE(gone);
  // Keeps a failed run from leaving the sleep behind.
  if (!gone) kill(command, SIGKILL);
}

TEST(FileLocks, OneProgramAtATimeHoldsAFile) {
  Dir dir;
  const std::string crunched = dir.file("tersefil.tmp"), lockFile = dir.file(".tersefil.tmp.lock");
  {
    FileLock first(crunched);
    ASSERT_EQ(first.state(), FileLock::State::held) << first.error();
    EXPECT_TRUE(fs::exists(lockFile));
    // Another program: a lock of its own on the file, on another descriptor.
    FileLock second(crunched);
    // flock locks belong to the open file, not the process, so a second open here conflicts as
    // another program's would.
    EXPECT_EQ(second.state(), FileLock::State::busy);
  }
  // The busy lock is destroyed first and, having no descriptor, leaves the lock file alone; the
  // holder then removes it.
  EXPECT_FALSE(fs::exists(lockFile)) << "the lock file goes with the lock";
  FileLock again(crunched);
  EXPECT_EQ(again.state(), FileLock::State::held);
  EXPECT_FALSE(fs::exists(crunched)) << "the file itself is not made";
}

TEST(FileLocks, APlantedLockFileIsNotWrittenThrough) {
  Dir dir;
  const std::string victim = dir.file("victim");
  std::ofstream(victim) << "precious";
  chmod(dir.path.c_str(), 01777);
  ASSERT_EQ(symlink(victim.c_str(), dir.file(".tersefil.tmp.lock").c_str()), 0);
  FileLock lock(dir.file("tersefil.tmp"));
  // The open fails on the link, so the constructor returns with the state it started in.
  EXPECT_EQ(lock.state(), FileLock::State::unavailable);
  EXPECT_EQ(lock.error(),
            dir.file(".tersefil.tmp.lock") + " is a symbolic link; nothing is written through it");
  EXPECT_EQ(contents(victim), "precious");
}

}  // namespace
}  // namespace tf::platform
