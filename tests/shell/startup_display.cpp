// The display negotiation against a window side that refuses none, one, two
// or all three full-screen modes: the transcript, the screen size the frame
// will use, the fallback window and the title.
#include "console_capture.h"
#include "window_standin.h"
#include "shell/shell.h"
#include <gtest/gtest.h>

TEST(DisplayNegotiation, EachRefusalIsReportedAndTheNextModeTried) {
  const std::string modes[3] = {"1024x768:32", "800x600:32", "800x600:16"};
  const std::string refused = Error + " SIKERTELEN\a\n" + tagged("g_Int: ", "A DEPTH_BUFFER, DOUBLE_BUFFER, RGBA sikertelen\n");
  const std::string attempt = Label + "g_Int: " + Text + latin2("Aktiválás ");
  struct Case {
    int refusals;
    std::string transcript;
    int width, height;
    bool window;
  } cases[] = {
      {0, attempt + modes[0] + "\n", 1024, 768, false},
      {1, attempt + modes[0] + refused + attempt + modes[1] + "\n", 800, 600, false},
      {2, attempt + modes[0] + refused + attempt + modes[1] + refused + attempt + modes[2] + "\n", 800, 600, false},
      {3,
       attempt + modes[0] + refused + attempt + modes[1] + refused + attempt + modes[2] + refused + Label +
           "g_Int: " + Error + latin2("Nincs OpenGL gyorsítás.\n") +
           tagged("g_Int: ", latin2("Kísérlet az ablakos mód eléréséhez...\n")) + "\n",
       800, 600, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.refusals << " modes refused");
    resetWindowStandIn(c.refusals);
    // These are zeroed so the checks below see only what negotiation and readScreenSize write, not
    // values left by the previous case.
    ScreenSize = {0, 0};
    ScreenCopySize = 0;
    int argc = 1;
    char name[] = "zept_linux";
    char* argv[] = {name, nullptr};
    const std::string out = consoleOutputOf([&] {
      negotiateDisplay(&argc, argv);
      readScreenSize();
    });
    EXPECT_EQ(out, c.transcript);
    EXPECT_EQ(WindowStandIn.initCalls, 1);
    // Modes are tried in order until one is accepted, so 1 refusal gives the first two modes; 3
    // refusals also tried all three, hence the cap at 3.
    const std::vector<std::string> tried(modes, modes + std::min(c.refusals + 1, 3));
    EXPECT_EQ(WindowStandIn.modesTried, tried);
    EXPECT_EQ(ScreenSize.width, c.width);
    EXPECT_EQ(ScreenSize.height, c.height);
    // The screen copy size comes out as 512 whichever mode or window is chosen.
    EXPECT_EQ(ScreenCopySize, 512.0f);
    EXPECT_EQ(WindowStandIn.windowsCreated, c.window ? 1 : 0);
    // Only after all three refusals does the fallback window appear, at 800x600 whatever the
    // refused modes were.
    if (c.window) {
      EXPECT_EQ(WindowStandIn.windowWidth, 800);
      EXPECT_EQ(WindowStandIn.windowHeight, 600);
      EXPECT_EQ(WindowStandIn.createdTitle, "-=ZEPT Grafikus Motor=-");
    }
    // Full screen or window, the title is changed once afterwards.
    EXPECT_EQ(WindowStandIn.titles, std::vector<std::string>{"-=ZEPT OpenGL grafikus motor=-"});
  }
}
