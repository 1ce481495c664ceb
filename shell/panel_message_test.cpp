#include "shell/panel_message.h"

#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "print/print_job.h"
#include "tests/support/test_app.h"
#include "ui/dialogs.h"

namespace tf {
namespace {

using testing::TestApp;

TEST(PanelMessage, OneLineOfThePanelAndThePrintersReasonOnce) {
  TestApp t;
  t.startLikeProgram();
  writeMessage(t.app, {"FILE ERROR...", "Make sure you have crunched a file before printing",
                       "Check your printer too."});
  showPrinterReason(t.app, "the printer command ended with status 1");
  EXPECT_EQ(panelMessage(t.console),
            "FILE ERROR... Make sure you have crunched a file before printing Check your printer too. "
            "(the printer command ended with status 1)");

  // The next message has no reason of its own; a line the panel leaves
  // empty is left out, and code page 437 shows in UTF-8.
  writeMessage(t.app, {"", platform::cp437("  Café crème  ")});
  EXPECT_EQ(panelMessage(t.console), "Café crème");
}

}  // namespace
}  // namespace tf
