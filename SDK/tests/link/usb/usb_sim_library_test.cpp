// A program linked against the system's hidapi, run with the simulated
// vest's shared library first on LD_LIBRARY_PATH (see tests/CMakeLists.txt):
// the link finds the vests of ORV_SIM_DEVICES and the library logs every frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "link/usb/hid_messenger.hpp"
#include "protocol/frames.hpp"

namespace {

using orv::MessengerHIDStandalone;

class SimulatedVestLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("ORV_SIM_DEVICES") || !std::getenv("ORV_SIM_LOG"))
      GTEST_SKIP() << "run through ctest, which points LD_LIBRARY_PATH at the simulated hidapi";
  }
};

std::vector<nlohmann::json> frameLog() {
  std::ifstream in(std::getenv("ORV_SIM_LOG"));
  std::vector<nlohmann::json> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

TEST_F(SimulatedVestLibrary, ScanConnectAndExchangeReachTheConfiguredVests) {
  MessengerHIDStandalone link;
  std::vector<orv_device_info_t> devices;
  std::map<std::uint32_t, std::string> paths;
  std::vector<std::string> texts;
  ASSERT_EQ(link.scan(devices, paths, texts), 0);
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].serialNumber, 0x2Au);
  EXPECT_EQ(devices[1].serialNumber, 1002u);
  EXPECT_EQ(devices[1].deviceType, ORV_DEVICE_TYPE_VEST);

  ASSERT_EQ(link.connect(1002, paths[1002]), 0);
  const auto keepAlive = orv::protocol::shortCommand(orv::protocol::CommandId::KeepAlive);
  ASSERT_EQ(link.send(keepAlive.data(), keepAlive.size()), 0);
  int got = 0;
  for (int i = 0; i < 100 && got == 0; ++i) got = link.receive();
  EXPECT_EQ(got, 5);

  // Three queries per vest, then the serial query of the connection and the keep-alive.
  const auto lines = frameLog();
  ASSERT_EQ(lines.size(), 8u);
  const int codes[] = {0x08, 0x09, 0x0A, 0x08, 0x09, 0x0A, 0x08, 0x0B};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i]["code"], codes[i]) << i;
    EXPECT_EQ(lines[i]["frame"].get<std::string>().size(), 10u) << i;  // five bytes in hex
  }
  EXPECT_EQ(lines[7]["frame"], "0baddefc7d");
  // Each query waited for its answer, which the vest delayed by ORV_SIM_LATENCY_MS.
  for (std::size_t i = 1; i < 3; ++i)
    EXPECT_GE(lines[i]["time"].get<double>() - lines[i - 1]["time"].get<double>(), 0.020) << i;
}

}  // namespace
