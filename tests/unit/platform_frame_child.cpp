// The dual build's per-frame child as the recorder runs it: each frame waits
// for the previous frame's child by its pid, so another child of the process
// (the recorder's ffmpeg) is never reaped in its owner's place.
#include "targets/linux/linux_side.h"
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
int frameWorkRuns = 0;
void countFrameWork() { ++frameWorkRuns; }   // the vfork child shares our memory
}  // namespace

TEST(FrameChild, WaitingByPidLeavesOtherChildrenToTheirOwner) {
  const pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) _exit(7);
  // Let it end without reaping it: from now on it waits to be collected.
  siginfo_t info{};
  ASSERT_EQ(waitid(P_PID, id_t(other), &info, WEXITED | WNOWAIT), 0);

  for (int frame = 0; frame < 3; ++frame) linuxRunFrameChild(countFrameWork, FrameChildWait::OwnChild);
  EXPECT_EQ(frameWorkRuns, 3);

  // The other child is still there, with its own status for its owner.
  int status = 0;
  ASSERT_EQ(waitpid(other, &status, WNOHANG), other);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  // The first two frames' children were collected; only the last frame's is
  // left (it may still be on its way out: vfork resumes us before that).
  int left = 0;
  while (waitpid(-1, nullptr, 0) > 0) ++left;
  EXPECT_EQ(left, 1);
}
