/*
 * Runs whole batch runs of PrinterFile, and single writes of PrinterDevice, against real files in
 * a fresh temporary directory, and judges them by the bytes, names and permissions left on disk.
 * Most tests go through one helper that keeps the order a job needs: start, open the sink, write,
 * then keep or roll back. Replaced files are checked before and after finish, appended ones for
 * locking between two runs, for cutting back and for a signal in mid-job. The last tests plant
 * links and other users' files at the output's name and compare the exact refusal.
 */
#include "platform/printer_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace tf::platform {
namespace {

namespace fs = std::filesystem;

// Declared first in each test, so it is destroyed last: a PrinterFile still removes its own
// temporary file before the whole directory goes.
struct Dir {
  Dir() {
    // A writable array, because mkdtemp puts the made name over the X's in place.
    char tmpl[] = "/tmp/tf-prfile-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~Dir() { fs::remove_all(path); }
  std::string file(const std::string& name) const { return path + "/" + name; }
  // The names in the directory, but those given.
  std::vector<std::string> others(std::initializer_list<std::string> known) const {
    // Finds a temporary file without knowing its random ending: with out.prn known, only a name
    // such as out.prn.a1B2c3 is left.
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(path)) {
      const std::string name = e.path().filename();
      if (std::find(known.begin(), known.end(), name) == known.end()) out.push_back(name);
    }
    return out;
  }
  std::string path;
};

// A file that is missing reads as an empty string, the same as an empty file, so tests that care
// about the difference ask fs::exists.
std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One job of a run: its bytes, and whether it is kept.
void job(PrinterFile& file, const std::shared_ptr<PrinterFile>& shared, const std::string& bytes, bool kept) {
  // Must come before the write: it records the size that rollBackJob cuts back to and, for an
  // appended file, takes the lock.
  file.startJob();
  std::string error;
  auto sink = PrinterFile::openSink(shared, error);
  // A failed ASSERT returns from this helper only; the calling test goes on.
  ASSERT_NE(sink, nullptr) << error;
  // The file's sink ignores the wait; the PrinterSink interface asks for one.
  TimedPrinterWait wait(1);
  ASSERT_TRUE(sink->write(bytes, wait, error)) << error;
  if (kept)
    file.keepJob();
  else
    file.rollBackJob();
}

TEST(ReplacedPrinterFile, TheFileGetsTheKeptJobsWholeWhenTheRunEnds) {
  Dir dir;
  const std::string path = dir.file("out.prn");
  std::ofstream(path) << "an older run's output";
  // 0640 differs from the temporary file's 0600 and from the 0644 a new file gets under umask 022,
  // so the last check shows that the mode came from the old file.
  chmod(path.c_str(), 0640);
  auto file = std::make_shared<PrinterFile>(path, PrinterFile::Kind::replaced, PrinterFile::Name::named);
  job(*file, file, "one ", true);
  // The job starts at offset 4, after "one ", and is cut from 8 bytes back to 4. The descriptor is
  // in append mode, so "three" then lands at 4 and leaves no gap.
  job(*file, file, "two ", false);
  job(*file, file, "three", true);
  EXPECT_EQ(contents(path), "an older run's output") << "nothing changes at the name during the run";
  const std::vector<std::string> temporary = dir.others({"out.prn"});
  ASSERT_EQ(temporary.size(), 1u);
  struct stat info {};
  ASSERT_EQ(stat(dir.file(temporary[0]).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "the run's output is private until it is whole";
  std::string error;
  EXPECT_TRUE(file->finish(error)) << error;
  EXPECT_EQ(contents(path), "one three");
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_TRUE(dir.others({"out.prn"}).empty());
}

TEST(ReplacedPrinterFile, ARunThatKeptNothingLeavesTheFileAsItWas) {
  Dir dir;
  const std::string kept = dir.file("kept.prn"), none = dir.file("none.prn");
  std::ofstream(kept) << "as it was";
  for (const std::string& path : {kept, none}) {
    auto file = std::make_shared<PrinterFile>(path, PrinterFile::Kind::replaced, PrinterFile::Name::named);
    job(*file, file, "a failed job", false);
    std::string error;
    // Keeping no job is not a failure: finish removes the temporary file and returns true, whether
    // or not a file stood at the name.
    EXPECT_TRUE(file->finish(error)) << error;
  }
  EXPECT_EQ(contents(kept), "as it was");
  EXPECT_FALSE(fs::exists(none));
  EXPECT_TRUE(dir.others({"kept.prn"}).empty());
}

TEST(AppendedPrinterFile, AFailedJobIsCutBackWithoutTouchingAnotherRunsJob) {
  Dir dir;
  const std::string path = dir.file("shared.prn");
  std::ofstream(path) << "before ";
  auto first = std::make_shared<PrinterFile>(path, PrinterFile::Kind::appended, PrinterFile::Name::named);
  // flock belongs to the open file description, so two objects that each open the path exclude
  // each other even inside one process.
  auto second = std::make_shared<PrinterFile>(path, PrinterFile::Kind::appended, PrinterFile::Name::named);
  job(*first, first, "kept ", true);
  // The first run's next job holds the file; the second run's job waits for
  // it, and comes after the first's is taken back.
  first->startJob();
  std::string error;
  auto sink = PrinterFile::openSink(first, error);
  TimedPrinterWait wait(1);
  ASSERT_TRUE(sink->write("failing", wait, error));
  std::thread other([&] { job(*second, second, "the other run's", true); });
  // Gives the other thread time to reach the lock. If it is slower than this, the check below
  // still passes, so a slow machine causes no false failure.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(contents(path), "before kept failing") << "the other run waits for the job to end";
  // "before kept " is 12 bytes, and the file is cut from 19 back to 12 before the lock is let go;
  // the second run therefore measures its start as 12.
  first->rollBackJob();
  other.join();
  EXPECT_EQ(contents(path), "before kept the other run's");
}

TEST(AppendedPrinterFile, AFileAFailedJobMadeIsRemovedAndMadeAgainForTheNext) {
  Dir dir;
  const std::string path = dir.file("new.prn");
  auto file = std::make_shared<PrinterFile>(path, PrinterFile::Kind::appended, PrinterFile::Name::named);
  // This run made the file and the job started at 0, so the rollback unlinks it and closes the
  // descriptor; the next startJob opens and makes it anew.
  job(*file, file, "failed", false);
  EXPECT_FALSE(fs::exists(path));
  job(*file, file, "kept", true);
  // A kept job clears made_, so this failure only cuts the file back to 4 bytes and the name
  // stays.
  job(*file, file, "failed", false);
  EXPECT_EQ(contents(path), "kept");
}

TEST(AppendedPrinterFile, ASignalCutsTheJobBack) {
  Dir dir;
  const std::string path = dir.file("signal.prn");
  std::ofstream(path) << "before";
  // Tells the parent that the half job is written, so the signal cannot come too early.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    // What the program's signal handlers do first.
    signal(SIGTERM, [](int) {
      // _exit runs no destructors, so the cut back to 6 bytes has to come from this call.
      cleanUpOnSignal();
      _exit(0);
    });
    auto file = std::make_shared<PrinterFile>(path, PrinterFile::Kind::appended, PrinterFile::Name::named);
    file->startJob();
    std::string error;
    auto sink = PrinterFile::openSink(file, error);
    TimedPrinterWait wait(1);
    if (!sink || !sink->write(" half a job", wait, error)) _exit(1);
    (void)!write(ready[1], "x", 1);
    for (;;) pause();
  }
  // With the parent's write end closed, a child that exits early makes the read return 0 instead
  // of blocking for good.
  close(ready[1]);
  char x;
  ASSERT_EQ(read(ready[0], &x, 1), 1);
  close(ready[0]);
  EXPECT_EQ(contents(path), "before half a job");
  kill(child, SIGTERM);
  int status = 0;
  // Waits until the handler has finished before the file is read again.
  waitpid(child, &status, 0);
  EXPECT_EQ(contents(path), "before");
}

// What may stand at a name that the user gave for printer output, in a
// directory anyone may write (like /tmp), for each way the program writes
// one: TFPRINTER's file, appended as it streams; batch mode's files,
// appended job by job or replaced at the run's end.
TEST(NamedPrinterOutput, WhatIsRefusedInADirectoryOthersMayWrite) {
  Dir dir;
  const std::string victim = dir.file("victim");
  std::ofstream(victim) << "precious";
  // mkdtemp makes the directory 0700; chmod, unlike a creation mode, is not narrowed by the umask.
  chmod(dir.path.c_str(), 01777);
  // Giving a file to another user takes root, so those cases are skipped otherwise.
  const bool root = geteuid() == 0;
  struct Case {
    const char* name;
    std::function<void(const std::string&)> plant;
    const char* refusal;  // "" when it is written
    bool needsRoot;
    bool device = false;  // batch mode writes it through the printer device, as TFPRINTER's
  } cases[] = {
      {"nothing there yet", [](const std::string&) {}, "", false},
      {"the user's own file", [](const std::string& p) { std::ofstream(p) << "mine "; }, "", false},
      {"a symbolic link", [&](const std::string& p) { symlink(victim.c_str(), p.c_str()); },
       " is a symbolic link in a directory others may write; nothing is written through it", false},
      {"a dangling link", [&](const std::string& p) { symlink(dir.file("nowhere").c_str(), p.c_str()); },
       " is a symbolic link in a directory others may write; nothing is written through it", false},
      {"a second name of another file", [&](const std::string& p) { link(victim.c_str(), p.c_str()); },
       " has other names in a directory others may write; not used", false},
      {"another user's file",
       [](const std::string& p) {
         std::ofstream(p) << "theirs";
         (void)!chown(p.c_str(), 65534, 65534);
       },
       " belongs to another user in a directory others may write; not used", true},
      {"another user's FIFO",
       [](const std::string& p) {
         mkfifo(p.c_str(), 0666);
         (void)!chown(p.c_str(), 65534, 65534);
       },
       " belongs to another user in a directory others may write; not used", true, true},
  };
  using Write = std::function<std::string(const std::string& path)>;  // the refusal, or ""
  // Each way reports a refusal differently, by exception, by the opener's error or by finish, and
  // is brought to one string so that the same texts serve all three.
  const std::pair<const char*, Write> ways[] = {
      {"TFPRINTER",
       [&](const std::string& path) {
         PrinterDevice device = PrinterDevice::forTarget(path, dir.path);
         try {
           device.printerWrite("x", false);
         } catch (const PrinterFailure& f) {
           return std::string(f.what());
         }
         return std::string();
       }},
      {"batch, appended",
       [](const std::string& path) {
         auto file =
             std::make_shared<PrinterFile>(path, PrinterFile::Kind::appended, PrinterFile::Name::named);
         std::string error;
         return PrinterFile::openSink(file, error) ? std::string() : error;
       }},
      {"batch, replaced",
       [](const std::string& path) {
         auto file =
             std::make_shared<PrinterFile>(path, PrinterFile::Kind::replaced, PrinterFile::Name::named);
         // startJob drops the reason when the file cannot be opened; openSink tries again and
         // returns it.
         file->startJob();
         std::string error;
         auto sink = PrinterFile::openSink(file, error);
         if (!sink) return error;
         TimedPrinterWait wait(1);
         sink->write("x", wait, error);
         file->keepJob();
         return file->finish(error) ? std::string() : error;
       }},
  };
  int n = 0;
  for (const auto& [way, write] : ways) {
    for (const Case& c : cases) {
      if ((c.needsRoot && !root) || (c.device && std::string(way) != "TFPRINTER")) continue;
      SCOPED_TRACE(std::string(way) + ": " + c.name);
      // A new name for each case run, so nothing planted or written earlier stands in its way.
      const std::string path = dir.file("out" + std::to_string(n++) + ".prn");
      c.plant(path);
      const std::string refusal = write(path);
      // The message begins with the path as the user gave it; an empty refusal expects no message
      // at all.
      EXPECT_EQ(refusal, *c.refusal ? path + c.refusal : "");
      EXPECT_EQ(contents(victim), "precious");
      EXPECT_FALSE(fs::exists(dir.file("nowhere"))) << "made through a dangling link";
    }
  }
}

// In a directory only the user may write, a link is the user's choice: it is
// followed to a file or a device, but a file is never made through one.
TEST(NamedPrinterOutput, ALinkWhereOnlyTheUserMayWriteIsFollowedButMakesNothing) {
  Dir dir;
  const std::string real = dir.file("real.prn"), toFile = dir.file("to-file"), toNull = dir.file("to-null"),
                    dangling = dir.file("dangling");
  std::ofstream(real) << "old ";
  symlink(real.c_str(), toFile.c_str());
  symlink("/dev/null", toNull.c_str());
  symlink(dir.file("nowhere").c_str(), dangling.c_str());

  // The temporary file is made beside the path the link leads to and renamed over that, so the
  // link itself is not replaced.
  auto replaced =
      std::make_shared<PrinterFile>(toFile, PrinterFile::Kind::replaced, PrinterFile::Name::named);
  job(*replaced, replaced, "new", true);
  std::string error;
  EXPECT_TRUE(replaced->finish(error)) << error;
  EXPECT_EQ(contents(real), "new") << "the file the link names is replaced";
  EXPECT_TRUE(fs::is_symlink(toFile));

  PrinterDevice device = PrinterDevice::forTarget(toNull, dir.path);
  EXPECT_NO_THROW(device.printerWrite("to the device", true));

  auto appended =
      std::make_shared<PrinterFile>(dangling, PrinterFile::Kind::appended, PrinterFile::Name::named);
  EXPECT_EQ(PrinterFile::openSink(appended, error), nullptr);
  // The message names the link the user gave, not the missing file behind it.
  EXPECT_EQ(error, dangling + " is a symbolic link to nothing; no file is made through it");
  EXPECT_FALSE(fs::exists(dir.file("nowhere")));
}

}  // namespace
}  // namespace tf::platform
