// World initialisation on OpenGL: the render state, the screen copy textures
// and the cel-shading ramp on the headless context; and the whole initWorld,
// cursor step included, in a real GLUT window under an Xvfb of its own, in a
// process of its own, with resident memory and time measured there.
#include <gtest/gtest.h>
#include "gl_context.h"
#include "virtual_display.h"
#include "../unit/assets_fixtures.h"
#include "render/render.h"
#include "platform/platform.h"
#include "platform/window.h"
#include <GL/freeglut.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace assets_test;

namespace {
GLint textureLevelValue(GLenum target, GLenum name) {
  GLint value = 0;
  glGetTexLevelParameteriv(target, 0, name, &value);
  return value;
}
GLint integerState(GLenum name) {
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}
}  // namespace

TEST(RenderWorldState, RenderStateScreenCopiesAndRamp) {
  ASSERT_TRUE(ensureGlContext());
  clearRegistry();
  memset(RenderTextures, 0, sizeof RenderTextures);
  prepareLookupTables();
  testing::internal::CaptureStdout();  // the extension check lines
  prepareRenderState();
  testing::internal::GetCapturedStdout();

  // Screen copies: five 512 x 512 glow textures, entries 5 and 6 unused, the
  // copy of ScreenCopySize in entry 7, which is also registry id 1.
  for (int i : {0, 1, 2, 3, 4, 7}) {
    ASSERT_TRUE(glIsTexture(RenderTextures[i])) << i;
    glBindTexture(GL_TEXTURE_2D, RenderTextures[i]);
    const GLint side = i == 7 ? GLint(ScreenCopySize) : 512;
    EXPECT_EQ(textureLevelValue(GL_TEXTURE_2D, GL_TEXTURE_WIDTH), side) << i;
    EXPECT_EQ(textureLevelValue(GL_TEXTURE_2D, GL_TEXTURE_HEIGHT), side) << i;
    EXPECT_EQ(textureLevelValue(GL_TEXTURE_2D, GL_TEXTURE_INTERNAL_FORMAT), 4) << i;
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR) << i;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR) << i;
  }
  EXPECT_EQ(RenderTextures[5], 0u);
  EXPECT_EQ(RenderTextures[6], 0u);
  EXPECT_EQ(TextureNames[1], RenderTextures[7]);
  EXPECT_STREQ(textureNamesById[1], "KÉPERNYŐNMEGJELENÍTETT");
  EXPECT_EQ(textureCount, 3u);

  // The ramp: 32 grey RGB texels, linear filtering.
  ASSERT_TRUE(glIsTexture(ToonRamp));
  glBindTexture(GL_TEXTURE_1D, ToonRamp);
  EXPECT_EQ(textureLevelValue(GL_TEXTURE_1D, GL_TEXTURE_WIDTH), 32);
  EXPECT_EQ(textureLevelValue(GL_TEXTURE_1D, GL_TEXTURE_INTERNAL_FORMAT), GL_RGB);
  float ramp[32][3];
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glGetTexImage(GL_TEXTURE_1D, 0, GL_RGB, GL_FLOAT, ramp);
  const std::pair<int, float> texels[] = {{0, 0.0f}, {10, 0.125f}, {28, 0.35f}, {29, 0.9f}, {30, 1.0f}, {31, 1.0f}};
  for (auto [i, value] : texels) {
    EXPECT_NEAR(ramp[i][0], value, 1.0 / 255) << i;  // stored as 8-bit texels
    EXPECT_EQ(ramp[i][0], ramp[i][1]) << i;
    EXPECT_EQ(ramp[i][0], ramp[i][2]) << i;
  }

  // The state the loading sequence starts from.
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(integerState(GL_BLEND_SRC), GL_SRC_ALPHA);
  EXPECT_EQ(integerState(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
  EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
  EXPECT_EQ(integerState(GL_ALPHA_TEST_FUNC), GL_GREATER);
  GLfloat reference = 0;
  glGetFloatv(GL_ALPHA_TEST_REF, &reference);
  EXPECT_FLOAT_EQ(reference, 0.1f);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_EQ(integerState(GL_DEPTH_FUNC), GL_LESS);
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  EXPECT_EQ(integerState(GL_SHADE_MODEL), GL_SMOOTH);
  EXPECT_EQ(integerState(GL_PERSPECTIVE_CORRECTION_HINT), GL_NICEST);
  EXPECT_EQ(LightDirection[2], 1.0f);
  EXPECT_EQ(vertexBuffersAvailable, 1);
}

// ---- The whole initWorld in a window ----------------------------------------

namespace {
const char* const ChildReport = "ZEPT_ASSETS_WORLD_REPORT";

long residentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// The model files of the world: small grass tufts and sky domes, none with a
// texture line, so that the first texture asked for by name gets id 4.
void writeWorldData(const DataSandbox& sandbox) {
  writeFile(sandbox.data("glm/fu_m.glm"), glmPart({}, 6));
  writeFile(sandbox.data("glm/fu_n.glm"), glmPart({"alphablending"}, 3));
  for (int i = 1; i <= 3; ++i)
    writeFile(sandbox.data("egbolt/egbolt" + std::to_string(i) + ".glm"), glmPart({"nincscellshading"}, 9 * i, 10 * i));
  std::vector<uint8_t> pixels(8 * 8 * 3, 0x40);
  writeFile(sandbox.data("map/map_t/0.tex"), targaBytes(2, 8, 8, 24, pixels));
  writeFile(sandbox.data("map/map_t/viz.tga"), targaBytes(10, 4, 4, 32, {0x8F, 200, 100, 50, 128}));
}

// The child's side: a GLUT window on the display it was given, the start-up's
// reservation, initWorld, and a report of what came out as "key value" lines.
void runWorldInWindow(const char* reportPath) {
  std::ofstream report(reportPath);
  int argc = 1;
  char name[] = "zept_gl_tests";
  char* argv[] = {name, nullptr};
  windowInit(&argc, argv);
  windowCreate(800, 600, "-=ZEPT Grafikus Motor=-");
  // The allocator settings the programs make first, so that the pool is
  // reserved the way it is at start-up.
  platformKeepFreedMemory();
  report << "rss_window_kb " << residentKilobytes() << "\n";
  auto start = std::chrono::steady_clock::now();
  reservePool();
  auto reserved = std::chrono::steady_clock::now();
  report << "rss_reserved_kb " << residentKilobytes() << "\n";
  initWorld();
  auto done = std::chrono::steady_clock::now();
  report << "rss_world_kb " << residentKilobytes() << "\n";
  report << "reserve_ms " << std::chrono::duration<double, std::milli>(reserved - start).count() << "\n";
  report << "init_world_ms " << std::chrono::duration<double, std::milli>(done - reserved).count() << "\n";

  report << "cursor_none " << (glutGet(GLUT_WINDOW_CURSOR) == GLUT_CURSOR_NONE) << "\n";
  report << "texture_count " << textureCount << "\n";
  for (int slot = 1; slot <= 5; ++slot)
    report << "slot" << slot << " " << ModelStore.slots[slot].loaded << ModelStore.slots[slot].visible
           << ModelStore.slots[slot].buffersReady << ModelStore.slots[slot].noCelShading << "\n";
  for (uint32_t id = 1; id <= 3; ++id)
    report << "texture" << id << " " << (glIsTexture(TextureNames[id]) ? 1 : 0) << " " << textureNamesById[id] << "\n";
  glBindTexture(GL_TEXTURE_2D, TextureNames[3]);
  report << "water_components " << textureLevelValue(GL_TEXTURE_2D, GL_TEXTURE_INTERNAL_FORMAT) << "\n";
  report << "ramp " << (glIsTexture(ToonRamp) ? 1 : 0) << "\n";
  report << "blend " << int(glIsEnabled(GL_BLEND)) << " " << integerState(GL_BLEND_DST) << "\n";
  report << "alpha_test " << int(glIsEnabled(GL_ALPHA_TEST)) << "\n";
  report << "vertex_buffers " << int(vertexBuffersAvailable) << "\n";
  report << "log_open " << (LogFile != nullptr) << "\n";
  report << "next_id " << textureId("later.tga") << "\n";
  report << "end 1\n";
}

std::map<std::string, std::string> readReport(const std::string& path) {
  std::map<std::string, std::string> values;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    size_t blank = line.find(' ');
    if (blank != std::string::npos) values[line.substr(0, blank)] = line.substr(blank + 1);
  }
  return values;
}
}  // namespace

