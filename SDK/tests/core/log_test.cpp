/*
 * Exercises the SDK logger. It checks how a line is formatted (UTC time stamp, level letter, tag),
 * how the threshold drops levels, and where lines go: standard error, or a file opened and closed
 * with a use count. It also checks the file's permissions and how the file moves aside past a size
 * limit. The logger state is global, so the fixture sets the threshold to let all levels through.
 * TearDown closes every open count and restores the default limit and threshold, so no test
 * inherits another's file or settings.
 */
#include "core/log.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps the directories of concurrent test runs apart.
    dir_ = fs::temp_directory_path() / ("orv-log-test-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    // With threshold 7 every level from 1 to 6 is written, since a level passes only while it is
    // below the threshold.
    orv::setLogThreshold(7);
  }
  void TearDown() override {
    while (orv::logFileIsOpen()) orv::closeLogFile();
    // 16 MiB, undoing the 2000-byte limit set by the rotation test.
    orv::setLogFileLimit(16u * 1024 * 1024);
    orv::setLogThreshold(0);
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST(LogTimestamp, IsUtcDateAndTimeFollowedByABlank) {
  // The argument is seconds since the epoch. The stamp is 20 characters with its trailing blank,
  // which is why later tests skip 20 characters to compare lines.
  EXPECT_EQ(orv::logTimestamp(0), "1970-01-01 00:00:00 ");
  EXPECT_EQ(orv::logTimestamp(1700000000), "2023-11-14 22:13:20 ");
}

TEST(LevelLetter, FollowsTheLevelTable) {
  EXPECT_EQ(std::string({orv::levelLetter(1), orv::levelLetter(2), orv::levelLetter(3), orv::levelLetter(4),
                         orv::levelLetter(5), orv::levelLetter(6)}),
            "EWFIDT");
}

TEST_F(LogTest, LineHasTimeLevelTagAndMessage) {
  testing::internal::CaptureStderr();
  // Stream manipulators act on the line as on any ostream, so 0x8b prints as 8b until std::dec
  // switches back.
  orv::logLine(orv::LogLevel::Trace, "Sequencer") << "Send command " << std::hex << 0x8b << std::dec << " n=" << 12
                                                  << " t=" << 0.5f;
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(std::regex_match(err, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[T \| Sequencer\] Send command 8b n=12 t=0.5\n)")))
      << err;
}

TEST_F(LogTest, ThresholdFiltersLevelsAtOrAboveIt) {
  orv::setLogThreshold(4);
  testing::internal::CaptureStderr();
  orv::logLine(orv::LogLevel::Warning, "t") << "kept";
  orv::logLine(orv::LogLevel::Info, "t") << "dropped";
  orv::setLogThreshold(0);
  orv::logLine(orv::LogLevel::Error, "t") << "dropped too";
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("kept"), std::string::npos);
  EXPECT_EQ(err.find("dropped"), std::string::npos);
}

TEST_F(LogTest, ALineWithALongTextIsTheLineTheStreamWouldWrite) {
  const std::string text = std::string(100000, 'x') + "{\"a\":1}";
  auto both = [&] {
    // The same 100,000-character text is sent through both entry points. A third call, made under
    // threshold 4, must drop the Info line, leaving exactly two lines.
    orv::logLine(orv::LogLevel::Info, "Sequencer") << "Command: load ## " << text;
    orv::logLineWithText(orv::LogLevel::Info, "Sequencer", "Command: load ## ", text);
    orv::setLogThreshold(4);
    orv::logLineWithText(orv::LogLevel::Info, "Sequencer", "dropped ", text);
    orv::setLogThreshold(7);
  };
  testing::internal::CaptureStderr();
  both();
  const auto err = lines(testing::internal::GetCapturedStderr());
  ASSERT_EQ(err.size(), 2u);
  EXPECT_EQ(err[0].substr(20), err[1].substr(20));  // past the time stamps
  EXPECT_EQ(err[1].substr(20), "[I | Sequencer] Command: load ## " + text);

  const fs::path file = dir_ / "long.log";
  orv::setLogPath(file.string());
  orv::openLogFile();
  both();
  orv::closeLogFile();
  const auto written = lines(readFile(file));
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[0].substr(20), written[1].substr(20));
  EXPECT_EQ(written[1].substr(20), "[I | Sequencer] Command: load ## " + text);
}

TEST_F(LogTest, FileOpensWithTheFirstUserAndClosesWithTheLast) {
  fs::path file = dir_ / "sdk.log";
  { std::ofstream(file) << "old content\n"; }
  orv::setLogPath(file.string());
  orv::openLogFile();  // first instance: opens and truncates
  orv::openLogFile();  // second instance: file already open
  orv::logLine(orv::LogLevel::Info, "A") << "both alive";
  orv::closeLogFile();  // one instance freed: the survivor keeps the file
  EXPECT_TRUE(orv::logFileIsOpen());
  orv::logLine(orv::LogLevel::Info, "B") << "survivor";
  orv::closeLogFile();
  EXPECT_FALSE(orv::logFileIsOpen());
  testing::internal::CaptureStderr();
  // Once the last user closes, lines fall back to standard error.
  orv::logLine(orv::LogLevel::Info, "C") << "after close";
  std::string err = testing::internal::GetCapturedStderr();

  auto got = lines(readFile(file));
  ASSERT_EQ(got.size(), 2u) << readFile(file);
  EXPECT_NE(got[0].find("[I | A] both alive"), std::string::npos);
  EXPECT_NE(got[1].find("[I | B] survivor"), std::string::npos);
  EXPECT_NE(err.find("[I | C] after close"), std::string::npos);
}

