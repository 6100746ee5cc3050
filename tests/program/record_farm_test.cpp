// scripts/record_farm.sh for real, over SSH: the test starts an sshd of its
// own on a free loopback port (a temporary host key and user key, nothing of
// the machine's own configuration), and ssh aliases of it stand for the
// hosts, each with its own copy of the staged recorder. The farm's video must
// equal a local run of the same range frame for frame; a host without the
// program, one that cannot be reached, a stretch that comes back cut short and
// a host that goes silent mid-run are named with their stretch; SIGTERM,
// Ctrl-C and a hang-up end a run within seconds; none of these leaves a
// video, a recorder or a folder behind. What the stretches note is shown
// once. A join that fails (a full disk) or is stopped, even as it starts,
// keeps the parts and prints the command that finishes the video. A command
// line that names a host like an option, or a machine without ffmpeg or
// ffprobe, is refused before any host is reached.
#include "record_support.h"
#include "fixtures.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <sstream>
#include <thread>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// Small and short, so that the whole test stays in seconds: 64x48 at 16 frames
// a second (the lowest rate at which the engine keeps its pace), three
// seconds across the cut from the opening to the logo scene.
const std::vector<std::string> RangeOptions = {"--fps", "16", "--size", "64x48", "--from", "18", "--to", "21"};

std::vector<std::string> withJobs(int jobs) {
  std::vector<std::string> options = RangeOptions;
  options.insert(options.end(), {"--jobs", std::to_string(jobs)});
  return options;
}

RunResult shell(const std::string& command, double timeoutSeconds = 120) {
  RunOptions options;
  options.argv = {"/bin/sh", "-c", command};
  options.workingDirectory = "/";
  options.timeoutSeconds = timeoutSeconds;
  return runAndWait(options);
}

// A loopback port nobody listens on at the moment.
int freePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  int port = -1;
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  close(s);
  return port;
}

// An sshd on 127.0.0.1 and an ssh configuration whose aliases farm-a,
// farm-b, ... all reach it as the user running the test; farm-dead names a
// loopback port where nothing answers.
struct LoopbackSsh {
  std::string dir;
  std::string config;
  pid_t pid = -1;
  std::string problem;  // why it could not start
};

LoopbackSsh startSsh() {
  LoopbackSsh ssh;
  ssh.dir = makeTempDir("farmtest_ssh");
  const std::string d = ssh.dir;
  RunResult keys = shell("ssh-keygen -q -t ed25519 -N '' -f " + d + "/host_key && ssh-keygen -q -t ed25519 -N '' -f " +
                         d + "/user_key && cp " + d + "/user_key.pub " + d + "/authorized_keys");
  if (!keys.exited || keys.status != 0) {
    ssh.problem = "ssh-keygen failed: " + keys.err;
    return ssh;
  }
  // As root, sshd wants its privilege separation folder, which the system's
  // own service would make.
  if (getuid() == 0) fs::create_directories("/run/sshd");
  const int port = freePort(), deadPort = freePort();
  const std::string user = getpwuid(getuid())->pw_name;
  writeFile(d + "/sshd_config", "Port " + std::to_string(port) +
                                    "\nListenAddress 127.0.0.1\nHostKey " + d + "/host_key\nPidFile none\n"
                                    "AuthorizedKeysFile " + d + "/authorized_keys\nStrictModes no\n"
                                    "PasswordAuthentication no\nKbdInteractiveAuthentication no\nUsePAM no\n"
                                    "PermitRootLogin prohibit-password\nAllowUsers " + user + "\nUseDNS no\n"
                                    "LogLevel ERROR\n");
  std::string hostKey = readFile(d + "/host_key.pub");
  hostKey = hostKey.substr(0, hostKey.find(' ', hostKey.find(' ') + 1));
  writeFile(d + "/known_hosts", "[127.0.0.1]:" + std::to_string(port) + " " + hostKey + "\n");
  // ssh takes the first value it finds for an option: farm-dead's port first.
  ssh.config = d + "/ssh_config";
  writeFile(ssh.config, "Host farm-dead\n  Port " + std::to_string(deadPort) +
                            "\nHost farm-*\n  HostName 127.0.0.1\n  Port " + std::to_string(port) + "\n  User " + user +
                            "\n  IdentityFile " + d + "/user_key\n  IdentitiesOnly yes\n  UserKnownHostsFile " + d +
                            "/known_hosts\n  GlobalKnownHostsFile /dev/null\n  StrictHostKeyChecking yes\n"
                            "  BatchMode yes\n  LogLevel ERROR\n");
  // An ssh that notes, for every connection it opens, the settings ssh would
  // use for it (ssh -G: the command line over the configuration), then opens it.
  writeFile(d + "/noting_ssh", "#!/bin/sh\nline=$(ssh -G \"$@\" 2>/dev/null | grep -E '^(connecttimeout|"
                               "serveraliveinterval|serveralivecountmax) ' | tr '\\n' ' ')\necho \"$line\" >> " +
                               d + "/connections\nexec ssh \"$@\"\n");
  fs::permissions(d + "/noting_ssh", fs::perms::owner_all, fs::perm_options::add);
  ssh.pid = fork();
  if (ssh.pid == 0) {
    const std::string log = d + "/sshd.log";
    freopen(log.c_str(), "w", stderr);
    execl("/usr/sbin/sshd", "/usr/sbin/sshd", "-D", "-e", "-f", (d + "/sshd_config").c_str(), nullptr);
    _exit(127);
  }
  for (int i = 0; i < 100; ++i) {
    RunResult r = shell("ssh -F " + ssh.config + " farm-a true", 20);
    if (r.exited && r.status == 0) return ssh;
    if (waitpid(ssh.pid, nullptr, WNOHANG) == ssh.pid) {
      ssh.pid = -1;
      ssh.problem = "sshd ended: " + readFile(d + "/sshd.log");
      return ssh;
    }
    usleep(100000);
  }
  ssh.problem = "sshd does not answer: " + readFile(d + "/sshd.log");
  return ssh;
}

