// The model store without OpenGL: the start-up reservation and its console
// line, pool growth, part bookkeeping, block boxes, removal of a slot's model
// and the slot setters.
#include <gtest/gtest.h>
#include <gmock/gmock.h>
#include "assets_fixtures.h"
#include "base/encoding.h"
#include <chrono>
#include <cstdio>
#include <unistd.h>
#if !defined(_WIN32)
#include <sys/resource.h>
#endif

using namespace assets_test;

namespace {
#if defined(_WIN32)
// The Windows console takes its colours as attributes, outside the stream,
// and the engine's texts in code page 852.
const std::string Label = "";
const std::string Text = "";
const TextEncoding ConsoleEncodings[] = {TextEncoding::Cp852};
#else
// On other platforms the console line carries ANSI escape sequences: the label is bold in the
// default colour, and the text after it resets to normal in the default colour.
const std::string Label = "\033[1m\033[39m";
const std::string Text = "\033[0m\033[39m";
// The console writes in the terminal's encoding (UTF-8 or ISO-8859-2).
const TextEncoding ConsoleEncodings[] = {TextEncoding::Utf8, TextEncoding::Latin2};
#endif
// Red, which the reservation's failure marker starts with in the death test below.
const std::string Error = "\033[31m";

// True only if the whole output equals the prefix, the UTF-8 text re-encoded into one of the
// console encodings, and the suffix. A single console line with nothing extra before or after
// passes.
bool matchesInEitherEncoding(const std::string& output, const std::string& before, const char* utf8Text,
                             const std::string& after) {
  for (TextEncoding encoding : ConsoleEncodings)
    if (output == before + encodeText(utf8Text, encoding) + after) return true;
  return false;
}

// Checks every float of the record, so a record counts as zero only if all its vertex values are
// zero.
bool recordIsZero(const Triangle& triangle) {
  for (float value : triangle.v)
    if (value != 0) return false;
  return true;
}
}  // namespace

TEST(AssetsPoolReservation, PrintsTheLineWithNineDotsAndZeroFillsTheInitialCapacity) {
  testing::internal::CaptureStdout();
  auto start = std::chrono::steady_clock::now();
  reservePool();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Flushes the stdio buffer so the console line is inside the capture before it is read back.
  fflush(stdout);
  std::string output = testing::internal::GetCapturedStdout();
  // The timing is printed only after capture ends, so it reaches the test log and stays out of the
  // compared output.
  printf("reservePool: %.1f ms\n", seconds * 1000);
  RecordProperty("reservePoolMilliseconds", std::to_string(seconds * 1000));

  EXPECT_TRUE(matchesInEitherEncoding(output, Label + "e_Int: " + Text, "Memória (128 Mbájt) lefoglalása.",
                                      "......... rendben.\n"))
      << output;
  EXPECT_EQ(TrianglePool.capacity, 1400000u);
  EXPECT_EQ(TrianglePool.count, 0u);
  // The sampled indices cover both ends of the capacity, both sides of 65536 and the middle.
  for (uint32_t index : {0u, 65535u, 65536u, 700000u, 1399999u}) EXPECT_TRUE(recordIsZero(triangleAt(index))) << index;

  releasePool();
  EXPECT_EQ(TrianglePool.capacity, 0u);
  for (Triangle* page : TrianglePool.pages) EXPECT_EQ(page, nullptr);
}

// The address sanitizer cannot run under an address-space limit; Windows has
// no such limit (nor /proc) to make the reservation fail.
#if !defined(__SANITIZE_ADDRESS__) && !defined(_WIN32)
TEST(AssetsPoolReservationDeathTest, FailedRecordEndsTheProcessWithStatusZeroAfterTheFailureMarker) {
  auto reserveWithLittleMemory = [] {
    // Death tests match the child's stderr, so stdout is pointed at it and the console line
    // becomes visible to the matcher.
    dup2(2, 1);  // the console line goes where the death test reads
    long vmKilobytes = 0;
    // If /proc cannot be read, vmKilobytes stays 0 and the limit is only 40 MiB in total.
    if (FILE* status = fopen("/proc/self/status", "r")) {
      char line[256];
      while (fgets(line, sizeof line, status))
        if (sscanf(line, "VmSize: %ld kB", &vmKilobytes) == 1) break;
      fclose(status);
    }
    rlimit limit{};
    // Current size plus 40 MiB, in bytes. For example, VmSize 100000 kB gives (100000 + 40960) *
    // 1024 bytes.
    limit.rlim_cur = limit.rlim_max = rlim_t(vmKilobytes + 40 * 1024) * 1024;  // room for a few pages only
    setrlimit(RLIMIT_AS, &limit);
    // The reservation must end the process itself with status 0. Returning here leads to exit code
    // 3, which fails ExitedWithCode(0).
    reservePool();
    fprintf(stderr, "reservation did not fail\n");
    _exit(3);
  };
  // The output must contain the reservation text and end with the red marker, a bell, a line feed
  // and the label sequence.
  EXPECT_EXIT(reserveWithLittleMemory(), testing::ExitedWithCode(0),
              testing::AllOf(testing::HasSubstr("lefoglal"), testing::EndsWith(Error + " SIKERTELEN\a\n" + Label)));
}
#endif

