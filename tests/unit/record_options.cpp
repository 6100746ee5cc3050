// The recorder's command line as words: each option read into its own
// setting in either spelling, whole numbers to their bounds, switches that
// refuse a value, --join alone, a value missing at the end of the line,
// --help, and the usage text offering only what the reading accepts. The
// checks of the whole line (range, stills, jobs) are record_frame_choice.cpp's.
#include "record_command_line.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {
bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The options the usage text lists, and whether each shows a value: the
// lines that begin "  --", the option and its value before the text's column
// (19), or the whole line when they fill it.
std::vector<std::pair<std::string, bool>> usageOptions() {
  std::vector<std::pair<std::string, bool>> options;
  std::istringstream lines(recordUsage());
  for (std::string line; std::getline(lines, line);) {
    if (line.compare(0, 4, "  --") != 0) continue;
    const std::string left = line.size() > 19 && line[18] == ' ' ? line.substr(0, 19) : line;
    std::istringstream words(left);
    std::string name, value;
    words >> name >> value;
    options.push_back({name, !value.empty()});
  }
  return options;
}
}  // namespace

// Every option with a value reads it into its own setting, whether the value
// follows as the next word or after '='.
TEST(RecordCommandLine, EachValueLandsInItsOwnSettingInEitherSpelling) {
  struct Case {
    const char* name;
    const char* value;
    const char* output;                               // what the rest of the line needs
    std::function<bool(const RecordSettings&)> read;  // the setting holds the value
  };
  const Case cases[] = {
      {"--fps", "25", "d", [](const RecordSettings& s) { return s.fps == 25; }},
      {"--size", "320x200", "d", [](const RecordSettings& s) { return s.width == 320 && s.height == 200; }},
      {"--from", "2.5", "d", [](const RecordSettings& s) { return s.from == 2.5 && s.to < 0; }},
      {"--to", "7", "d", [](const RecordSettings& s) { return s.to == 7 && s.from == 0; }},
      {"--still", "3", "d",
       [](const RecordSettings& s) { return s.stills.size() == 1 && s.stills[0].seconds == 3 && s.mode == RecordStills; }},
      {"--seed", "4294967295", "d", [](const RecordSettings& s) { return s.seed == 4294967295u; }},
      {"--frame-log", "costs.log", "d",
       [](const RecordSettings& s) { return s.frameLog[0] == '/' && endsWith(s.frameLog, "/costs.log"); }},
      {"--jobs", "3", "d", [](const RecordSettings& s) { return s.jobs == 3 && s.stretchCount == 0; }},
      {"--stretch", "2/5", "d", [](const RecordSettings& s) { return s.stretch == 2 && s.stretchCount == 5; }},
      {"--join", "all.mp4", "part.mp4",
       [](const RecordSettings& s) {
         return s.mode == RecordJoin && endsWith(s.output, "/all.mp4") && s.parts.size() == 1 &&
                endsWith(s.parts[0], "/part.mp4");
       }},
  };
  for (const Case& c : cases) {
    const std::string name = c.name, value = c.value;
    for (const std::vector<std::string>& words : {std::vector<std::string>{name, value, c.output},
                                                  std::vector<std::string>{name + "=" + value, c.output}}) {
      SCOPED_TRACE(words[0]);
      const Parsed p = parse(words);
      ASSERT_EQ(p.read, OptionsRead::Go) << p.error;
      EXPECT_TRUE(c.read(p.settings));
    }
  }
}

