// The shared library's configuration, read once from the environment:
//   ORV_SIM_DEVICES     comma-separated serial numbers (decimal or 0x hex) of
//                       the vests plugged in; unset: one vest, serial 1001;
//                       empty: none
//   ORV_SIM_LATENCY_MS  delay of every answer in milliseconds (default 0)
//   ORV_SIM_LOG         file receiving one JSON line per frame the vests get:
//                       {"time": seconds on the monotonic clock, "code": command byte, "frame": hex}
//   ORV_SIM_FAULTS      comma-separated faults every vest applies, each KIND:COMMAND[:COUNT]:
//                       KIND one of drop, late, badcrc, error (an error frame of 0xFC,
//                       the board's refusal of a command's parameters), unplug; COMMAND
//                       the command byte (decimal or 0x hex, 0 = any); COUNT the number
//                       of such commands it applies to (default 1)
//   ORV_SIM_CONTROL     a FIFO (made by the test) read for the life of the process, one
//                       word a line: "unplug" pulls every vest out, "plug" puts them back
//                       in, as a hand on the cable would while the program runs
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "usb/usb_vests.hpp"

namespace orv::sim {
namespace {

constexpr std::uint32_t kDefaultSerial = 1001;

std::string hex(const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
  }
  return out;
}

class FrameLog {
 public:
  explicit FrameLog(const char* path) : file_(std::fopen(path, "w")) {}
  bool ok() const { return file_ != nullptr; }
  void write(const ReceivedFrame& frame) {
    const double seconds = std::chrono::duration<double>(frame.arrival.time_since_epoch()).count();
    nlohmann::ordered_json line = {{"time", seconds}, {"code", frame.bytes.empty() ? 0 : frame.bytes[0]}, {"frame", hex(frame.bytes)}};
    const std::string text = line.dump() + "\n";
    std::lock_guard lock(mutex_);
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fflush(file_);
  }

 private:
  std::mutex mutex_;
  std::FILE* file_;  // guarded by mutex_; left open for the life of the process
};

std::vector<std::uint32_t> serialsFromEnvironment() {
  const char* text = std::getenv("ORV_SIM_DEVICES");
  if (!text) return {kDefaultSerial};
  std::vector<std::uint32_t> serials;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(item.c_str(), &end, 0);
    if (end != item.c_str()) serials.push_back(static_cast<std::uint32_t>(value));
  }
  return serials;
}

std::optional<Fault::Kind> faultKind(const std::string& name) {
  if (name == "drop") return Fault::Kind::Drop;
  if (name == "late") return Fault::Kind::Late;
  if (name == "badcrc") return Fault::Kind::BadCrc;
  if (name == "error") return Fault::Kind::Error;
  if (name == "unplug") return Fault::Kind::Unplug;
  return std::nullopt;
}

std::vector<Fault> faultsFromEnvironment() {
  std::vector<Fault> faults;
  const char* text = std::getenv("ORV_SIM_FAULTS");
  if (!text) return faults;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');) {
    std::stringstream parts(item);
    std::string kind, command, count;
    std::getline(parts, kind, ':');
    std::getline(parts, command, ':');
    std::getline(parts, count, ':');
    const auto k = faultKind(kind);
    if (!k || command.empty()) {
      std::fprintf(stderr, "orv-sim: unknown ORV_SIM_FAULTS item \"%s\"\n", item.c_str());
      continue;
    }
    Fault fault;
    fault.kind = *k;
    fault.command = static_cast<std::uint8_t>(std::strtoul(command.c_str(), nullptr, 0));
    if (!count.empty()) fault.count = static_cast<int>(std::strtol(count.c_str(), nullptr, 10));
    faults.push_back(fault);
  }
  return faults;
}

// The frame log lives as long as the process (the boards' threads write to
// it until the end); held here so that the leak checker sees it kept.
FrameLog* volatile kept_log = nullptr;

void applyControl(const std::string& word, const std::vector<std::shared_ptr<Board>>& boards) {
  if (word == "unplug") {
    for (const auto& board : boards) board->unplug();
  } else if (word == "plug") {
    for (const auto& board : boards) board->plugIn();
  } else if (!word.empty()) {
    std::fprintf(stderr, "orv-sim: unknown ORV_SIM_CONTROL word \"%s\"\n", word.c_str());
  }
}

// Reads control words from the FIFO at `path` on a thread of its own. The FIFO is opened for
// reading and writing, so the read blocks between writers instead of seeing end of file.
void followControl(const char* path, std::vector<std::shared_ptr<Board>> boards) {
  struct stat info {};
  if (::stat(path, &info) != 0 || !S_ISFIFO(info.st_mode)) {
    std::fprintf(stderr, "orv-sim: ORV_SIM_CONTROL %s is not a FIFO\n", path);
    return;
  }
  const int fd = ::open(path, O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "orv-sim: cannot open ORV_SIM_CONTROL %s\n", path);
    return;
  }
  std::thread([fd, boards = std::move(boards)] {
    std::string pending;
    char chunk[256];
    for (;;) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      pending.append(chunk, static_cast<std::size_t>(n));
      for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
        applyControl(pending.substr(0, end), boards);
    }
    ::close(fd);
  }).detach();  // lives as long as the process
}

void configure() {
  UsbVests& vests = UsbVests::instance();
  const char* latency = std::getenv("ORV_SIM_LATENCY_MS");
  const auto delay = std::chrono::milliseconds(latency ? std::strtol(latency, nullptr, 10) : 0);
  FrameLog* log = nullptr;
  if (const char* path = std::getenv("ORV_SIM_LOG"); path && *path) {
    log = new FrameLog(path);
    kept_log = log;
    if (!log->ok()) std::fprintf(stderr, "orv-sim: cannot write ORV_SIM_LOG file %s\n", path);
  }
  const std::vector<Fault> faults = faultsFromEnvironment();
  std::vector<std::shared_ptr<Board>> boards;
  for (std::uint32_t serial : serialsFromEnvironment()) {
    auto board = vests.plug(serial);
    boards.push_back(board);
    board->setLatency(delay.count() > 0 ? delay : std::chrono::milliseconds(0));
    if (log && log->ok()) board->setObserver([log](const ReceivedFrame& f) { log->write(f); });
    for (const Fault& fault : faults) board->addFault(fault);
  }
  if (const char* control = std::getenv("ORV_SIM_CONTROL"); control && *control) followControl(control, std::move(boards));
}

}  // namespace

void configureFromEnvironmentOnce() {
  static std::once_flag once;
  std::call_once(once, configure);
}

}  // namespace orv::sim