TEST(AssetsPoolGrowth, DoublesOnlyWhenMoreThanHalfIsInUse) {
  struct Case {
    uint32_t count, capacity, expectedCapacity;
  };
  // Exactly half in use (700000 of 1400000) keeps the capacity, and one more doubles it. Likewise
  // 6 of 10 doubles to 20, while 0 of 10 stays.
  const Case cases[] = {{700000, 1400000, 1400000}, {700001, 1400000, 2800000}, {0, 10, 10}, {6, 10, 20}};
  for (const Case& c : cases) {
    useSmallPool(c.capacity);
    TrianglePool.count = c.count;
    ensurePoolCapacity();
    EXPECT_EQ(TrianglePool.capacity, c.expectedCapacity) << c.count << " of " << c.capacity;
    // Every index of the new capacity is backed by a zero record.
    EXPECT_TRUE(recordIsZero(triangleAt(c.expectedCapacity - 1)));
  }
  releasePool();
}

TEST(AssetsPoolGrowth, StopsAtTheEndOfThePageTable) {
  releasePool();
  const uint32_t largest = PoolMaxPages * PoolPageSize;
  TrianglePool.capacity = largest;  // no page is touched when growth is impossible
  TrianglePool.count = largest - 1;
  ensurePoolCapacity();
  EXPECT_EQ(TrianglePool.capacity, largest);
  TrianglePool.capacity = 0;
  TrianglePool.count = 0;
}

TEST(AssetsPartBookkeeping, PartsFollowEachOtherAndAnEmptyBlockCountsAsOneTriangle) {
  resetStore(100, {7});
  TrianglePool.count = 5;
  struct Step {
    uint64_t trianglesRead, expectedFirst, expectedLast;
  };
  // Reading 0 triangles still yields a one-triangle part (5 to 5). Reading 4 after last 6 gives 7
  // to 10. The count always ends at last + 1.
  const Step steps[] = {{0, 5, 5}, {1, 6, 6}, {4, 7, 10}, {2, 11, 12}};
  int part = 0;
  for (const Step& step : steps) {
    // Each beginPart/endPart pair adds the next part, numbered from 1, after whatever the pool
    // already holds.
    beginPart(7);
    endPart(7, step.trianglesRead);
    ++part;
    EXPECT_EQ(ModelStore.parts[7][part].firstTriangle, step.expectedFirst) << part;
    EXPECT_EQ(ModelStore.parts[7][part].lastTriangle, step.expectedLast) << part;
    EXPECT_EQ(TrianglePool.count, step.expectedLast + 1);
  }
  EXPECT_EQ(ModelStore.slots[7].loaded, 1);
  EXPECT_EQ(ModelStore.slots[7].visible, 1);
  EXPECT_EQ(ModelStore.slots[7].partCount, 4);
}

TEST(AssetsBlockBounds, BlockIndexWrapsEvery65536Triangles) {
  // The block is (triangle mod 65536) / 1000. For example, 66536 leaves 1000, which is block 1,
  // and 131071 leaves 65535, which is block 65.
  const std::pair<uint64_t, uint32_t> cases[] = {{0, 0},     {999, 0},   {1000, 1},  {65535, 65},
                                                 {65536, 0}, {66536, 1}, {131071, 65}};
  for (auto [triangle, block] : cases) EXPECT_EQ(blockIndex(triangle), block) << triangle;
}

