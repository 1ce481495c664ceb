// The one record of everything the program knows during a run, read and
// written directly by every screen.  It falls into three parts by how long
// a value lives: what the settings files carry to the next run, the state of
// this run, and the scratch values that each dialog leaves for its caller.
//
// Texts are byte strings in code page 437.  Values that the settings files
// store keep their 16-bit range; counters that grow with a document are 64-bit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/crunch_stats.h"
#include "core/paper.h"

namespace tf {

// Flag texts exactly as the menus show them and the settings file stores them.
inline constexpr const char* kFlagOn = "ON]";
inline constexpr const char* kFlagOff = "OFF]";
inline constexpr const char* kOneColumn = "1-COL]";
inline constexpr const char* kTwoColumns = "2-COL]";
inline constexpr const char* kYes = "Y";
// Mouse presence, and a mouse button as the wait loops see it.
inline constexpr const char* kMousePresent = "YES";
inline constexpr const char* kMouseAbsent = "NO";
inline constexpr const char* kButtonDown = "DOWN";
inline constexpr const char* kButtonUp = "UP";

inline bool mouseIsPresent(std::string_view mousePresent) { return mousePresent == kMousePresent; }
inline bool buttonIsDown(std::string_view mouseButton) { return mouseButton == kButtonDown; }

// The printer selection "1" to "5" and the flags it sets; each flag is "Y" or "".
struct PrinterType {
  std::string printerSelection;
  std::string type1Flag;
  std::string type2Flag;
  std::string type3Flag;
  std::string laserFlag;
  std::string narrowFlag;

  bool type1() const { return type1Flag == kYes; }
  bool type2() const { return type2Flag == kYes; }
  bool type3() const { return type3Flag == kYes; }
  bool laser() const { return laserFlag == kYes; }
  bool narrow() const { return narrowFlag == kYes; }
};

// The five control strings, in the order the print job sends them and the
// order of a driver file.
struct PrinterCodes {
  std::string eliteCode;
  std::string condensedCode;
  std::string superscriptCode;
  std::string spacingCode;
  std::string resetCode;
};

struct ScreenColors {
  int16_t foreColor = 0;
  int16_t backColor = 0;
  int16_t backgroundChar = 0;
};

// The characters the last print job printed as stand-ins (their closest
// form in code page 437, or "?"), for the messages after the job.
struct PrintStandIns {
  int64_t characters = 0;  // every one printed, counted
  // Whether the job drew on fonts of its own (the laser printer with its
  // soft font): a stand-in then means no font had the character.
  bool fromFonts = false;
  // The first few distinct characters, in the order met: those no font (or
  // the printer's character set) has, and those whose font file could not
  // be read.  The print job keeps one more than its messages show, so they
  // can tell that there are more.
  std::vector<char32_t> noGlyph;
  std::vector<char32_t> fontMissing;
  // The packages of the font files that could not be read, as a message
  // names them ("xfonts-unifont"); "" when every one was read.
  std::string missingPackages;
};

// What TERSEFIL.CFG and MCOLOR.DAT keep: read at start-up, changed by the
// menus, written when the user saves them.
struct SavedSettings {
  int16_t savedWrapPoint = 0;     // 0: automatic
  int16_t savedLinesPerPage = 0;  // 0: automatic
  std::string dataPath;           // empty or ends in "/"
  std::string graphicsFlag;
  std::string columnsFlag;
  std::string leftMarginFlag;
  ScreenColors colors;
};

// The state of this run.
struct RunState {
  // The layout in force, recomputed before every menu.
  int16_t wrapPoint = 0;
  int16_t linesPerPage = 0;
  int16_t layoutSwitch = 0;  // shared by the three layout toggles

  // Documents and directories.
  std::string tempFilePath;
  // The data directory the program keeps for itself when TERSEFIL names
  // none ($XDG_CONFIG_HOME/tersefile/, made with the first data file written
  // there), "/"-ended; "" when there is none to make.  And why there is no
  // such directory at all ("HOME is not set"), told at the first write.
  std::string ownDataDirectory;
  std::string noDataDirectory;
  std::string inputFileName;
  std::string fileMask;
  std::string maskEntry;
  std::string startDirectory;
  std::string currentDirectory;

  PrinterType printerType;
  PrinterCodes printerCodes;
  // The paper printed on, chosen at start-up (batch mode's --paper, else
  // TFPAPER, else the system's paper, else Letter).
  Paper paper = Paper::letter;
  CrunchStats crunchStats;
  PrintStandIns printStandIns;  // of the last print job
  int64_t printedSheets = 0;    // the sheets the last print job began

  std::string mousePresent;  // kMousePresent or kMouseAbsent
  int16_t autoMode = 0;
  int16_t configLoadFailed = 0;
  int16_t dosMajorVersion = 0;
  int16_t laserFontLoaded = 0;
  // Whether the laser soft font was found when it was last sent to the
  // printer (in batch mode: whether each job will find it).  With it the
  // laser printer prints characters 128-255, and the crunch leaves the
  // graphics flag as it is.
  bool laserFontFound = false;
  // Why the printer failed when the printer message last told it: in
  // automatic mode (and batch mode) the same failure is not told again for
  // every control string that follows.
  std::string printerFailureTold;

  // Menu state.
  std::string windowTitle;
  int16_t menuChoice = 0;
  int16_t nextMenu = 0;
  int16_t nextItem = 0;

  bool hasMouse() const { return mouseIsPresent(mousePresent); }
};

// What a dialog leaves for its caller, and where its buttons stand.
struct DialogState {
  std::string answer;  // of the last YES/NO question; "Y" means yes
  std::string mouseButton = kButtonUp;
  int16_t mouseCol = 0;
  int16_t mouseRow = 0;
  int16_t yesNoRow = 0;
  int16_t yesNoCol = 0;
  int16_t okRow = 0;
  int16_t okCol = 0;

  // The file picker: whether it offers its choice for confirmation, and the
  // name it chose ("" for none).
  std::string offerChoice;
  std::string selectedFile;
  // Where the last clicked name starts on the screen (row 0: none yet), so
  // a declined choice can take its highlight away; kept from run to run.
  int16_t chosenRow = 0;
  int16_t chosenCol = 0;

  bool saidYes() const { return answer == kYes; }
  bool buttonDown() const { return buttonIsDown(mouseButton); }
};

struct Settings {
  SavedSettings saved;
  RunState run;
  DialogState dialog;
};

}  // namespace tf
