#include "core/log.hpp"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <mutex>

namespace orv {
namespace {

std::atomic<int> gThreshold{0};

struct LogSink {
  std::mutex mutex;
  std::string path = "OrvantisSDK.log";  // guarded by mutex
  std::ofstream file;                     // guarded by mutex
  bool open = false;                      // guarded by mutex
  int users = 0;                          // guarded by mutex
};

LogSink& sink() {
  static LogSink instance;
  return instance;
}

void writeLine(const std::string& line) {
  LogSink& s = sink();
  std::lock_guard lock(s.mutex);
  if (s.open) {
    s.file << line << std::flush;
  } else {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
}

}  // namespace

char levelLetter(int level) noexcept {
  static constexpr char kLetters[] = {'E', 'W', 'F', 'I', 'D', 'T'};
  return level >= 1 && level <= 6 ? kLetters[level - 1] : '?';
}

LoggerStandalone::LoggerStandalone(LogLevel level, std::string_view tag)
    : level_(static_cast<int>(level)), enabled_(level_ < gThreshold.load()), tag_(tag) {}

LoggerStandalone::~LoggerStandalone() {
  if (!enabled_) return;
  try {
    std::string line = logTimestamp(static_cast<long long>(std::time(nullptr)));
    line += '[';
    line += levelLetter(level_);
    line += " | ";
    line += tag_;
    line += "] ";
    line += message_.str();
    line += '\n';
    writeLine(line);
  } catch (...) {
    // A log line never takes the caller down.
  }
}

void logLineWithText(LogLevel level, std::string_view tag, std::string_view head, std::string_view text) {
  const int letter = static_cast<int>(level);
  if (letter >= gThreshold.load()) return;
  try {
    std::string prefix = logTimestamp(static_cast<long long>(std::time(nullptr)));
    prefix += '[';
    prefix += levelLetter(letter);
    prefix += " | ";
    prefix += tag;
    prefix += "] ";
    prefix += head;
    LogSink& s = sink();
    std::lock_guard lock(s.mutex);
    if (s.open) {
      s.file << prefix;
      s.file.write(text.data(), static_cast<std::streamsize>(text.size()));
      s.file << '\n' << std::flush;
    } else {
      std::fwrite(prefix.data(), 1, prefix.size(), stderr);
      std::fwrite(text.data(), 1, text.size(), stderr);
      std::fputc('\n', stderr);
      std::fflush(stderr);
    }
  } catch (...) {
    // A log line never takes the caller down.
  }
}

void setLogThreshold(int threshold) noexcept { gThreshold.store(threshold); }
int logThreshold() noexcept { return gThreshold.load(); }

void setLogPath(const std::string& path) {
  logLine(LogLevel::Info, "Sequencer") << "Log path set to: " << path;
  LogSink& s = sink();
  std::lock_guard lock(s.mutex);
  s.path = path;
}

std::string logPath() {
  LogSink& s = sink();
  std::lock_guard lock(s.mutex);
  return s.path;
}

void openLogFile() {
  LogSink& s = sink();
  std::lock_guard lock(s.mutex);
  ++s.users;
  if (s.open) return;
  s.file.clear();
  s.file.open(s.path, std::ios::out | std::ios::trunc);
  s.open = s.file.is_open();
}

void closeLogFile() {
  LogSink& s = sink();
  std::lock_guard lock(s.mutex);
  if (s.users > 0) --s.users;
  if (s.users > 0 || !s.open) return;
  s.file.close();
  s.open = false;
}

bool logFileIsOpen() {
  LogSink& s = sink();
  std::lock_guard lock(s.mutex);
  return s.open;
}

std::string logTimestamp(long long secondsSinceEpoch) {
  std::time_t t = static_cast<std::time_t>(secondsSinceEpoch);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[32];
  std::size_t n = std::strftime(text, sizeof text, "%F %T ", &utc);
  return std::string(text, n);
}

}  // namespace orv
