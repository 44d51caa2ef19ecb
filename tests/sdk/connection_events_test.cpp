// The connection callback: the names of the five states, nothing without a
// context, and a stop for a state the SDK does not have.
#include "sdk/state.hpp"
#include "shell/app.hpp"
#include "shell/headless_host.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace qs {
namespace {

TEST(ConnectionEvents, EmitEachStateByName) {
  std::mutex m;
  std::vector<Json> payloads;
  HeadlessHost host([&](const std::string& kind, const std::string& name, const Json& value) {
    std::lock_guard lock(m);
    if (kind == "event" && name == "new_status") payloads.push_back(value);
  });
  App app;
  ASSERT_TRUE(app.launch(host, [] { return Result<void>{}; }));
  ConnectionContext context{&app};
  on_connection_state(0, 0, 0, nullptr);  // no context: nothing
  for (int status : {-1, 0, 1, 2, 3}) on_connection_state(status, 0, 1001, &context);
  std::lock_guard lock(m);
  EXPECT_EQ(payloads, (std::vector<Json>{"Disconnected", "Connected", "Connecting", "Disconnecting", "Reconnecting"}));
}

TEST(ConnectionEventsDeathTest, AStateTheSdkDoesNotHaveStopsTheProgram) {
  HeadlessHost host;
  App app;
  ASSERT_TRUE(app.launch(host, [] { return Result<void>{}; }));
  ConnectionContext context{&app};
  EXPECT_DEATH(on_connection_state(4, 0, 0, &context), "Invalid connection state code: 4");
}

}  // namespace
}  // namespace qs
