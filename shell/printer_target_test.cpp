#include "shell/printer_target.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/test_app.h"

namespace tf {
namespace {

// With no print server to ask, an unset TFPRINTER is tersefile.prn, and the
// printers are named as the user is told where the paper comes out.  (The
// default destination is looked up once a process, and libcups reads
// CUPS_SERVER once: no test before this one in the process may have asked.)
TEST(PrinterTarget, NamesWhereThePaperComesOutWithoutAPrintServer) {
  testing::TempDir dir;
  setenv("CUPS_SERVER", (dir.str() + "/no-server.sock").c_str(), 1);
  EXPECT_EQ(defaultPrinterTarget(), "");
  const std::pair<std::string, std::string> cases[] = {
      {"", "tersefile.prn"},
      {"cups:office-laser", "office-laser (CUPS)"},
      {"cups-raw:lj/duplex", "lj/duplex (CUPS)"},
      {"cups:", "the default destination (CUPS)"},
      {"|lp -o raw", "lp -o raw"},
      {"/dev/usb/lp0", "/dev/usb/lp0"},
      {"sheets.pdf", "sheets.pdf"},
      {"-", "standard output"},
  };
  for (const auto& [target, name] : cases) EXPECT_EQ(printerName(target), name) << target;

  // The device is named so, and an unset TFPRINTER prints on tersefile.prn.
  Settings settings;
  platform::PrinterDevice device = printerDeviceFor("", settings, dir.str(), {});
  EXPECT_EQ(device.name(), "tersefile.prn");
  device.printerWrite("text", true);
  device.close();
  EXPECT_EQ(testing::readFile(dir.str() + "/tersefile.prn"), "text\r\n");
  unsetenv("CUPS_SERVER");
}

}  // namespace
}  // namespace tf
