// The real programs in real time under their own Xvfb: zept_linux plays the
// whole demo and ends by itself, and zept_linux and zept_dual draw their
// loading frames exactly as the recorder draws them on its virtual clock.
//
// A real-time run cannot be stopped at a chosen moment, but its loading
// frames depend on nothing but their number (the frame rate is first measured
// at frame 62), and each shows its own bar width; so the window is captured
// over and over during loading, and every capture is matched to the
// recorder's still of the same loading frame.
#include "record_support.h"
#include "fixtures.h"
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {
constexpr int RecorderFps = 10;   // any rate: loading frames do not depend on it

struct RealRun {
  RunResult result;
  std::string root;
  std::vector<std::string> captures;   // window pictures taken during loading
};

// Runs a Linux program from a folder beside the stage's DATA, with a stand-in
// "xmms" that logs its command lines. While the log shows no music start, the
// window is captured again and again; with `quitAfterLoading`, "q" is sent as
// soon as the music has started.
RealRun runReal(const char* program, const VirtualDisplay& display, bool quitAfterLoading, double timeoutSeconds) {
  RealRun run;
  run.root = makeTempDir(program);
  fs::create_directories(run.root + "/bin");
  fs::create_directories(run.root + "/INFO");
  fs::create_directory_symlink(stageDir() + "/DATA", run.root + "/DATA");
  fs::copy_file(stageDir() + "/bin/" + program, run.root + "/bin/" + program);
  const std::string log = run.root + "/xmms.log";
  writeFile(run.root + "/player/xmms", "#!/bin/sh\necho \"$*\" >> \"" + log + "\"\n");
  fs::permissions(run.root + "/player/xmms", fs::perms::owner_all);

  RunOptions options;
  options.argv = {"./" + std::string(program)};
  options.workingDirectory = run.root + "/bin";
  options.displayNumber = display.number;
  options.environment = {"LC_ALL=C", "PATH=" + run.root + "/player:/usr/bin:/bin"};
  options.timeoutSeconds = timeoutSeconds;

  std::atomic<bool> running{true};
  std::thread watcher([&] {
    const std::string x = "DISPLAY=:" + std::to_string(display.number) + " ";
    bool musicStarted = false;
    for (int n = 0; running && !musicStarted; ++n) {
      musicStarted = readFile(log).find("-p") != std::string::npos;
      if (musicStarted) break;
      const std::string picture = run.root + "/capture" + std::to_string(n) + ".xwd";
      const std::string capture = x + "xwd -silent -id $(" + x + "xdotool search --name ZEPT | head -n1) -out '" +
                                  picture + "' 2>/dev/null";
      // A capture that ends after the music start may show a timeline frame.
      if (system(capture.c_str()) == 0 && readFile(log).find("-p") == std::string::npos)
        run.captures.push_back(picture);
      else std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (quitAfterLoading && musicStarted) {
      const std::string quit = x + "xdotool search --name ZEPT windowfocus key q >/dev/null 2>&1";
      if (system(quit.c_str()) != 0) {
      }
    }
  });
  run.result = runAndWait(options);
  running = false;
  watcher.join();
  return run;
}

std::string closingLines() {
  return toCodePage("\033[1m\033[39mg_Int: \033[0m\033[39mAblakok bezárása...\033[1m\033[39m\ne_Int: "
                    "\033[0m\033[39mTárolók felszabadítása...\n\033[1m\033[39me_Int: \033[0m\033[39mProgram "
                    "lezárása...\n",
                    "ISO-8859-2");
}

// The recorder's fifteen loading frames at the windowed programs' 800 x 600.
std::vector<Picture> recorderLoadingFrames(std::string& root) {
  std::vector<std::string> args = {"--fps", std::to_string(RecorderFps), "--size", "800x600", "--to", "1.6"};
  for (int frame = 0; frame < loadingFrames(); ++frame) {
    args.push_back("--still");
    args.push_back(std::to_string(double(frame) / RecorderFps));
  }
  RecordRun run = runRecorder("record_reference", args, "stills", true, 300);
  root = run.root;
  std::vector<Picture> frames;
  if (!run.result.exited || run.result.status != 0) return frames;
  for (int frame = 0; frame < loadingFrames(); ++frame)
    frames.push_back(loadPicture(run.output + "/" + stillName(double(frame) / RecorderFps)));
  return frames;
}

// Every capture that shows a drawn frame must be one of the recorder's
// loading frames; returns how many were.
int checkCapturesAgainst(const std::vector<std::string>& captures, const std::vector<Picture>& frames) {
  int matched = 0;
  for (const std::string& path : captures) {
    const Picture capture = loadPicture(path);
    // Without a window manager freeglut's window stands at (-1, -1): the
    // capture lacks the window's first column and row.
    if (capture.width < 790 || capture.width > 800 || capture.height < 590 || capture.height > 600) continue;
    if (meanLevel(capture, Whole) < 5) continue;   // nothing drawn yet
    const int dx = 800 - capture.width, dy = 600 - capture.height;
    int bestFrame = -1;
    double best = 255;
    Picture closest;
    for (size_t f = 0; f < frames.size(); ++f) {
      Picture part = crop(frames[f], dx, dy, capture.width, capture.height);
      const double d = meanDifference(capture, part);
      if (d < best) best = d, bestFrame = int(f), closest = part;
    }
    SCOPED_TRACE(path + ": closest to loading frame " + std::to_string(bestFrame));
    // The same driver draws both: the window and the pbuffer agree pixel for pixel.
    EXPECT_LE(best, 0.01);
    EXPECT_LE(fractionDiffering(capture, closest, 2), 0.0005);
    ++matched;
  }
  return matched;
}
}  // namespace

TEST(RecordRealtime, LinuxProgramPlaysTheWholeDemoInRealTimeAndEndsByItself) {
  VirtualDisplay display = startVirtualDisplay();
  ASSERT_GE(display.number, 0) << "could not start Xvfb";
  RealRun run = runReal("zept_linux", display, false, 600);
  stopVirtualDisplay(display);
  ASSERT_TRUE(run.result.exited) << "killed after the timeout (signal " << run.result.signal << ")";
  EXPECT_EQ(run.result.status, 0);
  // The holds are measured on the wall clock: the timeline's length after loading at least.
  EXPECT_GE(run.result.exitSeconds, timelineSeconds());
  const std::string closing = closingLines();
  ASSERT_GE(run.result.out.size(), closing.size());
  EXPECT_EQ(run.result.out.substr(run.result.out.size() - closing.size()), closing);
  // The track was started once, after loading, and stopped at the end.
  EXPECT_EQ(readFile(run.root + "/xmms.log"), "../DATA/aud/zept_hm.ogg -p\n-q\n");

  std::string reference;
  const std::vector<Picture> frames = recorderLoadingFrames(reference);
  ASSERT_EQ(frames.size(), size_t(loadingFrames()));
  checkCapturesAgainst(run.captures, frames);
  if (!HasFailure()) {
    removeRunFolder(run.root);
    removeRunFolder(reference);
  }
}

TEST(RecordRealtime, DualAndLinuxProgramsDrawTheRecordersLoadingFrames) {
  std::string reference;
  const std::vector<Picture> frames = recorderLoadingFrames(reference);
  ASSERT_EQ(frames.size(), size_t(loadingFrames()));
  for (const char* program : {"zept_linux", "zept_dual"}) {
    SCOPED_TRACE(program);
    VirtualDisplay display = startVirtualDisplay();
    ASSERT_GE(display.number, 0) << "could not start Xvfb";
    RealRun run = runReal(program, display, true, 180);
    stopVirtualDisplay(display);
    ASSERT_TRUE(run.result.exited);
    EXPECT_EQ(run.result.status, 0);
    EXPECT_NE(run.result.out.find(closingLines()), std::string::npos);
    EXPECT_GE(checkCapturesAgainst(run.captures, frames), 1) << "no loading frame was caught";
    if (!HasFailure()) removeRunFolder(run.root);
  }
  if (!HasFailure()) removeRunFolder(reference);
}