TEST(AssetsBlockBounds, BoxesGrowFromTheOriginAndRebuildOnlyUsedBlocks) {
  resetStore(70000, {});
  // Triangle 1500 is in block 1. The box includes the origin, so after y values 3 and 5 its min y
  // is still 0.
  updateBlockBounds(1500, 2, 3, 4);
  updateBlockBounds(1500, -1, 5, -2);
  const BlockBoundsBox& box = BlockBounds[1];
  EXPECT_THAT(std::vector<float>(box.min, box.min + 3), testing::ElementsAre(-1, 0, -2));
  EXPECT_THAT(std::vector<float>(box.max, box.max + 3), testing::ElementsAre(2, 5, 4));

  // Rebuild: a stale box of an unused block stays, a used one starts again.
  BlockBounds[5] = BlockBoundsBox{{-9, -9, -9}, {9, 9, 9}};
  // With 1500 triangles only blocks 0 and 1 are in use, so block 5's stale box survives the
  // rebuild.
  TrianglePool.count = 1500;
  for (int k = 0; k < 3; ++k) {
    // Position x, y, z sit at offsets 5-7 of each 8-float vertex. Here x runs 10, 11, 12 over the
    // three vertices.
    float* v = triangleAt(1200).v + 8 * k;
    v[5] = 10.0f + k;
    v[6] = -3;
    v[7] = 1;
  }
  rebuildBlockBounds();
  EXPECT_THAT(std::vector<float>(BlockBounds[1].min, BlockBounds[1].min + 3), testing::ElementsAre(0, -3, 0));
  EXPECT_THAT(std::vector<float>(BlockBounds[1].max, BlockBounds[1].max + 3), testing::ElementsAre(12, 0, 1));
  EXPECT_EQ(BlockBounds[5].min[0], -9);

  // Triangles 65536 apart share a box.
  TrianglePool.count = 65537;
  triangleAt(65536).v[5] = 77;
  rebuildBlockBounds();
  EXPECT_EQ(BlockBounds[0].max[0], 77);
  EXPECT_EQ(BlockBounds[5].min[0], 0);
}

TEST(AssetsUnloadSlot, RemovesTheModelAndMovesTheLaterModelsDown) {
  resetStore(100, {10, 11, 12});
  // Slot 10 holds triangles 0-2, slot 11 holds 3-7 in two parts, slot 12 holds 8-9.
  auto place = [](int slot, std::vector<std::pair<uint64_t, uint64_t>> ranges) {
    ModelStore.slots[slot].loaded = 1;
    ModelStore.slots[slot].partCount = int32_t(ranges.size());
    for (size_t p = 0; p < ranges.size(); ++p) {
      ModelStore.parts[slot][p + 1].firstTriangle = ranges[p].first;
      ModelStore.parts[slot][p + 1].lastTriangle = ranges[p].second;
    }
  };
  place(10, {{0, 2}});
  place(11, {{3, 4}, {5, 7}});
  place(12, {{8, 9}});
  TrianglePool.count = 10;
  // Each triangle's first x records its original index, so moves can be traced.
  for (uint32_t t = 0; t < 10; ++t) triangleAt(t).v[5] = float(t);

  // Slot 11's five triangles (3-7) go, and slot 12's range shifts down by five, from 8-9 to 3-4.
  unloadSlot(11);
  EXPECT_EQ(TrianglePool.count, 5u);
  EXPECT_EQ(ModelStore.slots[11].loaded, 0);
  EXPECT_EQ(ModelStore.slots[11].partCount, 2);  // kept until the next load
  EXPECT_EQ(ModelStore.parts[10][1].firstTriangle, 0u);
  EXPECT_EQ(ModelStore.parts[12][1].firstTriangle, 3u);
  EXPECT_EQ(ModelStore.parts[12][1].lastTriangle, 4u);
  for (uint32_t t = 0; t < 5; ++t) EXPECT_EQ(triangleAt(t).v[5], t < 3 ? float(t) : float(t + 5)) << t;
  EXPECT_EQ(BlockBounds[0].max[0], 9);  // rebuilt from the moved triangles

  unloadSlot(11);  // not loaded: nothing happens
  EXPECT_EQ(TrianglePool.count, 5u);
}

TEST(AssetsSlotSetters, StoreTheirMappedValues) {
  clearSlots({20});
  setSlotPosition(20, 1, 2, 3);
  // Only z is negated: (1, 2, 3) becomes (1, 2, -3).
  EXPECT_THAT(std::vector<float>(ModelStore.slots[20].position, ModelStore.slots[20].position + 3),
              testing::ElementsAre(1, 2, -3));
  // The mirrored setter stores (-z, y, -x).
  setSlotPositionMirrored(20, 1, 2, 3);
  EXPECT_THAT(std::vector<float>(ModelStore.slots[20].position, ModelStore.slots[20].position + 3),
              testing::ElementsAre(-3, 2, -1));
  // Each angle is stored as 360 minus the value: 90 becomes 270, 0 becomes 360 and 360 becomes 0.
  setSlotRotation(20, 90, 0, 360);
  EXPECT_THAT(std::vector<float>(ModelStore.slots[20].rotation, ModelStore.slots[20].rotation + 3),
              testing::ElementsAre(270, 360, 0));
  // Only the low eight bits count. 256 stores 0, while 257 and -255 (low byte 1) store 1.
  const std::pair<int, int> visibility[] = {{257, 1}, {256, 0}, {1, 1}, {0, 0}, {-255, 1}};
  for (auto [flag, stored] : visibility) {
    setSlotVisible(20, flag);
    EXPECT_EQ(ModelStore.slots[20].visible, stored) << flag;
  }
}
