// The program with one more plugin, "bench", whose commands the bridge
// benchmark times from the page: echo (sync and async) and an array of N
// integers.
#include "application/assemble.hpp"
#include "shell/app.hpp"
#include "shell/gtk/run.hpp"

namespace {

qs::Answer array(qs::Call& call) {
  auto n = call.arg<std::uint32_t>("n");
  qs::Json out = qs::Json::array();
  for (std::uint32_t i = 0; i < n; ++i) out.push_back(i % 256);
  return qs::ok(std::move(out));
}

qs::Answer echo(qs::Call& call) { return qs::ok(call.arg<qs::Json>("value")); }

}  // namespace

int main(int argc, char** argv) {
  qs::App app;
  qs::assemble(app);
  app.add_plugin({"bench",
                  {{"echo_sync", qs::Mode::Sync, echo},
                   {"echo_async", qs::Mode::Async, echo},
                   {"array", qs::Mode::Async, array}}});
  return qs::gtk::run(app, argc, argv);
}
