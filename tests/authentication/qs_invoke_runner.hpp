// Runs the qs-invoke tool as a child process and reads its lines as they
// come, so that a test can act (as a browser, say) while it runs.
#pragma once

#include "shell/json.hpp"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace qs::test {

class QsInvoke {
 public:
  // `args`: the tool's arguments, each passed as one word. Unless
  // `keep_session_bus` (a test's private session), the child gets no session
  // bus, so it never reaches the user's own keyring.
  explicit QsInvoke(const std::vector<std::string>& args, bool keep_session_bus = false);
  ~QsInvoke();
  QsInvoke(const QsInvoke&) = delete;
  QsInvoke& operator=(const QsInvoke&) = delete;

  // The next line of output, or nothing at its end.
  std::optional<Json> next();
  // Every remaining line; then the exit status.
  std::vector<Json> rest();
  int wait();
  std::string error_output() const;

 private:
  FILE* out_ = nullptr;
  std::string error_file_;
  int status_ = -1;
};

// Runs the tool to its end and answers its lines.
std::vector<Json> run_qs_invoke(const std::vector<std::string>& args, bool keep_session_bus = false);

}  // namespace qs::test
