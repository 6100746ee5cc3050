// The Linux programs put their own folder at the end of PATH, so that the
// "xmms" front end beside them answers when no player is installed. Without
// PATH the list must be the one the shell itself searches, or a player in
// /usr/local/bin would be skipped; a folder whose name holds ':' cannot stand
// in PATH at all.
#include "targets/linux/start_settings.h"
#include "fixtures.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <string>

namespace {
// What Debian's /bin/sh searches when it starts without PATH.
std::string shellDefaultPath() { return commandOutput("env -i /bin/sh -c 'printf %s \"$PATH\"'"); }
}  // namespace

TEST(PlatformPath, TheOwnFolderGoesLastAndOnlyWhereItCanStandInPath) {
  const std::string shell = shellDefaultPath();
  ASSERT_NE(shell.find("/usr/local/bin"), std::string::npos) << "the shell's list: " << shell;
  struct Case {
    const char* what;
    const char* path;  // null: PATH unset
    std::string folder, expected;
  };
  const Case cases[] = {
      {"PATH set", "/usr/bin:/bin", "/opt/zept/bin", "/usr/bin:/bin:/opt/zept/bin"},
      {"PATH unset: the shell's own list", nullptr, "/opt/zept/bin", shell + ":/opt/zept/bin"},
      {"PATH empty", "", "/opt/zept/bin", "/opt/zept/bin"},
      {"program in the root folder", "/usr/bin", "/", "/usr/bin:/"},
      {"':' in the folder's name", "/usr/bin:/bin", "/tmp/demo:1/bin", ""},
      {"':' in the folder's name, PATH unset", nullptr, "/tmp/x:bin", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(linuxPathWithFolder(c.path, c.folder), c.expected) << c.what;
}
