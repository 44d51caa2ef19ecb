#pragma once
// Runs a piece of SDK code with every log level enabled and returns the lines
// it wrote to standard error, each without its 20-character time stamp.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/log.hpp"

namespace orv::test {

template <class Fn>
std::vector<std::string> capturedLogLines(Fn&& fn) {
  const int threshold = logThreshold();
  setLogThreshold(7);
  testing::internal::CaptureStderr();
  fn();
  const std::string text = testing::internal::GetCapturedStderr();
  setLogThreshold(threshold);
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line.size() > 20 ? line.substr(20) : line);
  return lines;
}

}  // namespace orv::test