TEST_F(LogTest, SetLogPathLogsThroughTheCurrentDestination) {
  testing::internal::CaptureStderr();
  // No file is open yet, so the line announcing the new path goes to standard error.
  orv::setLogPath((dir_ / "x.log").string());
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[I | Sequencer] Log path set to: " + (dir_ / "x.log").string()), std::string::npos);
  EXPECT_EQ(orv::logPath(), (dir_ / "x.log").string());
}

TEST_F(LogTest, UnopenableFileLeavesLinesOnStandardError) {
  // The parent directories do not exist, so the open fails. Lines keep going to standard error,
  // and closing afterwards must be harmless.
  orv::setLogPath((dir_ / "missing" / "dir" / "sdk.log").string());
  orv::openLogFile();
  EXPECT_FALSE(orv::logFileIsOpen());
  testing::internal::CaptureStderr();
  orv::logLine(orv::LogLevel::Error, "t") << "to stderr";
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("to stderr"), std::string::npos);
  orv::closeLogFile();
}

TEST_F(LogTest, LinesOfManyThreadsNeverInterleave) {
  fs::path file = dir_ / "threads.log";
  orv::setLogPath(file.string());
  orv::openLogFile();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      // Four threads times 200 lines is 800 lines. Each one must match the whole shape, which a
      // line split by another thread's write would not.
      for (int i = 0; i < 200; ++i) orv::logLine(orv::LogLevel::Trace, "T") << "thread " << t << " line " << i << " end";
    });
  for (auto& th : threads) th.join();
  orv::closeLogFile();
  auto got = lines(readFile(file));
  ASSERT_EQ(got.size(), 800u);
  const std::regex shape(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[T \| T\] thread \d line \d+ end)");
  for (const auto& l : got) ASSERT_TRUE(std::regex_match(l, shape)) << l;
}

unsigned modeOf(const fs::path& p) {
  struct stat st {};
  // Keeps the permission and special bits. A failed stat reads as 0, which no expectation accepts.
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST_F(LogTest, TheFileIsTheOwnersAloneWhateverTheUmaskOrTheModeOfAFileLeftThere) {
  // With umask 0, a 0600 result cannot come from the umask. The 0666 file left behind checks that
  // opening resets an existing file's mode and drops its content.
  const mode_t old_mask = ::umask(0);
  const fs::path fresh = dir_ / "fresh.log", left = dir_ / "left.log";
  { std::ofstream(left) << "old\n"; }
  ::chmod(left.c_str(), 0666);
  for (const auto& file : {fresh, left}) {
    orv::setLogPath(file.string());
    orv::openLogFile();
    orv::logLine(orv::LogLevel::Info, "t") << "private";
    orv::closeLogFile();
    EXPECT_EQ(modeOf(file), 0600u) << file;
    EXPECT_NE(readFile(file).find("private"), std::string::npos);
    EXPECT_EQ(readFile(file).find("old"), std::string::npos);
  }
  ::umask(old_mask);
}

TEST_F(LogTest, PastItsLimitTheFileMovesAsideAndTheLatestLinesStayWhole) {
  const fs::path file = dir_ / "bounded.log", kept = dir_ / "bounded.log.1";
  const std::uintmax_t limit = 2000;
  orv::setLogFileLimit(limit);
  orv::setLogPath(file.string());
  orv::openLogFile();
  // At about 350 bytes a line, five lines fit under 2000 bytes and a sixth does not, so these
  // lines move the file aside many times.
  const std::string text(300, 'p');  // each line: 20 + 28 + 300 + 4 + 1 bytes
  for (int i = 0; i < 100; ++i)
    orv::logLineWithText(orv::LogLevel::Info, "Sequencer", "Command: load " + std::to_string(i + 1000) + " ", text);
  const std::string long_text(3 * limit, 'L');  // longer than the limit: a file of its own
  // A line longer than the limit fills a file alone. The next line starts a fresh live file, and
  // only one older file is kept, so every earlier line is gone.
  orv::logLineWithText(orv::LogLevel::Info, "Sequencer", "long ", long_text);
  orv::logLine(orv::LogLevel::Info, "Sequencer") << "last";
  orv::closeLogFile();

  EXPECT_EQ(modeOf(kept), 0600u);
  const auto live = lines(readFile(file)), before = lines(readFile(kept));
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live[0].substr(20), "[I | Sequencer] last");
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(before[0].substr(20), "[I | Sequencer] long " + long_text);

  // Reopening truncates the live file. The kept file survives until the next move aside replaces
  // it.
  orv::setLogPath(file.string());
  orv::openLogFile();
  for (int i = 0; i < 100; ++i)
    orv::logLineWithText(orv::LogLevel::Info, "Sequencer", "Command: load " + std::to_string(i + 1000) + " ", text);
  orv::closeLogFile();
  EXPECT_LE(fs::file_size(file), limit);
  EXPECT_LE(fs::file_size(kept), limit);
  // The newest lines, whole and in order, across the kept file and the live one.
  auto all = lines(readFile(kept));
  for (const auto& l : lines(readFile(file))) all.push_back(l);
  ASSERT_GE(all.size(), 5u);
  for (std::size_t k = 0; k < all.size(); ++k)
    EXPECT_EQ(all[k].substr(20), "[I | Sequencer] Command: load " + std::to_string(1100 - all.size() + k) + " " + text);
}

}  // namespace