void stopSsh(LoopbackSsh& ssh) {
  if (ssh.pid > 0) {
    kill(ssh.pid, SIGTERM);
    waitpid(ssh.pid, nullptr, 0);
    ssh.pid = -1;
  }
}

// A host's folder: the stage's recorder copied into bin/, its DATA linked.
std::string makeHostFolder(const std::string& parent, const char* name) {
  const std::string root = parent + "/" + name;
  makeDirs(root + "/bin");
  makeDirs(root + "/INFO");
  fs::copy_file(stageDir() + "/bin/zept_record", root + "/bin/zept_record");
  fs::create_directory_symlink(stageDir() + "/DATA", root + "/DATA");
  return root;
}

// A host whose recorder takes its time: it writes its process id into the
// host's folder (file "started") and then waits for ever, so that a test can
// act while every stretch is surely recording.
std::string makeSlowHostFolder(const std::string& parent, const char* name) {
  const std::string root = makeHostFolder(parent, name);
  fs::remove(root + "/bin/zept_record");
  writeFile(root + "/bin/zept_record",
            "#!/bin/sh\necho $$ > \"$(dirname \"$0\")/../started\"\nwhile :; do sleep 1; done\n");
  fs::permissions(root + "/bin/zept_record", fs::perms::owner_all, fs::perm_options::add);
  return root;
}

// The hosts' login folder: the farm's stretches are recorded in folders there.
std::string loginFolder() { return getpwuid(getuid())->pw_dir; }

// What a farm run leaves in a folder: the stretches' folders on the hosts
// (the login folder here, as the hosts are this machine, and /tmp where the
// farm once kept them), the work folder beside the video and the parts kept
// there.
std::vector<std::string> farmFolders(const std::string& besideVideo) {
  std::vector<std::string> names;
  for (const std::string& folder : {std::string("/tmp"), loginFolder(), besideVideo})
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("zept_farm_", 0) == 0 || name.rfind(".record_farm_", 0) == 0 ||
          (folder == besideVideo && name.find(".parts") != std::string::npos))
        names.push_back(entry.path().string());
    }
  std::sort(names.begin(), names.end());
  return names;
}

// The script over the test's hosts: `options` name the hosts (--hosts FILE or
// --host HOST) and add any other option (a second --ssh wins over the
// first). `environment` goes before bash, through env: a PATH of its own.
RunResult runFarm(const LoopbackSsh& ssh, const std::vector<std::string>& options, const std::string& output,
                  double timeoutSeconds = 600, const std::vector<std::string>& environment = {}) {
  RunOptions run;
  if (!environment.empty()) {
    run.argv = {"/usr/bin/env"};
    run.argv.insert(run.argv.end(), environment.begin(), environment.end());
  }
  run.argv.insert(run.argv.end(), {"/bin/bash", sourceDir() + "/scripts/record_farm.sh", "--ssh",
                                   "ssh -F " + ssh.config, "--stage", stageDir()});
  run.argv.insert(run.argv.end(), RangeOptions.begin(), RangeOptions.end());
  run.argv.insert(run.argv.end(), options.begin(), options.end());
  run.argv.push_back(output);
  run.workingDirectory = sourceDir();
  run.timeoutSeconds = timeoutSeconds;
  return runAndWait(run);
}

// A process's parent, from /proc (0 when it is gone).
pid_t parentOf(pid_t pid) {
  const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t at = stat.rfind(')');
  if (at == std::string::npos) return 0;
  std::istringstream rest(stat.substr(at + 1));
  std::string state;
  pid_t parent = 0;
  rest >> state >> parent;
  return parent;
}

std::vector<pid_t> allProcesses() {
  std::vector<pid_t> pids;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") == std::string::npos) pids.push_back(pid_t(std::stoi(name)));
  }
  return pids;
}

// A process and all its descendants.
std::vector<pid_t> processTree(pid_t root) {
  std::map<pid_t, pid_t> parents;
  for (pid_t pid : allProcesses()) parents[pid] = parentOf(pid);
  std::vector<pid_t> tree;
  for (const auto& [pid, parent] : parents)
    for (pid_t up = pid; up > 1; up = parents.count(up) ? parents[up] : 0)
      if (up == root) {
        tree.push_back(pid);
        break;
      }
  return tree;
}

// The live processes working in a folder or below it (their current
// folder): the recorders of the hosts made there. Zombies have none.
std::vector<pid_t> processesIn(const std::string& folder) {
  std::vector<pid_t> found;
  for (pid_t pid : allProcesses()) {
    std::error_code error;
    const std::string cwd = fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd", error).string();
    if (!error && (cwd == folder || cwd.rfind(folder + "/", 0) == 0)) found.push_back(pid);
  }
  return found;
}

