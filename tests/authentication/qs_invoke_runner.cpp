/*
 * Starts the qs-invoke tool through the shell with popen, reading its standard output while
 * standard error goes to a temporary file from mkstemp. Output is parsed one line at a time as
 * JSON. wait closes the pipe only once and keeps the exit status, and the destructor relies on
 * that before it removes the error file.
 */
#include "qs_invoke_runner.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace qs::test {

namespace {

// Single-quotes a word for the shell, turning each quote into '\'' so that, say, it's becomes
// 'it'\''s' and stays one argument.
std::string shell_word(const std::string& word) {
  std::string out = "'";
  for (char c : word) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

}  // namespace

QsInvoke::QsInvoke(const std::vector<std::string>& args, bool keep_session_bus) {
  char name[] = "/tmp/qs-invoke-err-XXXXXX";
  int fd = mkstemp(name);
  if (fd >= 0) ::close(fd);
  error_file_ = name;
  std::string command = keep_session_bus ? "" : "env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR=/nonexistent ";
  command += shell_word(QS_INVOKE_PATH);
  for (const auto& a : args) command += " " + shell_word(a);
  command += " 2>" + shell_word(error_file_);
  out_ = popen(command.c_str(), "r");
}

QsInvoke::~QsInvoke() {
  wait();
  ::unlink(error_file_.c_str());
}

std::optional<Json> QsInvoke::next() {
  if (out_ == nullptr) return std::nullopt;
  std::string line;
  char buffer[4096];
  // A line longer than the buffer arrives in pieces, which are joined until a newline or the end
  // of output.
  while (fgets(buffer, sizeof buffer, out_) != nullptr) {
    line += buffer;
    if (!line.empty() && line.back() == '\n') break;
  }
  if (line.empty()) return std::nullopt;
  return Json::parse(line, nullptr, false);
}

std::vector<Json> QsInvoke::rest() {
  std::vector<Json> lines;
  while (auto line = next()) lines.push_back(std::move(*line));
  return lines;
}

int QsInvoke::wait() {
  if (out_ != nullptr) {
    const int raw = pclose(out_);
    out_ = nullptr;
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  return status_;
}

std::string QsInvoke::error_output() const {
  std::ifstream in(error_file_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<Json> run_qs_invoke(const std::vector<std::string>& args, bool keep_session_bus) {
  QsInvoke run(args, keep_session_bus);
  auto lines = run.rest();
  run.wait();
  return lines;
}

}  // namespace qs::test
