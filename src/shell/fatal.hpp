// Conditions the back end treats as impossible stop the program with a
// fixed message.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace qs {

[[noreturn]] inline void fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace qs
