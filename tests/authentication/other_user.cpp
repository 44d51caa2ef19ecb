/*
 * Runs the hold-connections helper as uid and gid 65534 through setpriv and reads its one-line
 * reports. Each public action calls start, which copies the helper into a fresh temporary folder
 * that uid 65534 can enter and spawns setpriv with the helper's standard input and output on two
 * pipes. number_after then reads one line from the helper and parses the count after the expected
 * word. The write end of the input pipe is kept open and never written: the helper holds its
 * sockets until its input ends, which the destructor brings about by closing that end before it
 * waits for the process and removes the folder.
 */
#include "other_user.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

extern char** environ;

namespace qs::test {

std::string OtherUser::unavailable() {
  if (::geteuid() != 0) return "connecting as another user needs root (setpriv --reuid=65534)";
  if (::access("/usr/bin/setpriv", X_OK) != 0) return "setpriv is not installed";
  return {};
}

std::optional<int> OtherUser::hold(int port, int count) {
  if (!start({std::to_string(port), std::to_string(count)})) return std::nullopt;
  return number_after("held");
}

std::optional<int> OtherUser::send_and_close(int port, int count, const std::string& request) {
  if (!start({std::to_string(port), std::to_string(count), request})) return std::nullopt;
  return number_after("sent");
}

std::optional<int> OtherUser::listen_v6_only(int port) {
  if (!start({"listen6", std::to_string(port)})) return std::nullopt;
  return number_after("listening");
}

bool OtherUser::start(const std::vector<std::string>& helper_args) {
  // The build folder may lie where uid 65534 cannot reach: run a copy.
  char tmpl[] = "/tmp/qs-other-user-XXXXXX";
  // mkdtemp makes the folder readable by its owner only, so it is widened to 0755 below for uid
  // 65534 to reach the copy.
  if (!::mkdtemp(tmpl)) return false;
  dir_ = tmpl;
  std::filesystem::permissions(dir_, std::filesystem::perms(0755));
  const auto helper = dir_ / "hold-connections";
  std::filesystem::copy_file(QS_HOLD_CONNECTIONS, helper);
  std::filesystem::permissions(helper, std::filesystem::perms(0755));

  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return false;
  if (::pipe2(out, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::vector<std::string> args = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", helper.string()};
  args.insert(args.end(), helper_args.begin(), helper_args.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Both pipes carry O_CLOEXEC, which the dup2 copies onto 0 and 1 do not keep, so the child ends
  // up with only those two; no stray write end stays open in it, and closing to_ here gives the
  // helper its end of input.
  int failed = ::posix_spawn(&pid_, "/usr/bin/setpriv", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  to_ = in[1];
  from_ = out[0];
  if (failed) {
    pid_ = -1;
    return false;
  }
  return true;
}

std::optional<int> OtherUser::closed() { return number_after("closed"); }

std::optional<int> OtherUser::number_after(const std::string& word) {
  std::string line;
  char c;
  while (::read(from_, &c, 1) == 1 && c != '\n') line += c;
  if (!line.starts_with(word + " ")) return std::nullopt;
  return std::atoi(line.c_str() + word.size() + 1);
}

OtherUser::~OtherUser() {
  if (to_ >= 0) ::close(to_);
  if (from_ >= 0) ::close(from_);
  if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  if (!dir_.empty()) std::filesystem::remove_all(dir_);
}

}  // namespace qs::test
