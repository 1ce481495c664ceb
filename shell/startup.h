// Start-up and automatic mode.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/output_files.h"
#include "ui/app.h"

namespace tf {

// The whole run: start-up, then automatic mode when the command line names
// a document, else the menus.  Ends by throwing ProgramExit.
[[noreturn]] void startProgram(App& app, const std::string& commandTail);

// TFLINE, TFLENGTH and TERSEFIL into the saved layout values and dataPath.
// Without TERSEFIL the data directory is the program's own (ownDataDirectory,
// made at the first write), unless the start directory holds TERSEFIL.CFG or
// PRINTER.DAT: a setup made there keeps working from there.
void readEnvironment(App& app);

// The program's own data directory, "/"-ended: $XDG_CONFIG_HOME/tersefile/,
// else ~/.config/tersefile/; "" and why when there is none.
std::string ownDataDirectory(platform::System& system, std::string& why);

// The colour file into the screen colours; the screen is cleared in them
// when the file was read whole.
void loadScreenColors(App& app);

void showPrinterReminder(App& app);

// The paper of the run: paper when given (batch mode's --paper), else the
// one TFPAPER names, else the system's (libpaper's), else Letter.  A TFPAPER
// that names no paper is said in the message panel, and Letter it is.
void readPaper(App& app, std::optional<Paper> paper = std::nullopt);

// Start-up as far as the settings go: the version test, the environment,
// the colour file, the mouse, the printer reminder (not when unattended),
// the paper (readPaper), the settings file and the start directory.
void loadStartSettings(App& app, std::optional<Paper> paper = std::nullopt);

// How far automatic mode got with a document.
enum class AutomaticOutcome { notCrunched, notPrinted, printed };

// What runs once before a document's job first reaches the printer: before
// the crunch's first block, or before printing when the crunch wrote none.
using JobStart = std::function<void(App&)>;

// Crunches document into crunchedFile and prints it as automatic mode does:
// no report, no questions, the automatic-mode error when the crunch fails or
// something neither the crunch nor the print job handles goes wrong.
AutomaticOutcome crunchAndPrint(App& app, const std::string& document, const std::string& crunchedFile,
                                const JobStart& startJob = {});

// The automatic-mode error, with why on the status row when there is a
// reason.
void showAutomaticError(App& app, const std::string& reason = {});

// The crunched file of automatic mode: in the current directory.
inline constexpr const char* kAutomaticCrunchedFile = "tersefil.tmp";

// The lock on a crunched file for a crunch and its print job, so that no
// other program working in the same directory crunches into it or prints
// from it meanwhile.  When another program holds it, the message says so
// ("another Tersefile is printing from NAME here", with a beep and OK) and
// nothing is returned.  A lock that cannot be made at all (a directory
// nobody may write) is no reason to stop: what is wrong with the file is the
// crunch's or the print job's to say.
std::unique_ptr<platform::FileLock> lockCrunchedFile(App& app, const std::string& path);

// Crunches and prints the document named on the command line into
// kAutomaticCrunchedFile, then ends.  The caller holds the file's lock.
[[noreturn]] void runAutomatic(App& app, const std::string& document);

}  // namespace tf