// The script of a farm run writing `video`: bash with the script and, last,
// the video. 0 when there is none.
pid_t farmScript(const std::string& video) {
  for (pid_t pid : allProcesses()) {
    const std::string line = readFile("/proc/" + std::to_string(pid) + "/cmdline");
    std::vector<std::string> words;
    for (size_t at = 0; at < line.size();) {
      const size_t end = line.find('\0', at);
      words.push_back(line.substr(at, end - at));
      at = end == std::string::npos ? line.size() : end + 1;
    }
    if (words.size() > 2 && words[1] == sourceDir() + "/scripts/record_farm.sh" && words.back() == video) return pid;
  }
  return 0;
}

// Waits until every file exists (true), or gives up after `seconds`.
bool waitForFiles(const std::vector<std::string>& files, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    bool all = true;
    for (const std::string& file : files) all = all && fs::exists(file);
    if (all) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One line of ffprobe about a video's first stream of a kind.
std::string probe(const std::string& video, const std::string& entries) {
  RunResult r = shell("ffprobe -v error -count_frames -show_entries " + entries + " -of default=nw=1 '" + video + "'");
  return r.out;
}

// The decoded pictures (or sound), one checksum each, with their times.
std::string decoded(const std::string& video, const char* stream) {
  RunResult r = shell(std::string("ffmpeg -v error -nostdin -i '") + video + "' -map 0:" + stream + " -f framemd5 -",
                      300);
  return r.status == 0 ? r.out : "ffmpeg failed: " + r.err;
}

// A stage whose recorder the test steers. Before a join, bin/zept_record
// copies the parts it is given into `control` (given-1, given-2, ...); then,
// each once when a file of `control` asks for it, "fill" fills the disk of
// the folder it names (a file "filler" there) and "hold" writes its process
// id into "joining" and waits for ever. Otherwise, and after a fill, the
// stage's own recorder runs.
std::string makeSteeredStage(const std::string& parent, const std::string& control) {
  const std::string root = makeHostFolder(parent, "stage");
  fs::rename(root + "/bin/zept_record", root + "/bin/zept_record.real");
  writeFile(root + "/bin/zept_record",
            "#!/bin/sh\nc='" + control +
                "'\n"
                "if [ \"$1\" = --join ]; then\n"
                "  n=0\n"
                "  for a; do n=$((n + 1)); [ $n -le 2 ] || cp \"$a\" \"$c/given-$((n - 2))\"; done\n"
                "  if [ -f \"$c/fill\" ]; then\n"
                "    d=$(cat \"$c/fill\"); rm \"$c/fill\"; dd if=/dev/zero of=\"$d/filler\" bs=64k 2>/dev/null\n"
                "  fi\n"
                "  if [ -f \"$c/hold\" ]; then\n"
                "    rm \"$c/hold\"; echo $$ > \"$c/joining\"; while :; do sleep 1; done\n"
                "  fi\n"
                "fi\n"
                "exec \"$(dirname \"$0\")/zept_record.real\" \"$@\"\n");
  fs::permissions(root + "/bin/zept_record", fs::perms::owner_all, fs::perm_options::add);
  return root;
}

// The line of a run that kept its parts: the whole line, the folder it names
// and the command it gives (all empty when there is no such line).
struct KeptParts {
  std::string line, folder, command;
};

KeptParts keptParts(const std::string& err) {
  KeptParts kept;
  const std::string mark = " parts are kept in ", commandMark = "joins them into the video: ";
  const size_t at = err.find(mark);
  if (at == std::string::npos) return kept;
  const size_t start = err.rfind('\n', at) == std::string::npos ? 0 : err.rfind('\n', at) + 1;
  kept.line = err.substr(start, err.find('\n', at) - start);
  const size_t folder = at - start + mark.size();
  kept.folder = kept.line.substr(folder, kept.line.find(", and ", folder) - folder);
  const size_t command = kept.line.find(commandMark);
  if (command != std::string::npos) kept.command = kept.line.substr(command + commandMark.size());
  return kept;
}

// The kept folder holds the parts the join was given (copied by the steered
// stage), byte for byte, and nothing else.
void expectGivenPartsIn(const std::string& folder, const std::string& control, int count) {
  if (!fs::is_directory(folder)) {
    ADD_FAILURE() << "no folder " << folder;
    return;
  }
  std::vector<std::string> names, expected;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  for (int k = 1; k <= count; ++k) {
    const std::string part = "part-" + std::to_string(k) + ".mp4";
    expected.push_back(part);
    const std::string given = readFile(control + "/given-" + std::to_string(k));
    EXPECT_FALSE(given.empty()) << "the join was not given part " << k;
    EXPECT_TRUE(readFile(folder + "/" + part) == given) << part << " is not the part that came back";
  }
  EXPECT_EQ(names, expected);
}

// The command a run printed, pasted into a shell elsewhere, makes the video:
// the range's 48 frames, with sound.
void expectCommandMakesVideo(const std::string& command, const std::string& video) {
  ASSERT_NE(command, "");
  RunResult made = shell(command, 300);
  ASSERT_TRUE(made.exited);
  EXPECT_EQ(made.status, 0) << command << "\n" << made.err;
  const std::string streams = probe(video, "stream=codec_type,nb_read_frames");
  EXPECT_NE(streams.find("codec_type=video\nnb_read_frames=48\n"), std::string::npos) << streams;
  EXPECT_NE(streams.find("codec_type=audio"), std::string::npos) << streams;
}

// Waits up to `seconds` for no process to work in `folder`; those left.
std::vector<pid_t> processesLeftIn(const std::string& folder, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::vector<pid_t> left = processesIn(folder);
  while (!left.empty() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    left = processesIn(folder);
  }
  return left;
}

class RecordFarm : public testing::Test {
 protected:
  void SetUp() override {
    ssh = startSsh();
    ASSERT_EQ(ssh.problem, "");
    hosts = makeTempDir("farmtest_hosts");
    before = farmFolders(hosts);
  }
  void TearDown() override {
    // Whatever a failed run left recording on the hosts.
    for (pid_t pid : processesIn(hosts)) {
      kill(pid, SIGKILL);
      kill(pid, SIGCONT);
    }
    stopSsh(ssh);
    if (!HasFailure()) {
      fs::remove_all(ssh.dir);
      fs::remove_all(hosts);
    }
  }
  std::string hostFile(const std::string& lines) {
    const std::string path = hosts + "/hosts";
    writeFile(path, lines);
    return path;
  }
  LoopbackSsh ssh;
  std::string hosts;
  std::vector<std::string> before;
};
// Sends `signal` to the farm script of `video` (or to its whole group) and
// waits for the run, which must end within 30 s with `status` and nothing on stdout.
RunResult stopFarm(std::future<RunResult>& farm, const std::string& video, bool wholeGroup, int signal, int status) {
  const pid_t script = farmScript(video);
  EXPECT_GT(script, 0) << "no farm script of " << video;
  if (script > 0) kill(wholeGroup ? -script : script, signal);
  const auto sent = std::chrono::steady_clock::now();
  RunResult result = farm.get();
  const double took = secondsSince(sent);
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.status, status) << result.err;
  EXPECT_LT(took, 30) << result.err;
  EXPECT_EQ(result.out, "");
  return result;
}
}  // namespace

