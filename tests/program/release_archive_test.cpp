// The release archive as a party visitor gets it: scripts/release.sh packs the
// staged build (no rebuild), the archive is unpacked into a fresh folder and
// the programs are run from there. It holds the runtime layout, the browser
// page and the two texts, nothing of the build tree.
#include "program_runner.h"
#include "fixtures.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {
RunResult runScript(const std::vector<std::string>& arguments, double timeoutSeconds = 600) {
  RunOptions options;
  options.argv = {"/bin/bash", sourceDir() + "/scripts/release.sh"};
  options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
  options.workingDirectory = sourceDir();
  options.timeoutSeconds = timeoutSeconds;
  return runAndWait(options);
}

std::string projectVersion() {
  std::smatch m;
  std::string cmake = readFile(sourceDir() + "/CMakeLists.txt");
  return std::regex_search(cmake, m, std::regex(R"(project\(zept VERSION ([0-9.]+))")) ? m[1].str() : "";
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Entries of a zip archive, as unzip lists them (folders end in "/").
std::set<std::string> entriesOf(const std::string& zip) {
  std::string listing = makeTempDir("release_list") + "/entries";
  std::string command = "unzip -Z1 '" + zip + "' > '" + listing + "'";
  EXPECT_EQ(system(command.c_str()), 0) << command;
  std::set<std::string> entries;
  for (const std::string& line : linesOf(readFile(listing))) entries.insert(line);
  fs::remove_all(fs::path(listing).parent_path());
  return entries;
}

// The archive's entries for the files and folders of a tree, under `prefix`.
void addTree(std::set<std::string>& entries, const std::string& tree, const std::string& prefix) {
  entries.insert(prefix + "/");
  for (const auto& entry : fs::recursive_directory_iterator(tree)) {
    std::string relative = fs::relative(entry.path(), tree).string();
    if (relative == ".complete") continue;  // the build's marker stays behind
    entries.insert(prefix + "/" + relative + (entry.is_directory() ? "/" : ""));
  }
}

std::string stripColours(const std::string& text) { return std::regex_replace(text, std::regex("\033\\[[0-9;]*m"), ""); }

// The three closing lines, as the program writes them under LC_ALL=C.
std::string closingLines(bool windows) {
  std::string utf8 = "g_Int: Ablakok bezárása...\ne_Int: Tárolók felszabadítása...\ne_Int: Program lezárása...\n";
  if (!windows) return toCodePage(utf8, "ISO-8859-2");
  std::string crlf;
  for (char c : toCodePage(utf8, "CP852")) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

// Runs a Linux program of the unpacked archive in a mount namespace where
// freeglut, GLEW and GLU of its architecture read as empty files (as on a
// machine without them), with a stand-in "xmms" first on PATH that notes the
// command lines it gets; Esc after `seconds`. The script says on stderr how
// many of those libraries it hid.
RunResult runWithoutTheirLibraries(const std::string& folder, const char* architecture, int displayNumber,
                                   const std::string& playerLog, double seconds) {
  const std::string tools = makeTempDir("release_player");
  writeFile(tools + "/xmms", "#!/bin/sh\necho \"$*\" >> '" + playerLog + "'\n");
  fs::permissions(tools + "/xmms", fs::perms::owner_all);
  const std::string script = std::string("hidden=0; for lib in /usr/lib/") + architecture + "/libglut.so* /usr/lib/" +
                             architecture + "/libGLEW.so* /usr/lib/" + architecture +
                             "/libGLU.so*; do [ -e \"$lib\" ] && mount --bind /dev/null \"$lib\" && "
                             "[ ! -s \"$lib\" ] && hidden=$((hidden + 1)); done; echo \"hidden $hidden\" >&2; "
                             "exec ./zept_linux";
  RunOptions options;
  options.argv = {"/usr/bin/unshare", "-rm", "/bin/sh", "-c", script};
  options.workingDirectory = folder;
  options.displayNumber = displayNumber;
  options.keys = {{"Escape", seconds}};
  options.timeoutSeconds = 240;
  options.environment = {"LC_ALL=C", "PATH=" + tools + ":/usr/bin:/bin"};
  const RunResult result = runAndWait(options);
  fs::remove_all(tools);
  return result;
}

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Runs a program of the unpacked archive from its folder until Esc (a Windows
// one under `loader`).
RunResult runUntilEsc(const std::string& folder, const std::string& program, int displayNumber,
                      const std::string& loader = "") {
  RunOptions options;
  options.workingDirectory = folder;
  options.displayNumber = displayNumber;
  options.keys = {{"Escape", 1.0}};
  options.timeoutSeconds = 180;
  options.environment = {"LC_ALL=C"};
  setProgram(options, "./" + program, loader);
  return runAndWait(options);
}
}  // namespace

TEST(ReleaseScript, HelpAndWrongOptions) {
  RunResult help = runScript({"--help"});
  ASSERT_TRUE(help.exited);
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: ", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("--video"), std::string::npos);
  EXPECT_EQ(help.err, "");

  struct Case {
    const char* name;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {{"unknown option", {"--vidoe"}},
                        {"stray argument", {"zept.zip"}},
                        {"missing folder", {"--out"}},
                        {"empty folder", {"--out", ""}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = makeTempDir("release_wrong");
    std::vector<std::string> arguments = {"--no-build", "--stage", stageDir()};
    if (c.arguments.size() != 1 || c.arguments[0] != "--out") arguments.insert(arguments.end(), {"--out", out});
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    RunResult r = runScript(arguments, 60);
    ASSERT_TRUE(r.exited) << describeRun(r);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(fs::is_empty(out)) << "something was written into " << out;
    fs::remove_all(out);
  }
}

// A stage without the whole page makes no archive: release.sh names the
// missing file in one line, status 1, before it writes anything.
TEST(ReleaseScript, RefusesAStageWithoutThePage) {
  for (const char* missing : {"index.html", "zept.js", "zept.wasm", "zept.data"}) {
    SCOPED_TRACE(missing);
    std::string stage = makeTempDir("release_no_page");
    for (const char* folder : {"bin", "bin32"}) fs::create_directory_symlink(stageDir() + "/" + folder, stage + "/" + folder);
    writeFile(stage + "/DATA/.complete", "");
    for (const char* file : {"index.html", "zept.js", "zept.wasm", "zept.data"})
      if (std::string(file) != missing) writeFile(stage + "/web/" + file, file);
    std::string out = makeTempDir("release_no_page_out");
    RunResult r = runScript({"--stage", stage, "--out", out}, 60);
    ASSERT_TRUE(r.exited) << describeRun(r);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("web/" + std::string(missing) + " is missing"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(out)) << "something was written into " << out;
    fs::remove_all(out);
    fs::remove_all(stage);
  }
}

TEST(ReleaseArchive, UnpackedItRunsAndHoldsOnlyTheRelease) {
  const std::string version = projectVersion();
  ASSERT_FALSE(version.empty());
  const std::string top = "zept-" + version;
  std::string out = makeTempDir("release_out");
  RunResult made = runScript({"--stage", stageDir(), "--out", out});
  ASSERT_TRUE(made.exited);
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string zip = out + "/" + top + ".zip";
  ASSERT_TRUE(fs::exists(zip)) << made.out;

  // Exactly the runtime layout and the two texts, in one folder.
  std::set<std::string> expected = {top + "/", top + "/bin/", top + "/bin32/", top + "/INFO/",
                                    top + "/README.txt", top + "/file_id.diz"};
  for (const char* program : {"zept_win.exe", "zept_3dnow.exe", "zept_linux", "zept_dual", "xmms"})
    expected.insert(top + "/bin/" + program);
  for (const char* program : {"zept_linux", "zept_dual", "xmms"}) expected.insert(top + "/bin32/" + program);
  addTree(expected, stageDir() + "/DATA", top + "/DATA");
  // The page's folder as the web build left it.
  addTree(expected, stageDir() + "/web", top + "/web");
  for (const char* file : {"index.html", "zept.js", "zept.wasm", "zept.data"})
    EXPECT_TRUE(expected.count(top + "/web/" + file)) << "the stage has no web/" << file;
  std::set<std::string> entries = entriesOf(zip);
  for (const std::string& entry : entries) EXPECT_TRUE(expected.count(entry)) << "not part of a release: " << entry;
  for (const std::string& entry : expected) EXPECT_TRUE(entries.count(entry)) << "missing: " << entry;

  std::string unpacked = makeTempDir("release_unpacked");
  std::string command = "cd '" + unpacked + "' && unzip -q '" + zip + "'";
  ASSERT_EQ(system(command.c_str()), 0);
  const std::string root = unpacked + "/" + top;
  EXPECT_TRUE(fs::is_empty(root + "/INFO"));
  // The page's files byte for byte: the data package is checked by its size
  // and digest when the page loads it.
  for (const auto& entry : fs::recursive_directory_iterator(stageDir() + "/web")) {
    if (!entry.is_regular_file()) continue;
    const std::string relative = fs::relative(entry.path(), stageDir() + "/web").string();
    EXPECT_TRUE(readFile(root + "/web/" + relative) == readFile(entry.path().string())) << "web/" << relative;
  }

  // No file carries the build tree's paths (debugging sections, build files).
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::string bytes = readFile(entry.path().string());
    EXPECT_EQ(bytes.find(sourceDir()), std::string::npos) << entry.path() << " names " << sourceDir();
  }

  // The texts: plain ASCII, README.txt within 80 columns, file_id.diz within
  // 10 lines of 45 columns; the README says what to start and how to quit.
  struct Text {
    const char* name;
    size_t maxLines, maxColumns;
  };
  for (const Text& t : {Text{"README.txt", 1000, 80}, Text{"file_id.diz", 10, 45}}) {
    SCOPED_TRACE(t.name);
    std::string bytes = readFile(root + "/" + t.name);
    ASSERT_FALSE(bytes.empty());
    for (unsigned char c : bytes) ASSERT_TRUE(c == '\r' || c == '\n' || (c >= 32 && c < 127)) << int(c);
    std::vector<std::string> lines = linesOf(bytes);
    EXPECT_LE(lines.size(), t.maxLines);
    for (const std::string& line : lines) EXPECT_LE(line.size(), t.maxColumns) << line;
    EXPECT_NE(bytes.find(version), std::string::npos);
  }
  std::string readme = readFile(root + "/README.txt");
  // The browser's part: where the page is, and how to serve it, since a
  // browser will not load WebAssembly from file://.
  for (const char* word : {"zept_win.exe", "zept_3dnow.exe", "zept_linux", "zept_dual", "bin32", "Esc", "Windows",
                           "Linux", "data generator", "synthesised", "web/", "file://",
                           "python3 -m http.server --bind 127.0.0.1 8000", "http://127.0.0.1:8000/"})
    EXPECT_NE(readme.find(word), std::string::npos) << word;
  EXPECT_EQ(readme.find("@VIDEO@"), std::string::npos);
  EXPECT_EQ(readme.find("zept.mp4"), std::string::npos) << "no video was asked for";

  VirtualDisplay display = startVirtualDisplay();
  ASSERT_GE(display.number, 0);
  {
    SCOPED_TRACE("bin/zept_linux");
    RunResult r = runUntilEsc(root + "/bin", "zept_linux", display.number);
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.status, 0) << describeRun(r);
    EXPECT_TRUE(endsWith(stripColours(r.out), closingLines(false))) << r.out;
  }
  // On a machine without freeglut, GLEW and GLU the programs start and play
  // past loading: the music starts when loading ends, and Esc ends the run
  // with the closing lines.
  const bool ownNamespace = system("unshare -rm true > /dev/null 2>&1") == 0;
  if (!ownNamespace)
    std::printf("no mount namespace of our own here (unshare -rm): the release is not started without its libraries\n");
  struct Stripped {
    const char* folder;
    const char* architecture;
    bool runs;
  };
  for (const Stripped& s : {Stripped{"bin", "x86_64-linux-gnu", ownNamespace},
                            Stripped{"bin32", "i386-linux-gnu", ownNamespace && linux32Choice().runs}}) {
    if (!s.runs) continue;
    SCOPED_TRACE(std::string(s.folder) + "/zept_linux without freeglut, GLEW and GLU");
    const std::string log = unpacked + "/player-" + s.folder + ".log";
    RunResult r = runWithoutTheirLibraries(root + "/" + s.folder, s.architecture, display.number, log, 30);
    ASSERT_TRUE(r.exited) << describeRun(r);
    EXPECT_EQ(r.status, 0) << describeRun(r);
    EXPECT_TRUE(std::regex_search(r.err, std::regex("hidden [1-9]"))) << r.err;
    EXPECT_EQ(r.err.find("error while loading shared libraries"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(log).rfind("../DATA/aud/zept_hm.ogg -p\n", 0), 0u) << "the music never started: " << readFile(log);
    EXPECT_TRUE(endsWith(stripColours(r.out), closingLines(false))) << r.out;
  }
  std::printf("%s\n", linux32Choice().line.c_str());
  if (linux32Choice().runs) {
    SCOPED_TRACE("bin32/zept_linux");
    RunResult r = runUntilEsc(root + "/bin32", "zept_linux", display.number);
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.status, 0) << describeRun(r);
    EXPECT_TRUE(endsWith(stripColours(r.out), closingLines(false))) << r.out;
  }
  // The archive's Windows programs are 32-bit; where the kernel cannot run
  // them, the 64-bit twin stands in for zept_win.exe in the unpacked folder.
  const ProgramChoice& windows = windowsChoice();
  std::printf("%s\n", windows.line.c_str());
  if (fs::exists(wineLoader())) {
    SCOPED_TRACE("bin/zept_win.exe");
    if (windows.folder != "bin")
      fs::copy_file(stageDir() + "/" + windows.folder + "/zept_win.exe", root + "/bin/zept_win.exe",
                    fs::copy_options::overwrite_existing);
    RunResult r = runUntilEsc(root + "/bin", "zept_win.exe", display.number, windows.loader);
    ASSERT_TRUE(r.exited) << r.out;
    EXPECT_EQ(r.status, 0) << describeRun(r);
    EXPECT_TRUE(endsWith(r.out, closingLines(true))) << r.out;
  }
  stopVirtualDisplay(display);
  fs::remove_all(unpacked);
  fs::remove_all(out);
}

// --video records the demo with the stage's zept_record from the programs'
// folder and packs the result as zept.mp4; the README then lists it. A
// stand-in recorder and a one-file DATA tree keep this quick.
TEST(ReleaseArchive, VideoOptionPacksTheRecording) {
  std::string stage = makeTempDir("release_stage");
  for (const char* folder : {"bin", "bin32"}) {
    fs::create_directories(stage + "/" + folder);
    for (const auto& entry : fs::directory_iterator(stageDir() + "/" + folder))
      fs::create_symlink(entry.path(), stage + "/" + folder + "/" + entry.path().filename().string());
  }
  writeFile(stage + "/DATA/.complete", "");
  writeFile(stage + "/DATA/aud/zept_hm.ogg", "track");
  for (const char* file : {"index.html", "zept.js", "zept.wasm", "zept.data"})
    writeFile(stage + "/web/" + file, std::string("web ") + file);
  fs::remove(stage + "/bin/zept_record");
  writeFile(stage + "/bin/zept_record",
            "#!/bin/sh\n[ -f ../DATA/aud/zept_hm.ogg ] || exit 3\necho \"recorded $#: $1\" > \"$1\"\n");
  fs::permissions(stage + "/bin/zept_record", fs::perms::owner_all);
  std::string out = makeTempDir("release_video");
  RunResult made = runScript({"--video", "--stage", stage, "--out", out});
  ASSERT_TRUE(made.exited);
  ASSERT_EQ(made.status, 0) << made.err;
  std::string top = "zept-" + projectVersion();
  std::set<std::string> entries = entriesOf(out + "/" + top + ".zip");
  EXPECT_TRUE(entries.count(top + "/zept.mp4"));
  EXPECT_TRUE(entries.count(top + "/DATA/aud/zept_hm.ogg"));
  EXPECT_TRUE(entries.count(top + "/web/zept.wasm"));
  EXPECT_FALSE(entries.count(top + "/DATA/.complete"));

  std::string unpacked = makeTempDir("release_video_unpacked");
  std::string command = "cd '" + unpacked + "' && unzip -q '" + out + "/" + top + ".zip'";
  ASSERT_EQ(system(command.c_str()), 0);
  // The recorder got one argument, the video's path, and wrote it.
  std::string video = readFile(unpacked + "/" + top + "/zept.mp4");
  EXPECT_TRUE(std::regex_match(video, std::regex("recorded 1: /.*/zept\\.mp4\n"))) << video;
  EXPECT_NE(readFile(unpacked + "/" + top + "/README.txt").find("zept.mp4"), std::string::npos);
  fs::remove_all(unpacked);
  fs::remove_all(out);
  fs::remove_all(stage);
}
