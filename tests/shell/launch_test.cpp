// Start-up: setup steps in order, the failure text of a plugin's setup, and
// the interface built into the program.
#include "shell/app.hpp"
#include "shell/assets.hpp"
#include "shell/headless_host.hpp"

#include <gtest/gtest.h>

namespace qs {
namespace {

// Plugins are added zeta then alpha, yet alpha's setup runs first, so launch runs plugin setups by
// name rather than in the order they were added. The window callback passed to launch runs after
// every plugin setup and before the setup given to set_setup.
TEST(Launch, RunsPluginSetupsThenTheWindowThenTheApplicationSetup) {
  App app;
  std::vector<std::string> order;
  app.add_plugin({.name = "zeta", .setup = [&](App&) -> Result<void> { order.push_back("zeta"); return {}; }});
  app.add_plugin({.name = "alpha", .setup = [&](App&) -> Result<void> { order.push_back("alpha"); return {}; }});
  app.set_setup([&](App&) { order.push_back("app"); });
  HeadlessHost host;
  auto launched = app.launch(host, [&]() -> Result<void> {
    order.push_back("window");
    return {};
  });
  ASSERT_TRUE(launched);
  EXPECT_EQ(order, (std::vector<std::string>{"alpha", "zeta", "window", "app"}));
}

// An error from a plugin's setup ends launch at once. The result wraps the plugin's name around
// its own message, and neither the window callback nor the application setup runs.
TEST(Launch, AFailingPluginSetupStopsBeforeAnyWindow) {
  App app;
  bool window = false, setup = false;
  app.add_plugin({.name = "sdk", .setup = [](App&) -> Result<void> { return unexpected(std::string("no instance")); }});
  app.set_setup([&](App&) { setup = true; });
  HeadlessHost host;
  auto launched = app.launch(host, [&]() -> Result<void> {
    window = true;
    return {};
  });
  ASSERT_FALSE(launched);
  EXPECT_EQ(launched.error(), "failed to initialize plugin `sdk`: no instance");
  EXPECT_FALSE(window);
  EXPECT_FALSE(setup);
}

// Each asset must be found again by its own key and inflate to exactly its recorded plain size. A
// build with no embedded assets skips the test rather than failing it.
TEST(EmbeddedAssets, EveryAssetDecompressesToItsSizeAndTheIndexIsThere) {
  const AssetTable& table = embedded_assets();
  if (table.assets.empty()) GTEST_SKIP() << "built without the interface";
  for (const Asset& a : table.assets) {
    EXPECT_EQ(table.find(a.key), &a) << a.key;
    auto plain = decompress(a);
    ASSERT_TRUE(plain) << a.key;
    EXPECT_EQ(plain->size(), a.plain_size) << a.key;
  }
  // A request for "/" resolves to the index page's key.
  auto index = serve_asset(table, "/");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->key, "/index.html");
  EXPECT_NE(index->body.find("<title>Quelvari Studio</title>"), std::string::npos);
}

}  // namespace
}  // namespace qs
