/*
 * Checks the public header from the C++ side. One test calls a probe compiled as C that fills an
 * orv_device_info_t, and reads the fields back to confirm both languages share the layout. The
 * others check the C++ default values of orv_effect_properties_t and the numbers behind the
 * output, connection, scan and effect-state codes. The probe must be linked into the same test
 * binary.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "orv_sdk.h"

// C linkage, because the probe is compiled as C and its symbol has no C++ name mangling.
extern "C" int orv_header_probe(orv_device_info_t* out);

namespace {

TEST(PublicHeader, CompilesAsCAndSharesTheRecordLayout) {
  orv_device_info_t info{};
  EXPECT_GT(orv_header_probe(&info), 0);
  EXPECT_EQ(info.outputType, ORV_OUTPUT_USB);
  EXPECT_EQ(info.serialNumber, 0xFFFFFFFFu);
  EXPECT_EQ(info.deviceType, 0x01100101);
  EXPECT_STREQ(info.deviceVersion, "c");
  EXPECT_EQ(info.next, nullptr);
  static_assert(sizeof(orv_effect_properties_t) == 40);
  // maxDuration is the seventh 4-byte field, after priority, volume, speed, repeatCount,
  // repeatDelay and playAtTime.
  static_assert(offsetof(orv_effect_properties_t, maxDuration) == 24);
}

TEST(PublicHeader, DefaultConstructedEffectPropertiesHoldTheDefaults) {
  // A const object with no initializer compiles in C++ only if the type is default-initialized, by
  // a constructor or by initializers for its members.
  const orv_effect_properties_t p;
  EXPECT_EQ(p.priority, 5);
  EXPECT_EQ(p.volume, 100.0f);
  EXPECT_EQ(p.speed, 1.0f);
  EXPECT_EQ(p.repeatCount, 1);
  for (float zero : {p.repeatDelay, p.playAtTime, p.maxDuration, p.height, p.heading, p.tilting}) EXPECT_EQ(zero, 0.0f);
  orv_effect_properties_t copy;
  copy.priority = 1;
  copy = p;  // field-by-field copy
  // memcmp over the whole record proves the copy overwrote priority, and because there is no
  // padding it compares fields only.
  EXPECT_EQ(std::memcmp(&copy, &p, sizeof p), 0);
}

TEST(PublicHeader, CodeSetsHaveTheirValues) {
  EXPECT_EQ(ORV_OUTPUT_AUTO_DETECT, 0);
  EXPECT_EQ(ORV_OUTPUT_BLUETOOTH, 1);
  EXPECT_EQ(ORV_OUTPUT_USB, 2);
  EXPECT_EQ(ORV_CONNECTION_DISCONNECTED, -1);
  EXPECT_EQ(ORV_CONNECTION_CONNECTED, 0);
  EXPECT_EQ(ORV_CONNECTION_CONNECTING, 1);
  EXPECT_EQ(ORV_CONNECTION_DISCONNECTING, 2);
  EXPECT_EQ(ORV_CONNECTION_RECONNECTING, 3);
  EXPECT_EQ(ORV_SCAN_NEVER_SCANNED, -9);
  EXPECT_EQ(ORV_SCAN_RUNNING, 1);
  EXPECT_EQ(ORV_SCAN_FINISHED, 0);
  EXPECT_EQ(ORV_EFFECT_NOT_STARTED, 0);
  EXPECT_EQ(ORV_EFFECT_MUTED, 1);
  EXPECT_EQ(ORV_EFFECT_PLAYING, 2);
  EXPECT_EQ(ORV_EFFECT_FINISHED, -1);
}

}  // namespace