TEST(RenderWorldInWindow, InitWorldPreparesEverythingInOrder) {
  if (const char* reportPath = getenv(ChildReport)) {
    runWorldInWindow(reportPath);  // the child's side; the parent checks the report
    fflush(stdout);
    _exit(0);
  }
  if (std::system("command -v Xvfb > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Xvfb";
  VirtualDisplay display = startVirtualDisplay();
  ASSERT_GE(display.number, 0) << "could not start Xvfb";
  DataSandbox sandbox("assets_world");
  writeWorldData(sandbox);
  const std::string reportPath = sandbox.root + "/report.txt";
  const std::string transcriptPath = sandbox.root + "/console.txt";

  // A fresh process of this test program runs only this test, as the child.
  const std::string displayVariable = "DISPLAY=:" + std::to_string(display.number);
  const std::string reportVariable = std::string(ChildReport) + "=" + reportPath;
  std::vector<std::string> environment = {displayVariable, reportVariable, "LC_ALL=C"};
  for (char** e = environ; *e; ++e)
    if (strncmp(*e, "DISPLAY=", 8) != 0 && strncmp(*e, "LC_ALL=", 7) != 0) environment.push_back(*e);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = "/proc/self/exe", filter = "--gtest_filter=RenderWorldInWindow.*";
  char* argv[] = {program.data(), filter.data(), nullptr};
  pid_t child = fork();
  if (child == 0) {
    int transcript = open(transcriptPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(transcript, 1);
    if (chdir((sandbox.root + "/run").c_str()) != 0) _exit(126);
    execve(program.c_str(), argv, envp.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  stopVirtualDisplay(display);

  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  std::map<std::string, std::string> report = readReport(reportPath);
  ASSERT_EQ(report["end"], "1") << "the child stopped early; console:\n" << readFile(transcriptPath);
  const std::string console = readFile(transcriptPath);
  // The text's own full stop, then the nine progress dots (LC_ALL=C: ISO-8859-2 letters).
  EXPECT_NE(console.find("lefoglal\xe1sa." + std::string(9, '.') + " rendben.\n"), std::string::npos) << console;
  EXPECT_NE(console.find("GL_ARB_VERTEX_BUFFER_OBJECT"), std::string::npos) << console;

  EXPECT_EQ(report["cursor_none"], "1");
  EXPECT_EQ(report["texture_count"], "3");
  EXPECT_EQ(report["next_id"], "4");
  // loaded, visible, buffers, no cel shading: grass hidden, sky domes shown.
  EXPECT_EQ(report["slot1"], "1010");
  EXPECT_EQ(report["slot2"], "1010");
  for (const char* sky : {"slot3", "slot4", "slot5"}) EXPECT_EQ(report[sky], "1111") << sky;
  EXPECT_EQ(report["texture1"], "1 KÉPERNYŐNMEGJELENÍTETT");
  EXPECT_EQ(report["texture2"], "1 TEX_QOR_ZEPT_TALAJ");
  EXPECT_EQ(report["texture3"], "1 TEX_QOR_ZEPT_VIZ");
  EXPECT_EQ(report["water_components"], "4");
  EXPECT_EQ(report["ramp"], "1");
  EXPECT_EQ(report["blend"], "1 " + std::to_string(GL_ONE_MINUS_SRC_ALPHA));
  EXPECT_EQ(report["alpha_test"], "1");
  EXPECT_EQ(report["vertex_buffers"], "1");
  EXPECT_EQ(report["log_open"], "1");
  EXPECT_TRUE(std::ifstream(sandbox.root + "/INFO/hibakezel.txt").good());

  const long window = std::stol(report["rss_window_kb"]);
  const long reserved = std::stol(report["rss_reserved_kb"]);
  const long world = std::stol(report["rss_world_kb"]);
  printf("resident: %ld kB with the window, %ld kB after reservePool, %ld kB after initWorld\n", window, reserved,
         world);
  printf("reservePool %s ms, initWorld %s ms\n", report["reserve_ms"].c_str(), report["init_world_ms"].c_str());
  RecordProperty("rss_after_init_world_kb", std::to_string(world));
  RecordProperty("reserve_pool_ms", report["reserve_ms"]);
  RecordProperty("init_world_ms", report["init_world_ms"]);
#if !defined(__SANITIZE_ADDRESS__)
  // The pool's 128 MB and the store's tables stay out of resident memory
  // (a clearing calloc from the kept heap made 3 MB resident here); what
  // grows is the few textures and models actually made.
  EXPECT_LT(reserved - window, 1024);
  EXPECT_LT(world - window, 32 * 1024);
#endif
}
