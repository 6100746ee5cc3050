// The allocator settings the Linux programs make at start, in the C library
// each build runs on: the probe built beside the programs calls the same
// routine and reports every mallopt answer. The native build's probe always
// runs; the 32-bit one where this kernel executes 32-bit x86 code.
#include "program_runner.h"
#include "fixtures.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace {
struct ProbeReport {
  int bits = 0;
  std::vector<std::pair<std::string, int>> calls;  // "M_MMAP_THRESHOLD 524288", answer
  long kept[2] = {-1, -1};                         // mapping, trim
  long mapped = -1, faults = -1, pages = -1;
};

ProbeReport runProbe(const std::string& folder) {
  RunOptions options;
  options.argv = {stageDir() + "/" + folder + "/zept_malloc_probe"};
  options.workingDirectory = stageDir() + "/" + folder;
  options.timeoutSeconds = 30;
  const RunResult r = runAndWait(options);
  EXPECT_TRUE(r.exited && r.status == 0) << r.err;
  ProbeReport report;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    char option[32];
    int value = 0, answer = 0;
    long bytes = 0;
    if (sscanf(line.c_str(), "word size: %d bits", &report.bits) == 1) continue;
    if (sscanf(line.c_str(), "mallopt %31s %d: %d", option, &value, &answer) == 3) {
      report.calls.push_back({std::string(option) + " " + std::to_string(value), answer});
      continue;
    }
    if (sscanf(line.c_str(), "kept: mapping %ld, trim %ld", &report.kept[0], &report.kept[1]) == 2) continue;
    sscanf(line.c_str(), "block of %ld bytes: mapped %ld, faults on reuse %ld of %ld pages", &bytes, &report.mapped,
           &report.faults, &report.pages);
  }
  return report;
}

// What every build must show: a trim threshold only after an accepted mapping
// threshold (a trim threshold alone would switch glibc's own rising
// thresholds off), the trim at twice the mapping, and a block just under the
// mapping threshold kept in the heap and reused without faulting it in again.
void expectKeptInTheHeap(const ProbeReport& report, int bits) {
  EXPECT_EQ(report.bits, bits);
  ASSERT_FALSE(report.calls.empty()) << "the probe reported no mallopt call";
  bool mappingTaken = false;
  for (const auto& [call, answer] : report.calls) {
    SCOPED_TRACE(call);
    if (call.rfind("M_TRIM_THRESHOLD", 0) == 0) EXPECT_TRUE(mappingTaken) << "trim threshold set after a refusal";
    if (call.rfind("M_MMAP_THRESHOLD", 0) == 0) {
      EXPECT_FALSE(mappingTaken) << "a second mapping threshold after one was taken";
      mappingTaken = answer == 1;
    }
  }
  // 512 KB, glibc's own highest mapping threshold on 32-bit builds, is taken
  // by every glibc; larger values by this one only where its rule allows.
  EXPECT_GE(report.kept[0], 512 * 1024);
  EXPECT_EQ(report.kept[1], 2 * report.kept[0]);
  EXPECT_EQ(report.mapped, 0) << "a block under the mapping threshold was mapped";
  EXPECT_GT(report.pages, 0);
  EXPECT_LT(report.faults, report.pages / 10) << "the freed block was given back and faulted in again";
}
}  // namespace

TEST(MallocProbe, TheNativeProgramsKeepFreedBlocksInTheHeap) {
  expectKeptInTheHeap(runProbe("bin"), int(8 * sizeof(long)));
}

TEST(MallocProbe, The32BitProgramsKeepFreedBlocksInTheHeap) {
  ASSERT_TRUE(fs::exists(stageDir() + "/bin32/zept_malloc_probe")) << "the 32-bit build puts its probe into bin32/";
  const KernelProbe& kernel = probe32BitExecution();
  if (!kernel.runs32) {
    // The same checks on the native probe stand in; the line says so.
    std::printf("32-bit allocator probe: not run, because this kernel cannot execute 32-bit x86 code (%s); "
                "the native probe of bin/ ran in its place\n", kernel.why.c_str());
    expectKeptInTheHeap(runProbe("bin"), int(8 * sizeof(long)));
    return;
  }
  std::printf("32-bit allocator probe: the probe of bin32/ ran, because this kernel executes 32-bit x86 code\n");
  expectKeptInTheHeap(runProbe("bin32"), 32);
}