// Two hosts, two stretches each: the joined video has the frames, the length
// and the sound of one run of the same range here.
TEST_F(RecordFarm, TwoHostsMakeTheVideoOfOneLocalRun) {
  const std::string a = makeHostFolder(hosts, "a"), b = makeHostFolder(hosts, "b");
  const std::string list = hostFile("# two names for this machine, each with its own copy\nfarm-a " + a + "\n\nfarm-b " +
                                    b + "\n");
  const std::string video = hosts + "/farm.mp4";
  // Through the ssh that notes each connection's settings.
  const std::string noting = ssh.dir + "/noting_ssh -F " + ssh.config;
  RunResult farm = runFarm(ssh, {"--hosts", list, "--jobs-per-host", "2", "--ssh", noting}, video);
  ASSERT_TRUE(farm.exited);
  ASSERT_EQ(farm.status, 0) << farm.err;
  EXPECT_EQ(farm.out, video + "\n");
  for (const char* stretch : {"stretch 1 of 4 recorded on farm-a", "stretch 2 of 4 recorded on farm-a",
                              "stretch 3 of 4 recorded on farm-b", "stretch 4 of 4 recorded on farm-b"})
    EXPECT_NE(farm.err.find(stretch), std::string::npos) << farm.err;
  // Every connection it opened (the stretches', rsync's, the clean-up's) gives
  // up a host that goes silent within a minute, and one that does not answer
  // within 15 seconds, over a configuration that says otherwise: BatchMode
  // alone sends a keep-alive every 5 minutes and waits for three.
  std::istringstream connections(readFile(ssh.dir + "/connections"));
  int opened = 0;
  for (std::string line; std::getline(connections, line); ++opened) {
    std::map<std::string, std::string> setting;
    std::istringstream words(line);
    for (std::string key, value; words >> key >> value;) setting[key] = value;
    const int interval = atoi(setting["serveraliveinterval"].c_str());
    const int tries = atoi(setting["serveralivecountmax"].c_str());
    const int connect = atoi(setting["connecttimeout"].c_str());  // "none": 0
    EXPECT_GT(interval, 0) << line;
    EXPECT_GE(tries, 1) << line;
    EXPECT_LE(interval * tries, 60) << line;
    EXPECT_GT(connect, 0) << line;
    EXPECT_LE(connect, 15) << line;
  }
  EXPECT_GE(opened, 4) << "a connection a stretch at least";

  // The same four stretches recorded here by --jobs are encoded alike, so
  // their join is the farm's video decoded picture for picture; one run
  // without stretches has the same frames (encoded once, so not the same
  // bits), length and sound.
  RecordRun local = runRecorder("farmtest_local", withJobs(4), "local.mp4", true, 600);
  ASSERT_TRUE(local.result.exited);
  ASSERT_EQ(local.result.status, 0) << local.result.err;
  RecordRun single = runRecorder("farmtest_single", RangeOptions, "single.mp4", true, 600);
  ASSERT_TRUE(single.result.exited);
  ASSERT_EQ(single.result.status, 0) << single.result.err;

  const std::string frames = probe(single.output, "stream=codec_type,nb_read_frames");
  EXPECT_NE(frames.find("nb_read_frames=48"), std::string::npos) << frames;
  EXPECT_EQ(probe(video, "stream=codec_type,nb_read_frames"), frames);
  EXPECT_EQ(probe(video, "format=duration"), probe(single.output, "format=duration"));
  const std::string pictures = decoded(local.output, "v");
  EXPECT_NE(pictures.find("0,         47,"), std::string::npos) << pictures;
  EXPECT_TRUE(decoded(video, "v") == pictures) << "the pictures differ";
  const std::string sound = decoded(single.output, "a");
  EXPECT_NE(sound.find("\n0,"), std::string::npos) << sound;
  EXPECT_TRUE(decoded(video, "a") == sound) << "the sound differs";
  EXPECT_EQ(farmFolders(hosts), before) << "the farm left folders behind";
  if (!HasFailure()) {
    removeRunFolder(local.root);
    removeRunFolder(single.root);
  }
}

