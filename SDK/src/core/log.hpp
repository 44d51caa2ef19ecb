#pragma once
// The SDK's logger: one timestamped line per event, written to the process-wide
// log file, or to standard error while no file is open.
//
//   orv::logLine(orv::LogLevel::Info, "Sequencer") << "Command: stopAll";
//
// A line object gathers its message and writes it when it is destroyed, that is
// at the end of the statement that built it. Each line is written whole under
// one mutex, so lines of different threads never interleave.
//
// Line layout: "YYYY-MM-DD HH:MM:SS [L | tag] message" with the time in UTC.
//
// The log file is shared by every SDK instance: each instance calls
// openLogFile() when it is created and closeLogFile() when it is destroyed;
// the file opens (truncated) with the first instance and closes with the last.
// It is readable and writable by its owner only (mode 0600). A line that would
// take it past its limit (16 MiB) first moves it to "<path>.1", replacing the
// file kept there, and the log starts again: the two files hold the latest
// lines, whole.

#include <cstdint>
#include <ios>
#include <sstream>
#include <string>
#include <string_view>

namespace orv {

enum class LogLevel : int {
  Error = 1,    // E
  Warning = 2,  // W: refused requests and warnings
  Fatal = 3,    // F: unused
  Info = 4,     // I: "Command: " lines, connection results
  Debug = 5,    // D: retries and repairs
  Trace = 6,    // T: frames, loop steps
};

// Letter written for a level ('?' for a number outside the table).
char levelLetter(int level) noexcept;

class Logger {
 public:
  virtual ~Logger() = default;
};

class LoggerStandalone final : public Logger {
 public:
  LoggerStandalone(LogLevel level, std::string_view tag);
  LoggerStandalone(const LoggerStandalone&) = delete;
  LoggerStandalone& operator=(const LoggerStandalone&) = delete;
  ~LoggerStandalone() override;

  template <class T>
  LoggerStandalone& operator<<(const T& value) {
    if (enabled_) message_ << value;
    return *this;
  }
  LoggerStandalone& operator<<(std::ios_base& (*manipulator)(std::ios_base&)) {
    if (enabled_) message_ << manipulator;
    return *this;
  }

 private:
  int level_;
  bool enabled_;
  std::string tag_;
  std::ostringstream message_;
};

// Shorthand for a line object: logLine(level, tag) << ...;
inline LoggerStandalone logLine(LogLevel level, std::string_view tag) { return LoggerStandalone(level, tag); }

// The line logLine(level, tag) << head << text writes, written without a copy
// of `text` (a pattern's JSON text runs to megabytes).
void logLineWithText(LogLevel level, std::string_view tag, std::string_view head, std::string_view text);

// Lines are written only when their level is below the threshold: 0 at start
// (nothing is written); every SDK instance sets 7 (everything is written).
void setLogThreshold(int threshold) noexcept;
int logThreshold() noexcept;

// Writes the line "Log path set to: <path>", then makes `path` the file that
// the next opening uses. The default is "OrvantisSDK.log" in the working directory.
void setLogPath(const std::string& path);
std::string logPath();

// The size past which the log file moves aside and starts again; takes
// effect at the next line.
void setLogFileLimit(std::uintmax_t bytes);

// One more user of the log file; opens it (truncating) when it is not open.
// A file that cannot be opened leaves lines on standard error.
void openLogFile();
// One user fewer; the file closes when the last user has gone.
void closeLogFile();
bool logFileIsOpen();

// Time stamp of a line for the given seconds since the epoch: "%F %T " in UTC.
std::string logTimestamp(long long secondsSinceEpoch);

}  // namespace orv