// The whole numbers are read up to their bounds and refused one past them,
// with the bounds the message names.
TEST(RecordCommandLine, WholeNumbersAreReadToTheirBoundsAndRefusedPastThem) {
  struct Case {
    const char* name;
    long long low, high;
    const char* refusal;   // the message before " not '...'"
  };
  const Case cases[] = {
      {"--fps", 1, 1000, "--fps takes a whole number of frames per second from 1 to 1000,"},
      {"--seed", 0, 4294967295LL, "--seed takes a whole number from 0 to 4294967295,"},
      {"--jobs", 1, 1024, "--jobs takes a whole number of processes from 1 to 1024,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (long long v : {c.low, c.high}) EXPECT_EQ(parse({c.name, std::to_string(v), "d"}).read, OptionsRead::Go) << v;
    for (long long v : {c.low - 1, c.high + 1}) {
      const Parsed p = parse({c.name, std::to_string(v), "d"});
      EXPECT_EQ(p.read, OptionsRead::Refused);
      EXPECT_EQ(p.error, std::string(c.refusal) + " not '" + std::to_string(v) + "'");
    }
  }
}

// A switch is its name alone: given a value it is no option the recorder knows.
TEST(RecordCommandLine, SwitchesTurnOnTheirSettingAndTakeNoValue) {
  struct Case {
    const char* name;
    std::function<bool(const RecordSettings&)> on;
  };
  const Case cases[] = {
      {"--dual", [](const RecordSettings& s) { return s.dual; }},
      {"--stages", [](const RecordSettings& s) { return s.stages; }},
      {"--draw-all", [](const RecordSettings& s) { return s.drawAll; }},
      {"--print-scenes", [](const RecordSettings& s) { return s.printScenes; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    // --stages needs a still and --print-scenes no OUTPUT.
    std::vector<std::string> words = {name, "--still", "1", "d"};
    if (name == "--print-scenes") words = {name};
    const Parsed p = parse(words);
    ASSERT_EQ(p.read, OptionsRead::Go) << p.error;
    EXPECT_TRUE(c.on(p.settings));
    EXPECT_FALSE(c.on(parse({"--still", "1", "d"}).settings));
    for (const char* value : {"=1", "="}) {
      const Parsed refused = parse({name + value, "d"});
      EXPECT_EQ(refused.read, OptionsRead::Refused);
      EXPECT_EQ(refused.error, "unknown option " + name + value);
    }
  }
}

// --join takes the parts' size and rate from the parts: any option of a
// recording beside it is refused, in either order.
TEST(RecordCommandLine, JoinTakesNoOptionOfARecording) {
  const std::vector<std::vector<std::string>> options = {
      {"--fps", "10"},    {"--size", "64x48"}, {"--from", "1"},     {"--to", "2"},        {"--still", "1"},
      {"--seed", "7"},    {"--frame-log", "f"}, {"--jobs", "2"},     {"--stretch", "1/2"}, {"--dual"},
      {"--stages"},       {"--draw-all"},       {"--print-scenes"}};
  ASSERT_EQ(parse({"--join", "all.mp4", "part.mp4"}).read, OptionsRead::Go);
  for (const std::vector<std::string>& option : options) {
    SCOPED_TRACE(option[0]);
    std::vector<std::string> before = option, after = {"--join", "all.mp4", "part.mp4"};
    before.insert(before.end(), after.begin(), after.end());
    after.insert(after.end(), option.begin(), option.end());
    for (const std::vector<std::string>& words : {before, after}) {
      const Parsed p = parse(words);
      EXPECT_EQ(p.read, OptionsRead::Refused);
      EXPECT_EQ(p.error, "--join takes only OUTPUT.mp4 and the parts; the size and rate come from the parts");
    }
  }
}

// A value option as the line's last word has nothing to read.
TEST(RecordCommandLine, AValueOptionAtTheEndOfTheLineNeedsAValue) {
  for (const char* name : {"--fps", "--size", "--from", "--to", "--still", "--seed", "--frame-log", "--jobs",
                           "--stretch", "--join"}) {
    SCOPED_TRACE(name);
    const Parsed p = parse({"d", name});
    EXPECT_EQ(p.read, OptionsRead::Refused);
    EXPECT_EQ(p.error, std::string(name) + " needs a value");
  }
  // A value that looks like an option is still the value, and refused as one.
  const Parsed p = parse({"--fps", "--size", "d"});
  EXPECT_EQ(p.read, OptionsRead::Refused);
  EXPECT_EQ(p.error, "--fps takes a whole number of frames per second from 1 to 1000, not '--size'");
}

// --help and -h stop the reading with the usage wherever they stand, unless
// a word before them was already refused.
TEST(RecordCommandLine, HelpStopsTheReadingUnlessAnEarlierWordWasRefused) {
  struct Case {
    std::vector<std::string> words;
    OptionsRead read;
    const char* error;
  };
  const Case cases[] = {
      {{"--help"}, OptionsRead::Help, ""},
      {{"-h"}, OptionsRead::Help, ""},
      {{"--fps", "30", "out.mp4", "--help"}, OptionsRead::Help, ""},
      {{"--help", "--fps", "x"}, OptionsRead::Help, ""},
      {{"--fps", "x", "--help"}, OptionsRead::Refused,
       "--fps takes a whole number of frames per second from 1 to 1000, not 'x'"},
      {{"--help=all"}, OptionsRead::Refused, "unknown option --help=all"},
      {{"-x", "--help"}, OptionsRead::Refused, "unknown option -x"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& word : c.words) line += word + " ";
    SCOPED_TRACE(line);
    const Parsed p = parse(c.words);
    EXPECT_EQ(p.read, c.read);
    EXPECT_EQ(p.error, c.error);
  }
}

// What --help offers is what the line accepts: each option it lists is read,
// with a value exactly when the usage gives it one.
TEST(RecordCommandLine, TheUsageListsOnlyOptionsTheReadingKnows) {
  const auto options = usageOptions();
  // The three layouts of an option's line were all found.
  for (const std::pair<std::string, bool>& expected :
       {std::pair<std::string, bool>{"--fps", true}, {"--dual", false}, {"--join", true}})
    EXPECT_NE(std::find(options.begin(), options.end(), expected), options.end()) << expected.first;
  for (const auto& [name, takesValue] : options) {
    SCOPED_TRACE(name);
    EXPECT_EQ(recordOptionTakesValue(name), takesValue);
    const Parsed p = parse({"d", name});
    if (p.read == OptionsRead::Refused) EXPECT_EQ(p.error.find("unknown option"), std::string::npos) << p.error;
  }
  EXPECT_FALSE(recordOptionTakesValue("--speed"));
  EXPECT_FALSE(recordOptionTakesValue("--fps=30"));
}

// A --jobs child keeps every option with its value, wherever the OUTPUT
// stood among them, and drops only --jobs and the OUTPUT.
TEST(RecordCommandLine, AJobsChildKeepsEachOptionWithItsValue) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::vector<std::string> child;
  };
  const Case cases[] = {
      {"a value that could be an OUTPUT", {"--frame-log", "costs.log", "out.mp4", "--jobs", "2"},
       {"--frame-log", "costs.log", "--stretch", "1/2", "part.mp4"}},
      {"a switch before the OUTPUT", {"--dual", "out.mp4", "--size=64x48", "--jobs=2"},
       {"--dual", "--size=64x48", "--stretch", "1/2", "part.mp4"}},
      {"--jobs last without its value", {"--stages", "--still", "4", "frames", "--jobs"},
       {"--stages", "--still", "4", "--stretch", "1/2", "part.mp4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(firstOfTwoStretches(c.words, "part.mp4"), c.child);
  }
}