// Each failure names the host and the stretch, ends with a status other than
// 0, leaves a video that was there before as it was, and leaves nothing in
// the hosts' folders. The part cut short is whole as far as rsync can tell
// (the host wrote it so); the join's check of every part finds it, and the
// parts, which all came back, are kept beside the video with the command that
// joins them once that stretch is recorded again.
TEST_F(RecordFarm, AFailingHostIsNamedAndNoVideoIsWritten) {
  const std::string a = makeHostFolder(hosts, "a");
  // A recorder that says it recorded its stretch but wrote half the file.
  const std::string cut = makeHostFolder(hosts, "cut");
  fs::rename(cut + "/bin/zept_record", cut + "/bin/zept_record.real");
  writeFile(cut + "/bin/zept_record",
            "#!/bin/sh\nfor last; do :; done\n\"$(dirname \"$0\")/zept_record.real\" \"$@\" || exit\n"
            "truncate -s $(($(stat -c %s \"$last\") / 2)) \"$last\"\n");
  fs::permissions(cut + "/bin/zept_record", fs::perms::owner_all, fs::perm_options::add);
  makeDirs(hosts + "/empty");
  struct Case {
    const char* name;
    std::string second;   // the host file's second line
    const char* host;     // the host the message names
    const char* says;     // and what it says of it
    bool partsKept;       // every part came back, to be joined
  };
  const Case cases[] = {
      {"a host without the program", "farm-b " + hosts + "/empty", "farm-b", "no program", false},
      {"a host nobody answers on", "farm-dead " + a, "farm-dead", "cannot reach", false},
      {"a stretch cut short", "farm-c " + cut, "farm-c", "does not join", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string video = hosts + "/farm.mp4";
    writeFile(video, "the video made before");
    RunResult farm = runFarm(ssh, {"--hosts", hostFile("farm-a " + a + "\n" + c.second + "\n")}, video);
    ASSERT_TRUE(farm.exited);
    EXPECT_NE(farm.status, 0);
    EXPECT_EQ(farm.out, "");
    const std::string line = "record_farm.sh: stretch 2 of 2: ";
    const size_t at = farm.err.find(line);
    ASSERT_NE(at, std::string::npos) << farm.err;
    const std::string said = farm.err.substr(at, farm.err.find('\n', at) - at);
    EXPECT_NE(said.find(c.host), std::string::npos) << said;
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_EQ(farm.err.find("stretch 1 of 2: "), std::string::npos) << "stretch 1 did not fail: " << farm.err;
    EXPECT_EQ(readFile(video), "the video made before");
    const KeptParts kept = keptParts(farm.err);
    if (c.partsKept) {
      EXPECT_EQ(kept.line, said);
      EXPECT_EQ(kept.folder, hosts + "/farm.parts");
      EXPECT_TRUE(fs::exists(hosts + "/farm.parts/part-1.mp4") && fs::exists(hosts + "/farm.parts/part-2.mp4"))
          << kept.line;
      EXPECT_NE(kept.command.find("--join '" + video + "' '" + hosts + "/farm.parts/part-1.mp4' '" + hosts +
                                  "/farm.parts/part-2.mp4'"),
                std::string::npos)
          << kept.command;
      fs::remove_all(hosts + "/farm.parts");
    } else {
      EXPECT_EQ(kept.line, "") << "no part was there to keep";
    }
    EXPECT_EQ(farmFolders(hosts), before) << "the farm left folders behind";
  }
}

// A host that goes silent mid-run (here its ssh session frozen, as a host
// powered off or a connection a firewall dropped would leave it) fails the
// run within about a minute, named with its stretch; its recorder, which
// nobody told over that connection, is stopped all the same. The test's ssh
// sends its keep-alives every second, so the silence shows in seconds.
TEST_F(RecordFarm, AHostThatGoesSilentIsNamedWithinAMinute) {
  const std::string a = makeHostFolder(hosts, "a"), silent = makeSlowHostFolder(hosts, "s");
  const std::string list = hostFile("farm-a " + a + "\nfarm-s " + silent + "\n");
  const std::string video = hosts + "/farm.mp4";
  writeFile(video, "the video made before");
  const std::string quick = "ssh -F " + ssh.config + " -o ServerAliveInterval=1 -o ServerAliveCountMax=2";
  auto farm = std::async(std::launch::async, [&] { return runFarm(ssh, {"--hosts", list, "--ssh", quick}, video, 180); });
  ASSERT_TRUE(waitForFiles({silent + "/started"}, 150)) << "the slow recorder never started";

  // The session serving the stretch: the recorder's ancestor that the sshd
  // started; frozen whole, it answers nothing more.
  pid_t session = atoi(readFile(silent + "/started").c_str());
  while (session > 1 && parentOf(session) != ssh.pid) session = parentOf(session);
  ASSERT_GT(session, 1) << "the recorder runs outside the test's sshd";
  const std::vector<pid_t> frozen = processTree(session);
  for (pid_t pid : frozen) kill(pid, SIGSTOP);
  const auto stopped = std::chrono::steady_clock::now();
  RunResult result = farm.get();
  const double took = secondsSince(stopped);

  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_LT(took, 60) << result.err;
  EXPECT_EQ(result.out, "");
  const std::string line = "record_farm.sh: stretch 2 of 2: ";
  const size_t at = result.err.find(line);
  EXPECT_NE(at, std::string::npos) << result.err;
  if (at != std::string::npos) {
    const std::string said = result.err.substr(at, result.err.find('\n', at) - at);
    EXPECT_NE(said.find("farm-s"), std::string::npos) << said;
    EXPECT_NE(said.find("lost"), std::string::npos) << said;
  }
  EXPECT_EQ(result.err.find("stretch 1 of 2: "), std::string::npos) << result.err;
  EXPECT_EQ(readFile(video), "the video made before");
  EXPECT_EQ(processesIn(hosts), std::vector<pid_t>{}) << "a recorder was left on a host";
  EXPECT_EQ(farmFolders(hosts), before) << "the farm left folders behind";

  // The frozen session goes on to find its client gone.
  for (pid_t pid : frozen) kill(pid, SIGCONT);
}

// SIGTERM (kill, timeout, a cancelled CI job), Ctrl-C (SIGINT to the whole
// process group at a terminal) and a hang-up (SIGHUP: the terminal closed,
// to its whole foreground group, or the ssh session dropped) end a run within
// seconds, even while every stretch is still recording: status 143, 130 or
// 129, no recorder left on the hosts, no folder there or beside the video,
// and a video that was there before as it was.
TEST_F(RecordFarm, SigtermCtrlCAndHangUpEndTheRunWithinSeconds) {
  struct Case {
    const char* name;
    int signal;
    bool wholeGroup;  // to the script's process group, else to the script alone
    int status;
  };
  const Case cases[] = {
      {"SIGTERM to the script", SIGTERM, false, 143},
      {"Ctrl-C", SIGINT, true, 130},
      {"a hang-up of the terminal", SIGHUP, true, 129},
      {"a hang-up to the script", SIGHUP, false, 129},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string first = "a" + std::to_string(round), second = "b" + std::to_string(round++);
    const std::string a = makeSlowHostFolder(hosts, first.c_str()), b = makeSlowHostFolder(hosts, second.c_str());
    const std::string list = hostFile("farm-a " + a + "\nfarm-b " + b + "\n");
    const std::string video = hosts + "/farm.mp4";
    writeFile(video, "the video made before");
    auto farm = std::async(std::launch::async, [&] { return runFarm(ssh, {"--hosts", list}, video, 180); });
    if (!waitForFiles({a + "/started", b + "/started"}, 150))
      FAIL() << "the slow recorders never started: " << farm.get().err;
    const RunResult result = stopFarm(farm, video, c.wholeGroup, c.signal, c.status);
    EXPECT_NE(result.err.find("record_farm.sh: stopped; no video written"), std::string::npos) << result.err;
    EXPECT_EQ(readFile(video), "the video made before");
    EXPECT_EQ(processesIn(hosts), std::vector<pid_t>{}) << "a recorder was left on a host";
    EXPECT_EQ(farmFolders(hosts), before) << "the farm left folders behind";
  }
}

// A stop while the parts are joined keeps them (they are finished work),
// says where they are and gives the command that makes the video, which
// does. So does a stop that comes as the join starts, before its process has
// a group of its own (here a setsid on the PATH that takes its time): the
// join ends with the script, and none starts after it.
TEST_F(RecordFarm, AStopWhileJoiningKeepsThePartsAndEndsTheJoin) {
  const std::string a = makeHostFolder(hosts, "a"), b = makeHostFolder(hosts, "b");
  const std::string list = hostFile("farm-a " + a + "\nfarm-b " + b + "\n");
  const std::string control = hosts + "/control";
  makeDirs(control);
  const std::string stage = makeSteeredStage(hosts, control);
  const std::string slow = hosts + "/slow_setsid";
  makeDirs(slow);
  // It says it has begun only once a stop would end its pause too.
  writeFile(slow + "/setsid", "#!/bin/sh\n[ \"$2\" = --join ] || exec /usr/bin/setsid \"$@\"\n"
                              "sleep 30 & pause=$!\ntrap 'kill $pause; exit 143' TERM INT HUP\necho $$ > '" +
                                  control + "/setsid'\nwait $pause\nexec /usr/bin/setsid \"$@\"\n");
  fs::permissions(slow + "/setsid", fs::perms::owner_all, fs::perm_options::add);
  struct Case {
    const char* name;
    int signal;
    bool wholeGroup;    // to the script's process group, else to the script alone
    int status;
    bool beforeSetsid;  // as the join starts, else while it joins
  };
  const Case cases[] = {
      {"SIGTERM as the join starts", SIGTERM, false, 143, true},
      {"SIGTERM while it joins", SIGTERM, false, 143, false},
      {"Ctrl-C while it joins", SIGINT, true, 130, false},
      {"a hang-up while it joins", SIGHUP, true, 129, false},
  };
  const std::string video = hosts + "/farm.mp4";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : {"setsid", "joining", "given-1", "given-2"}) fs::remove(control + "/" + name);
    writeFile(control + "/hold", "");
    std::vector<std::string> environment;
    if (c.beforeSetsid)
      environment = {"PATH=" + slow + ":" + std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin")};
    auto farm = std::async(std::launch::async,
                           [&] { return runFarm(ssh, {"--hosts", list, "--stage", stage}, video, 300, environment); });
    if (!waitForFiles({control + (c.beforeSetsid ? "/setsid" : "/joining")}, 250))
      FAIL() << "the join never began: " << farm.get().err;
    const RunResult result = stopFarm(farm, video, c.wholeGroup, c.signal, c.status);
    for (pid_t pid : processesLeftIn(stage, 3)) {
      std::string line = readFile("/proc/" + std::to_string(pid) + "/cmdline");
      std::replace(line.begin(), line.end(), '\0', ' ');
      ADD_FAILURE() << "the join goes on: " << pid << " " << line;
    }
    EXPECT_FALSE(fs::exists(video));
    const KeptParts kept = keptParts(result.err);
    EXPECT_EQ(kept.line.rfind("record_farm.sh: stopped; no video written; the 2 parts are kept in ", 0), 0u)
        << result.err;
    EXPECT_EQ(kept.folder, hosts + "/farm.parts");
    if (c.beforeSetsid) {
      EXPECT_FALSE(fs::exists(control + "/given-1")) << "the join ran after all";
      EXPECT_TRUE(fs::exists(hosts + "/farm.parts/part-1.mp4") && fs::exists(hosts + "/farm.parts/part-2.mp4"));
    } else {
      expectGivenPartsIn(hosts + "/farm.parts", control, 2);
    }
    fs::remove(control + "/hold");
    expectCommandMakesVideo(kept.command, video);
    fs::remove(video);
    fs::remove_all(hosts + "/farm.parts");
    EXPECT_EQ(farmFolders(hosts), before) << "the farm left folders behind";
  }
}

