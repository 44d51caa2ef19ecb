// The program with one more plugin, "bench", whose commands the bridge
// benchmark times from the page: echo (sync and async), an array of N
// integers, and a JSON text of about N bytes shaped as a pattern's answer
// (records of names and numbers), both as a command's written answer and as
// bytes from the asset scheme under /bench-text/N.
#include "application/assemble.hpp"
#include "shell/app.hpp"
#include "shell/gtk/run.hpp"

#include <cstdio>
#include <map>
#include <mutex>
#include <string>

namespace {

qs::Answer array(qs::Call& call) {
  auto n = call.arg<std::uint32_t>("n");
  qs::Json out = qs::Json::array();
  for (std::uint32_t i = 0; i < n; ++i) out.push_back(i % 256);
  return qs::ok(std::move(out));
}

qs::Answer echo(qs::Call& call) { return qs::ok(call.arg<qs::Json>("value")); }

// Records of names and 17-digit numbers, as a pattern's answer holds, until about `bytes`.
std::string make_pattern_like_text(std::size_t bytes) {
  std::string out = "{\"samples\":[";
  char record[512];
  for (unsigned i = 0; out.size() < bytes; ++i) {
    const double t = i * 0.0123456789012345678;
    int n = std::snprintf(record, sizeof record,
                          "%s{\"id\":\"s%08u\",\"name\":\"Sample %u\",\"track\":%u,\"start\":%.17g,"
                          "\"crop\":{\"from\":%.17g,\"to\":%.17g},\"speed\":%.17g,\"repeat\":%u,"
                          "\"volume\":[{\"t\":0,\"v\":%.17g},{\"t\":%.17g,\"v\":1}],"
                          "\"spatial\":[{\"t\":%.17g,\"x\":%.17g,\"y\":%.17g}]}",
                          i ? "," : "", i, i, i % 20, t, t / 3, t / 2, 1 + t / 7, i % 4, t / 11, t / 5, t / 9, t / 13,
                          t / 17);
    out.append(record, static_cast<std::size_t>(n));
  }
  out += "]}";
  return out;
}

// The same, made once per size: both roads then pay only a copy of it.
std::string pattern_like_text(std::size_t bytes) {
  static std::mutex lock;
  static std::map<std::size_t, std::string> made;
  std::lock_guard hold(lock);
  auto it = made.find(bytes);
  if (it == made.end()) it = made.emplace(bytes, make_pattern_like_text(bytes)).first;
  return it->second;
}

}  // namespace

int main(int argc, char** argv) {
  qs::App app;
  qs::assemble(app);
  app.add_plugin({"bench",
                  {{"echo_sync", qs::Mode::Sync, echo},
                   {"echo_async", qs::Mode::Async, echo},
                   {"array", qs::Mode::Async, array},
                   {"text", qs::Mode::Async,
                    [](qs::Call& call) { return call.answer_text(pattern_like_text(call.arg<std::uint32_t>("n"))); }}},
                  {{"bench-text",
                    [](std::string_view rest) -> std::optional<std::string> {
                      return "{\"ok\":" + pattern_like_text(std::stoul(std::string(rest))) + "}";
                    }}}});
  return qs::gtk::run(app, argc, argv);
}
