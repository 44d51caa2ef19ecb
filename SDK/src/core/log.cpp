#include "core/log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <mutex>

namespace orv {
namespace {

std::atomic<int> gThreshold{0};

// The log is bounded: a line that would take the file past the limit first
// moves it aside to "<path>.1" (replacing the one kept before) and starts the
// file again, so the log and its kept file together hold at most twice the
// limit and one line. Whole lines are kept, pattern texts included: a
// developer reads the latest events before a fault and replays the pattern
// that was loaded.
constexpr std::uintmax_t kDefaultLimit = 16u * 1024 * 1024;

struct LogSink {
  std::mutex mutex;
  std::string path = "OrvantisSDK.log";  // guarded by mutex
  int fd = -1;                            // guarded by mutex; the open log file
  std::uintmax_t written = 0;             // guarded by mutex; bytes in the open file
  std::uintmax_t limit = kDefaultLimit;   // guarded by mutex
  int users = 0;                          // guarded by mutex
};

LogSink& sink() {
  static LogSink instance;
  return instance;
}

// The file is the user's alone, whatever the umask and whatever mode a file
// left at the path had.
int openTruncated(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd >= 0 && ::fchmod(fd, 0600) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a log line never takes the caller down
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Writes the pieces of one line to the file, or to standard error while no
// file is open. Called with the sink's mutex held.
void writePiecesLocked(LogSink& s, std::initializer_list<std::string_view> pieces) {
  std::uintmax_t size = 0;
  for (auto piece : pieces) size += piece.size();
  if (s.fd < 0) {
    for (auto piece : pieces) std::fwrite(piece.data(), 1, piece.size(), stderr);
    std::fflush(stderr);
    return;
  }
  if (s.written > 0 && s.written + size > s.limit) {
    ::close(s.fd);
    std::rename(s.path.c_str(), (s.path + ".1").c_str());
    s.fd = openTruncated(s.path);
    s.written = 0;
    if (s.fd < 0) return;
  }
  for (auto piece : pieces) writeAll(s.fd, piece);
  s.written += size;
}

void writeLine(const std::string& line) {
  LogSink& s = sink();
  std::lock_guard lock(s.mutex);
  writePiecesLocked(s, {line});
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
    writePiecesLocked(s, {prefix, text, "\n"});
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

void setLogFileLimit(std::uintmax_t bytes) {
  LogSink& s = sink();
  std::lock_guard lock(s.mutex);
  s.limit = bytes;
}

void openLogFile() {
  LogSink& s = sink();
  std::lock_guard lock(s.mutex);
  ++s.users;
  if (s.fd >= 0) return;
  s.fd = openTruncated(s.path);
  s.written = 0;
}

void closeLogFile() {
  LogSink& s = sink();
  std::lock_guard lock(s.mutex);
  if (s.users > 0) --s.users;
  if (s.users > 0 || s.fd < 0) return;
  ::close(s.fd);
  s.fd = -1;
}

bool logFileIsOpen() {
  LogSink& s = sink();
  std::lock_guard lock(s.mutex);
  return s.fd >= 0;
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