// A join that fails, here on a disk filled just as it begins (a small tmpfs
// as OUTPUT's folder), keeps the parts that came back, whole, in a folder
// beside OUTPUT under a name nothing has yet, and ends with one line that
// names the cause and gives the command that makes the video; that command,
// pasted once the disk has room again, does. No OUTPUT is left, nor the work
// folder.
TEST_F(RecordFarm, AFailedJoinKeepsThePartsAndSaysHowToFinish) {
  if (getuid() != 0) GTEST_SKIP() << "mounting a small disk needs root";
  const std::string a = makeHostFolder(hosts, "a"), b = makeHostFolder(hosts, "b");
  const std::string list = hostFile("farm-a " + a + "\nfarm-b " + b + "\n");
  const std::string control = hosts + "/control";
  makeDirs(control);
  const std::string stage = makeSteeredStage(hosts, control);
  const std::string disk = hosts + "/disk";
  makeDirs(disk);
  const RunResult mounted = shell("mount -t tmpfs -o size=8m zept_farm_test '" + disk + "'");
  ASSERT_EQ(mounted.status, 0) << mounted.err;
  struct Unmount {
    std::string at;
    ~Unmount() { shell("umount '" + at + "'"); }
  } unmount{disk};
  // An earlier run's kept parts, which stay as they are.
  makeDirs(disk + "/farm.parts");
  writeFile(disk + "/farm.parts/part-1.mp4", "an earlier run's part");
  writeFile(control + "/fill", disk);
  const std::string video = disk + "/farm.mp4";

  RunResult farm = runFarm(ssh, {"--hosts", list, "--stage", stage}, video);
  ASSERT_TRUE(farm.exited);
  EXPECT_EQ(farm.status, 1) << farm.err;
  EXPECT_EQ(farm.out, "");
  EXPECT_FALSE(fs::exists(control + "/fill")) << "the join never began: " << farm.err;
  const KeptParts kept = keptParts(farm.err);
  EXPECT_EQ(kept.line.rfind("record_farm.sh: joining the stretches failed: zept_record: ", 0), 0u) << farm.err;
  EXPECT_NE(kept.line.find("; no video written; the 2 parts are kept in "), std::string::npos) << kept.line;
  EXPECT_EQ(farm.err.substr(farm.err.rfind('\n', farm.err.size() - 2) + 1), kept.line + "\n") << "not the last line";
  EXPECT_EQ(kept.folder, disk + "/farm.parts.2");
  expectGivenPartsIn(disk + "/farm.parts.2", control, 2);
  EXPECT_EQ(readFile(disk + "/farm.parts/part-1.mp4"), "an earlier run's part");
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(disk)) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"farm.parts", "farm.parts.2", "filler"})) << "no OUTPUT, no work folder";
  EXPECT_EQ(farmFolders(hosts), before) << "the farm left folders behind";

  fs::remove(disk + "/filler");
  expectCommandMakesVideo(kept.command, video);
}

