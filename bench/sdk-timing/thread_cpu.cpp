#include "thread_cpu.hpp"

#include <ctime>
#include <filesystem>
#include <fstream>

namespace bench {
namespace {

// The kernel's clock of one thread of this process: the encoding that
// pthread_getcpuclockid uses, here for a thread known only by its id.
clockid_t threadClock(long tid) { return static_cast<clockid_t>((~tid << 3) | 6); }

std::string threadName(const std::filesystem::path& task) {
  std::ifstream in(task / "comm");
  std::string name;
  std::getline(in, name);
  return name;
}

}  // namespace

std::map<std::string, double> sdkThreadCpuSeconds() {
  std::map<std::string, double> out;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
    const std::string name = threadName(entry.path());
    if (name.rfind("orv-", 0) != 0) continue;
    timespec ts{};
    if (clock_gettime(threadClock(std::stol(entry.path().filename().string())), &ts) != 0) continue;
    out[name] += static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
  }
  return out;
}

}  // namespace bench
