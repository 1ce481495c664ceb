/*
 * Settles where the data files live before they are used, and tells the user when the start
 * directory has to take them. A reason already recorded is reported first; otherwise the program's
 * own directory is created if the saved data path still points to it.
 */
#include "ui/data_directory.h"

#include <string>

#include "core/paths.h"
#include "platform/output_files.h"
#include "ui/dialogs.h"
#include "ui/screen_text.h"

namespace tf {
namespace {

constexpr const char* kCrunchedFile = "TERSEFIL.TMP";

// The start directory takes the data files from now on.
void useStartDirectory(Settings& s) {
  // Kept because the next line overwrites the path that the temporary file is compared with; a
  // temporary file set elsewhere is left alone.
  const std::string before = s.saved.dataPath;
  s.saved.dataPath = directoryPrefix(s.run.startDirectory.empty() ? "." : s.run.startDirectory);
  if (s.run.tempFilePath == before + kCrunchedFile) s.run.tempFilePath = s.saved.dataPath + kCrunchedFile;
  s.run.ownDataDirectory.clear();
}

}  // namespace

void prepareDataDirectory(App& app) {
  Settings& s = app.settings;
  if (!s.run.noDataDirectory.empty()) {
    const std::string why = s.run.noDataDirectory;
    // Cleared so that a later call does not report it again.
    s.run.noDataDirectory.clear();
    showMessage(app,
                {shortenedFromLeft("No data directory: " + why + ";", kPanelTextWidth),
                 "the start directory keeps the data files."},
                Beep::yes);
    return;
  }
  const std::string own = s.run.ownDataDirectory;
  if (own.empty() || s.saved.dataPath != own) return;
  std::string error;
  // The last character of the prefix is cut off; own is not empty here, so the length cannot wrap
  // below zero.
  if (platform::makePrivateDirectory(own.substr(0, own.size() - 1), error)) {
    s.run.ownDataDirectory.clear();  // there now
    return;
  }
  useStartDirectory(s);
  showMessage(app,
              {"Cannot make the data directory", shortenedFromLeft(error, kPanelTextWidth),
               "The start directory keeps the data files."},
              Beep::yes);
}

}  // namespace tf