// What the stretches' recorders note is shown once, though each says it: here
// that --to lies past the demo's end. Their progress lines are not shown.
TEST_F(RecordFarm, TheStretchesNotesAreShownOnce) {
  const std::string a = makeHostFolder(hosts, "a"), b = makeHostFolder(hosts, "b");
  const std::string list = hostFile("farm-a " + a + "\nfarm-b " + b + "\n");
  const std::string video = hosts + "/farm.mp4";
  // The last second and a half of the demo at the test's 16 frames a second.
  char from[32];
  snprintf(from, sizeof from, "%.3f", sceneStart(int(showTimes().sceneStart.size()) + 1, 16) - 1.5);
  RunResult farm = runFarm(ssh, {"--hosts", list, "--from", from, "--to", "1000"}, video);
  ASSERT_TRUE(farm.exited);
  ASSERT_EQ(farm.status, 0) << farm.err;
  EXPECT_EQ(farm.out, video + "\n");
  std::vector<std::string> said;
  std::istringstream lines(farm.err);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("zept_record:", 0) == 0) said.push_back(line);
  // Every stretch says two things: that --to lies past the end, and that 16
  // frames a second is stepped finer. Each is shown once.
  auto saidOnce = [&](const std::string& start) {
    return std::count_if(said.begin(), said.end(), [&](const std::string& line) { return line.rfind(start, 0) == 0; });
  };
  EXPECT_EQ(said.size(), 2u) << farm.err;
  EXPECT_EQ(saidOnce("zept_record: --to 1000 lies past the demo's end"), 1) << farm.err;
  EXPECT_EQ(saidOnce("zept_record: at 16 frames a second the camera's path crosses the ring cage"), 1) << farm.err;
  EXPECT_EQ(farmFolders(hosts), before) << "the farm left folders behind";
}

