// Frame-rate measurement of the real demo on the headless context: the world
// and the loading phase from a generated DATA tree, then the timeline on a
// virtual clock, with wall time taken per scene. Not part of the test run:
//   ZEPT_BENCH_STAGE=<stage folder> zept_gl_tests --gtest_also_run_disabled_tests \
//     --gtest_filter='*RenderBenchmark*'   [ZEPT_BENCH_SCENES=3,5  ZEPT_BENCH_STEP=0.04
//     ZEPT_BENCH_SNAPSHOT=<folder>: the last frame of each measured scene as scene<N>.ppm]
#include "render_scene.h"
#include "platform/platform.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;

float virtualSeconds = 0;
float frameStep = 0.04f;   // virtual seconds per frame in measured scenes
bool drawing = true;
int currentScene = 0;
struct SceneFigures {
  int frames = 0;
  double seconds = 0;     // wall time
  double processorSeconds = 0;  // every thread of the process, llvmpipe's included
};
const char* snapshotFolder = nullptr;

void writeSnapshot(int scene) {
  std::vector<unsigned char> rgb(size_t(ScreenSize.width) * ScreenSize.height * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, ScreenSize.width, ScreenSize.height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  const std::string path = std::string(snapshotFolder) + "/scene" + std::to_string(scene) + ".ppm";
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return;
  fprintf(file, "P6 %d %d 255\n", ScreenSize.width, ScreenSize.height);
  for (int y = ScreenSize.height - 1; y >= 0; --y)
    fwrite(&rgb[size_t(y) * ScreenSize.width * 3], 1, size_t(ScreenSize.width) * 3, file);
  fclose(file);
}
SceneFigures figures[8];

float benchClock() { return virtualSeconds; }

void benchFrame() {
  if (!drawing) {
    // Scenes not measured pass in coarse steps without drawing.
    virtualSeconds += 0.25f;
    return;
  }
  const Clock::time_point start = Clock::now();
  const std::clock_t processorStart = std::clock();
  startFrameWork();
  stepFade();
  renderFrame(demoView());
  glFinish();  // llvmpipe works behind the calls; count the frame once it is done
  figures[currentScene].seconds += std::chrono::duration<double>(Clock::now() - start).count();
  figures[currentScene].processorSeconds += double(std::clock() - processorStart) / CLOCKS_PER_SEC;
  figures[currentScene].frames += 1;
  virtualSeconds += frameStep;
}

bool measured(const char* list, int scene) {
  for (const char* p = list; *p; ++p)
    if (*p - '0' == scene) return true;
  return false;
}
}  // namespace

TEST(RenderBenchmark, DISABLED_FramesPerSecondOfTheDemoScenes) {
  const char* stage = std::getenv("ZEPT_BENCH_STAGE");
  if (!stage) GTEST_SKIP() << "set ZEPT_BENCH_STAGE to a stage folder with a generated DATA tree";
  const char* scenes = std::getenv("ZEPT_BENCH_SCENES");
  if (!scenes) scenes = "3,5";
  if (const char* step = std::getenv("ZEPT_BENCH_STEP")) frameStep = float(std::atof(step));
  snapshotFolder = std::getenv("ZEPT_BENCH_SNAPSHOT");
  const std::string bin = std::string(stage) + "/bin";
  ASSERT_EQ(chdir(bin.c_str()), 0) << bin;

  ASSERT_TRUE(ensureGlContext(800, 600));
  ScreenSize = {800, 600};
  ScreenCopySize = ScreenCopyEdge;
  reservePool();
  prepareLookupTables();
  prepareRenderState();
  loadWorldAssets();
  demoClock = benchClock;
  demoFrame = benchFrame;

  drawing = false;
  runLoadingPhase();
  ASSERT_GT(TrianglePool.count, 0u) << "no models loaded from " << stage;

  for (int i = 0; i < TimelineStepCount; ++i) {
    const ScriptStep& step = TimelineScript[i];
    if (step.op == OpScene) {
      if (snapshotFolder && figures[currentScene].frames > 0) writeSnapshot(currentScene);
      currentScene = step.first;
      drawing = measured(scenes, currentScene);
    }
    performScriptStep(step);
  }
  if (snapshotFolder && figures[currentScene].frames > 0) writeSnapshot(currentScene);
  demoClock = demoSeconds;
  demoFrame = composeDemoFrame;

  printf("triangles in the pool: %u; vertex buffers %s; %s\n", TrianglePool.count,
         vertexBuffersAvailable ? "on" : "off", platformDefersShadeWork() ? "dual" : "single");
  for (int scene = 1; scene <= 6; ++scene) {
    const SceneFigures& f = figures[scene];
    if (f.frames == 0) continue;
    printf("scene %d: %d frames in %.2f s: %.1f frames per second, %.1f ms per frame, %.1f ms of processor time\n",
           scene, f.frames, f.seconds, f.frames / f.seconds, 1000.0 * f.seconds / f.frames,
           1000.0 * f.processorSeconds / f.frames);
    EXPECT_GT(f.frames, 0);
  }
}
