// Every video the recorder makes carries a chapter for the loading phase and
// each scene its frames span, named from the show's own scene table and
// starting at the scene's first frame (0 for the scene it begins in), in one
// run, over --jobs and through --join alike.
#include "record_support.h"
#include "fixtures.h"
#include <gtest/gtest.h>
#include <cmath>
#include <sstream>

namespace {
struct Chapter {
  double start = 0, end = 0;
  std::string title;
};

std::vector<Chapter> chaptersOf(const std::string& video) {
  const std::string listing = commandOutput("ffprobe -v error -show_chapters -of compact=p=0:nk=0 '" + video + "'");
  std::vector<Chapter> chapters;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    Chapter c;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, '|');) {
      const size_t eq = field.find('=');
      const std::string key = field.substr(0, eq), value = field.substr(eq + 1);
      if (key == "start_time") c.start = std::stod(value);
      if (key == "end_time") c.end = std::stod(value);
      if (key == "tag:title") c.title = value;
    }
    chapters.push_back(c);
  }
  return chapters;
}

std::string describe(const std::vector<Chapter>& chapters) {
  std::string text;
  for (const Chapter& c : chapters) text += c.title + " " + std::to_string(c.start) + "-" + std::to_string(c.end) + "; ";
  return text;
}

const char* const Names[] = {"Loading", "Opening", "Logo", "Landscape", "Rings", "Orbit", "Closing"};
}  // namespace

// The whole show at 4 frames a second (no data, so nothing is drawn and it
// plays in seconds): seven chapters, back to back, each where its scene
// begins (the holds draw whole frames, so within a frame or two per scene).
TEST(RecordChapters, TheWholeShowHasAChapterForLoadingAndEachScene) {
  const RecordRun run = runRecorder("record_chapters_whole", {"--fps", "4", "--size", "64x48"}, "show.mp4", false, 300);
  ASSERT_TRUE(run.result.exited);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  const std::vector<Chapter> chapters = chaptersOf(run.output);
  ASSERT_EQ(chapters.size(), 7u) << describe(chapters);
  for (size_t i = 0; i < chapters.size(); ++i) {
    SCOPED_TRACE(Names[i]);
    EXPECT_EQ(chapters[i].title, Names[i]);
    EXPECT_NEAR(chapters[i].start, i == 0 ? 0.0 : sceneStart(int(i), 4), 0.5 * double(i) + 1e-9);
    if (i > 0) EXPECT_DOUBLE_EQ(chapters[i].start, chapters[i - 1].end);
  }
  const std::string duration = commandOutput("ffprobe -v error -show_entries format=duration -of csv=p=0 '" +
                                             run.output + "'");
  EXPECT_NEAR(chapters.back().end, std::stod(duration), 0.3);
  if (!HasFailure()) removeRunFolder(run.root);
}

// 25 to 40 s spans the end of the logo scene and the start of the landscape:
// two chapters, the first from 0. One run, two jobs and two stretches joined
// give the same chapters, and each stretch's part has its own.
TEST(RecordChapters, PartOfTheShowCarriesTheChaptersItSpansHoweverItIsMade) {
  const std::vector<std::string> range = {"--fps", "10", "--size", "64x48", "--from", "25", "--to", "40"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = range;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const RecordRun single = runRecorder("record_chapters_part", range, "part.mp4", false, 120);
  const RecordRun jobs = runRecorder("record_chapters_jobs", with({"--jobs", "2"}), "jobs.mp4", false, 120);
  const RecordRun first = runRecorder("record_chapters_stretch", with({"--stretch", "1/2"}), "s1.mp4", false, 120);
  const RecordRun second = runRecorder("record_chapters_stretch", with({"--stretch", "2/2"}), "s2.mp4", false, 120);
  for (const RecordRun* run : {&single, &jobs, &first, &second}) {
    ASSERT_TRUE(run->result.exited);
    ASSERT_EQ(run->result.status, 0) << run->result.err;
  }
  const RecordRun joined = runRecorder("record_chapters_join", {"--join", first.root + "/joined.mp4", first.output,
                                                                second.output}, "", false, 120);
  ASSERT_EQ(joined.result.status, 0) << joined.result.err;

  const std::vector<Chapter> chapters = chaptersOf(single.output);
  ASSERT_EQ(chapters.size(), 2u) << describe(chapters);
  EXPECT_EQ(chapters[0].title, "Logo");
  EXPECT_EQ(chapters[0].start, 0.0);
  EXPECT_EQ(chapters[1].title, "Landscape");
  EXPECT_NEAR(chapters[1].start, sceneStart(3, 10) - 25, 0.5);
  EXPECT_NEAR(chapters[1].end, 15, 0.05);
  EXPECT_EQ(describe(chaptersOf(jobs.output)), describe(chapters));
  EXPECT_EQ(describe(chaptersOf(first.root + "/joined.mp4")), describe(chapters));
  // A stretch's part plays as a video of its own: 25 to 32.5 s is the logo's.
  const std::vector<Chapter> part = chaptersOf(first.output);
  ASSERT_FALSE(part.empty());
  EXPECT_EQ(part[0].title, "Logo");
  EXPECT_EQ(part[0].start, 0.0);
  if (!HasFailure())
    for (const RecordRun* run : {&single, &jobs, &first, &second, &joined}) removeRunFolder(run->root);
}
