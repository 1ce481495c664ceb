/*
 * Runs the interactive program as an endless cycle of refreshing the layout defaults, showing the
 * menus and running the picked command.
 */
#include "shell/main_loop.h"

#include "crunch/layout_settings.h"
#include "shell/main_menu.h"
#include "ui/menu_bar.h"

namespace tf {

void mainLoop(App& app) {
  Settings& s = app.settings;
  Console& con = app.console;
  for (;;) {
    computeLayoutDefaults(s);
    con.mouseHide();
    con.mouseShow();
    con.setTextMode();
    s.dialog.mouseButton = kButtonUp;
    MenuTable menus = buildMenuTable(s);
    s.run.menuChoice = runMenuBar(app, menus, s.saved.colors.foreColor, s.saved.colors.backColor,
                                  s.saved.colors.backgroundChar, s.run.windowTitle, s.run.nextMenu,
                                  s.run.nextItem, s.run.mousePresent);
    // The command's side sets nextMenu and nextItem, which the following runMenuBar call opens on.
    dispatchChoice(app, s.run.menuChoice);
  }
}

}  // namespace tf
