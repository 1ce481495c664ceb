// The one record of everything the program knows during a run: layout values,
// paths, the input document, flags, colours, printer state, mouse presence,
// menu and dialog state.  Every screen reads and writes it directly.
//
// Texts are byte strings in code page 437.  Values that the settings files
// store keep their 16-bit range; counters that grow with a document are 64-bit.
#pragma once

#include <cstdint>
#include <string>

namespace tf {

// The printer selection "1" to "5" and the flags it sets; each flag is "Y" or "".
struct PrinterType {
  std::string printerSelection;
  std::string type1Flag;
  std::string type2Flag;
  std::string type3Flag;
  std::string laserFlag;
  std::string narrowFlag;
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

// Counters of one crunch, shown by the crunch report.
struct CrunchStats {
  int64_t linesRead = 0;
  int64_t leftPageNumber = 0;
  int64_t rightPageNumber = 0;
  int64_t wrapCount = 0;
  int64_t blanksRemoved = 0;
};

// Flag texts exactly as the menus show them and the settings file stores them.
inline constexpr const char* kFlagOn = "ON]";
inline constexpr const char* kFlagOff = "OFF]";
inline constexpr const char* kOneColumn = "1-COL]";
inline constexpr const char* kTwoColumns = "2-COL]";
inline constexpr const char* kYes = "Y";

struct Settings {
  // Layout.
  int16_t wrapPoint = 0;
  int16_t linesPerPage = 0;
  int16_t savedWrapPoint = 0;
  int16_t savedLinesPerPage = 0;
  std::string columnsFlag;
  std::string graphicsFlag;
  std::string leftMarginFlag;
  int16_t layoutSwitch = 0;  // shared by the three layout toggles

  // Paths and documents.  dataPath is empty or ends in "/".
  std::string dataPath;
  std::string tempFilePath;
  std::string inputFileName;
  std::string fileMask;
  std::string maskEntry;
  std::string startDirectory;
  std::string currentDirectory;

  ScreenColors colors;
  PrinterType printerType;
  PrinterCodes printerCodes;
  CrunchStats crunchStats;

  std::string mousePresent;  // "YES" or "NO"
  int16_t autoMode = 0;
  int16_t configLoadFailed = 0;
  int16_t dosMajorVersion = 0;
  int16_t laserFontLoaded = 0;

  // Menu state.
  std::string windowTitle;
  int16_t menuChoice = 0;
  int16_t nextMenu = 0;
  int16_t nextItem = 0;

  // Dialog state shared by every wait loop.
  std::string answer;
  std::string mouseButton;
  int16_t mouseCol = 0;
  int16_t mouseRow = 0;
  int16_t yesNoRow = 0;
  int16_t yesNoCol = 0;
  int16_t okRow = 0;
  int16_t okCol = 0;

  // File picker state.
  std::string offerChoice;
  std::string selectedFile;
  // Where the last clicked name starts on the screen (row 0: none yet), so
  // a declined choice can take its highlight away; kept from run to run.
  int16_t chosenRow = 0;
  int16_t chosenCol = 0;
};

}  // namespace tf
