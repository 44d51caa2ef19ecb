// Fuzzes the SDK's pattern reader as other programs reach it, through the C
// interface's load, against the reference reader (the SDK's earlier reader: a
// nlohmann document of the whole text). The text is the input up to its first
// NUL byte, as a C string carries it. On every input:
// - the load answers a pattern identifier exactly when the reference reads
//   the text, -5 when it refuses it, and a loaded pattern unloads;
// - the load writes the reference's log lines, in order, between its command
//   line and its result line;
// - a pattern read by the SDK's reader shows its player what the reference's
//   shows (duration, slots, every sample's times and play messages).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/log.hpp"
#include "orv_sdk.h"
#include "pattern/describe.hpp"
#include "pattern/pattern.hpp"
#include "pattern/reference/reader.hpp"

namespace {

std::string gLogPath;
std::int32_t gInstance = -1;

[[noreturn]] void broken(const char* what, std::string_view text) {
  std::fprintf(stderr, "%s on: %.*s\n", what, static_cast<int>(text.size()), text.data());
  std::abort();
}

void shutDown() {
  if (gInstance >= 0) orv_freeSDKInstance(gInstance);
  std::remove(gLogPath.c_str());
}

// The log file's text since the last call, which empties it.
std::string takeLog() {
  std::ifstream in(gLogPath, std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  orv::closeLogFile();  // the instance's file: closing and opening again truncates it
  orv::openLogFile();
  return text;
}

// Lines without their time stamps ("YYYY-MM-DD HH:MM:SS ").
std::vector<std::string> linesOf(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    lines.emplace_back(line.size() > 20 ? line.substr(20) : line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// What the load logged about the text: its lines after the command line,
// which holds the text itself (any bytes, line feeds too), and before the
// result line, which must match `id`.
std::vector<std::string> loadLines(const std::string& log, const std::string& text, std::int32_t id) {
  static const std::string head = "[I | Sequencer] Command: loadPatternFromJSON ## ";
  if (log.size() < 20 + head.size() + text.size() + 1 || log.compare(20, head.size(), head) != 0 ||
      log.compare(20 + head.size(), text.size(), text) != 0)
    broken("no command line", text);
  std::vector<std::string> lines = linesOf(std::string_view(log).substr(20 + head.size() + text.size() + 1));
  const std::string result = id >= 0 ? "[I | Sequencer] Pattern loaded. Assigned to ID: " + std::to_string(id)
                                     : "[E | Sequencer] Unable to load json pattern: ";
  if (lines.empty() || lines.back().compare(0, result.size(), result) != 0) broken("no result line", text);
  lines.pop_back();
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gLogPath = "pattern-load-fuzz-" + std::to_string(::getpid()) + ".log";
  gInstance = orv_createSDKInstance(gLogPath.c_str());
  if (gInstance < 0) broken("no SDK instance", gLogPath);
  std::atexit(shutDown);
  takeLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string text(bytes.substr(0, bytes.find('\0')));

  const std::int32_t id = orv_loadPatternFromJSON(gInstance, text.c_str());
  const std::vector<std::string> loaded = loadLines(takeLog(), text, id);
  if (id >= 0 && orv_unloadPattern(gInstance, id) != 0) broken("loaded pattern does not unload", text);
  takeLog();

  std::shared_ptr<orv::Pattern> expected;
  const int code = orv::reference::makePattern(text, expected);
  const std::vector<std::string> referenceLines = linesOf(takeLog());

  if ((id >= 0) != (code == 0) || (id < 0 && id != ORV_ERROR_INVALID_JSON)) broken("load and reference differ", text);
  if (loaded != referenceLines) broken("log lines differ", text);
  if (!expected) return 0;

  std::shared_ptr<orv::Pattern> read;
  if (orv::makePattern(text, read) != 0) broken("reader refuses what the load took", text);
  takeLog();
  if (orv::test::describe(*read) != orv::test::describe(*expected)) broken("patterns differ", text);
  return 0;
}
