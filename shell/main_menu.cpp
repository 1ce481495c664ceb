#include "shell/main_menu.h"

#include <iterator>
#include <string>

#include "core/number_form.h"
#include "files/directory.h"
#include "files/file_viewer.h"
#include "files/names.h"
#include "print/print_job.h"
#include "print/printer_driver.h"
#include "print/printer_types.h"
#include "shell/layout_toggles.h"
#include "shell/menu_commands.h"
#include "shell/settings_files.h"
#include "ui/color_setup.h"

namespace tf {
namespace {

// The title of each menu (" F)ile  ": a blank, the hot letter, the rest of
// the word, two blanks) and the description the status line shows for it.
struct Menu {
  const char* title;
  const char* description;
};

const Menu kMenus[] = {
    {" F)ile  ", "Choose and view files"},
    {" P)rinter  ", "Print and preview"},
    {" L)ayout  ", "Layout pages"},
    {" S)etup  ", "Set Program parameters and defaults."},
    {" C)runch  ", "Crunch"},
    {" H)elp  ", "Get Help"},
};

// Where the next pass of the menus opens after an item: a menu (0 File ... 5
// Help) and its item, or wherever the command says itself.
struct NextPass {
  bool setByCommand;
  int16_t menu;
  int16_t item;
};
constexpr NextPass opens(int16_t menu, int16_t item) { return {false, menu, item}; }
constexpr NextPass kSetByCommand = {true, 0, 0};

// What a label shows after its text.  Names are held as on disk (UTF-8 on
// this platform); the menus show them through the code page 437 screen.
std::string bracketed(const std::string& text) { return "[" + text + "]"; }
std::string documentName(const Settings& s) { return bracketed(upperCase(screenText(s.run.inputFileName))); }
std::string fileMask(const Settings& s) { return bracketed(upperCase(screenText(s.run.fileMask))); }
std::string crunchedFile(const Settings& s) { return bracketed(upperCase(screenText(s.run.tempFilePath))); }
std::string dataPath(const Settings& s) { return bracketed(screenText(s.saved.dataPath)); }
// The layout flags hold their closing bracket ("2-COL]").
std::string columnsFlag(const Settings& s) { return s.saved.columnsFlag; }
std::string graphicsFlag(const Settings& s) { return s.saved.graphicsFlag; }
std::string marginFlag(const Settings& s) { return s.saved.leftMarginFlag; }

void toggleWith(App& app, void (*toggle)(Settings&)) {
  app.console.setColor(app.settings.saved.colors.foreColor, app.settings.saved.colors.backColor);
  toggle(app.settings);
}

// An item of the menu: its choice (10 x menu + item), its label (the text,
// then what shows adds when there is one), where the next pass opens and its
// command.
struct Item {
  int16_t choice;
  const char* label;
  std::string (*shows)(const Settings&);
  NextPass next;
  void (*run)(App&);
};

const Item kItems[] = {
    {1, " Select file mask ", fileMask, opens(0, 1), selectFileMask},
    {2, " Change directory ", nullptr, opens(0, 3), changeWorkingDirectory},
    {3, " Select a file for crunching ", documentName, opens(0, 3), chooseInputDocument},
    {4, " Shell to DOS ", nullptr, opens(0, 1), shellToDos},
    {5, " Quit program ", nullptr, kSetByCommand, quitProgram},

    {11, " Print current crunched file ", documentName, opens(0, 4), printCurrentCrunchedFile},
    {12, " Send Formfeed to printer ", nullptr, kSetByCommand, sendFormFeed},
    {13, " Preview first page ", nullptr, opens(1, 1), previewPrintedSheets},
    {14, " Create custom printer driver ", nullptr, opens(1, 1), createPrinterDriver},
    {15, " Load custom printer driver ", nullptr, opens(1, 1), loadPrinterDriver},

    {21, " *One or two columns [", columnsFlag, opens(2, 2),
     [](App& app) { toggleWith(app, toggleColumns); }},
    {22, " *Print graphic characters [", graphicsFlag, opens(2, 3),
     [](App& app) { toggleWith(app, toggleGraphics); }},
    {23, " *Add left margin [", marginFlag, opens(2, 1), [](App& app) { toggleWith(app, toggleLeftMargin); }},

    {31, " *Choose Printer                       ", nullptr, opens(1, 1), choosePrinter},
    {32, " *Set wrap point (line length) ", nullptr, opens(3, 3), setWrapPoint},
    {33, " *Set Maximum lines per mini-page ", nullptr, opens(3, 3), setMaximumLines},
    {34, " *Set screen colors                    ", nullptr, opens(3, 5),
     [](App& app) { setScreenColors(app, writeScreenColorsFile); }},
    {35, " *Set path for Tersefile data files ", dataPath, opens(3, 6), setDataPath},
    {36, "  Save configuration (becomes default) ", nullptr, opens(0, 1), saveConfiguration},

    {41, " Crunch current file ", documentName, opens(1, 1), crunchCurrentFile},
    {42, " Delete temporary file ", crunchedFile, opens(0, 4), deleteTemporaryFile},
    {43, " View input file ", documentName, opens(4, 1), viewInputFile},

    {51, " Read manual ", nullptr, opens(5, 1), readManual},
    {52, " Information on Other products ", nullptr, opens(5, 1), otherProducts},
};

}  // namespace

MenuTable buildMenuTable(const Settings& s) {
  MenuTable m{};
  for (size_t i = 0; i < std::size(kMenus); ++i) {
    m[i][kMenuTitle] = kMenus[i].title;
    m[i][kMenuDescription] = kMenus[i].description;
  }
  for (const Item& item : kItems) {
    std::string& label = m[item.choice / 10][item.choice % 10];
    label = item.label;
    if (item.shows) label += item.shows(s);
  }
  return m;
}

void dispatchChoice(App& app, int16_t choice) {
  Settings& s = app.settings;
  const Item* chosen = nullptr;
  for (const Item& item : kItems)
    if (item.choice == choice) chosen = &item;
  if (!chosen) {
    // Esc and anything else reopen the File menu on the item last set.
    s.run.nextMenu = 0;
    app.console.mouseHide();
    return;
  }
  if (!chosen->next.setByCommand) {
    s.run.nextMenu = chosen->next.menu;
    s.run.nextItem = chosen->next.item;
    app.console.mouseHide();
  }
  chosen->run(app);
}

}  // namespace tf