// A host named like an option would reach ssh (or GNU parallel's reading of
// USER@HOST) as one: here a ProxyCommand that runs a program of the test's.
// Whether on the line or in the host file, such a name ends the run with one
// line and status 2 before anything is reached.
TEST_F(RecordFarm, HostNamesLikeOptionsAreRefusedBeforeAnythingRuns) {
  const std::string a = makeHostFolder(hosts, "a");
  const std::string mark = hosts + "/proxy_ran", program = hosts + "/proxy";
  writeFile(program, "#!/bin/sh\ntouch " + mark + "\n");
  fs::permissions(program, fs::perms::owner_all, fs::perm_options::add);
  const std::string option = "-oProxyCommand=" + program;
  struct Case {
    const char* name;
    std::vector<std::string> hostOptions;
  };
  const Case cases[] = {
      {"--host", {"--host", "farm-a", "--host", option}},
      {"a line of the host file", {"--hosts", hostFile("farm-a " + a + "\n" + option + " " + a + "\n")}},
      {"a user before the dash", {"--host", "farm-a", "--host", "me@" + option}},
  };
  const std::string video = hosts + "/farm.mp4";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> options = c.hostOptions;
    options.insert(options.end(), {"--ssh", ssh.dir + "/noting_ssh -F " + ssh.config});
    RunResult result = runFarm(ssh, options, video, 120);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("beginning with -"), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_FALSE(fs::exists(mark)) << "the name reached ssh as an option";
    EXPECT_FALSE(fs::exists(ssh.dir + "/connections")) << "a host was reached";
    EXPECT_FALSE(fs::exists(video));
    fs::remove(mark);
    fs::remove(ssh.dir + "/connections");
  }
  EXPECT_EQ(farmFolders(hosts), before) << "the farm left folders behind";
}

// The join here needs ffmpeg and ffprobe: without either, the run ends at
// once with the tool named, before any host is reached or anything recorded.
TEST_F(RecordFarm, WithoutFfmpegOrFfprobeHereNoHostIsReached) {
  const std::string a = makeHostFolder(hosts, "a");
  const std::string list = hostFile("farm-a " + a + "\n");
  const std::string video = hosts + "/farm.mp4";
  writeFile(video, "the video made before");
  for (const char* tool : {"ffmpeg", "ffprobe"}) {
    SCOPED_TRACE(tool);
    // The programs of /usr/bin (/bin is the same folder on Debian) less one.
    const std::string bin = hosts + "/bin_without_" + tool;
    makeDirs(bin);
    for (const auto& entry : fs::directory_iterator("/usr/bin"))
      if (entry.path().filename() != tool) fs::create_symlink(entry.path(), bin + "/" + entry.path().filename().string());
    RunResult result = runFarm(ssh, {"--hosts", list, "--ssh", ssh.dir + "/noting_ssh -F " + ssh.config}, video, 120,
                               {"PATH=" + bin});
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(std::string("no ") + tool + " here"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(ssh.dir + "/connections")) << "a host was reached";
    EXPECT_EQ(readFile(video), "the video made before");
  }
  EXPECT_EQ(farmFolders(hosts), before) << "the farm left folders behind";
}
