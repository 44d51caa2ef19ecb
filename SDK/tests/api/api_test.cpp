// The C interface without a vest: identifiers, refusals and device data.
#include <csignal>
#include <cstring>

#include "../sequencer/fixture.hpp"

namespace orv::test {
namespace {

// Each test gets the instance id_ from SdkTest, along with its log capture (logged), the callback
// recorder and the polling helper eventually.
class CInterface : public SdkTest {};

TEST_F(CInterface, EveryFunctionGivesItsNoInstanceValueForAnUnknownIdentifier) {
  // Identifiers only count up, as a later test checks, so id_ + 1000 has not been handed out.
  const int32_t none = id_ + 1000;
  orv_effect_properties_t properties;
  orv_defaultEffectProperties(&properties);
  EXPECT_EQ(orv_scanDevices(none, 2), -9);
  EXPECT_EQ(orv_scanStatus(none), -9);
  EXPECT_EQ(orv_getFirstScannedDevice(none), nullptr);
  EXPECT_EQ(orv_connectDevice(none, 2, 0), -9);
  // Without an instance, connectionStatus gives -1, the ORV_CONNECTION_DISCONNECTED value, not the
  // -9 most calls give.
  EXPECT_EQ(orv_connectionStatus(none), -1);
  EXPECT_EQ(orv_disconnectDevice(none), -9);
  // The SDK version needs no instance and is returned even for an unknown identifier.
  EXPECT_STREQ(orv_getSDKVersion(none), "1.2.0");
  EXPECT_EQ(orv_getOrvantisSerialNumber(none), 0xFFFFFFFFu);
  EXPECT_EQ(orv_getOrvantisType(none), -1);
  EXPECT_STREQ(orv_getOrvantisVersion(none), "noDeviceConnected");
  EXPECT_EQ(orv_loadPatternFromJSON(none, "{}"), -9);
  EXPECT_EQ(orv_unloadPattern(none, 0), -9);
  EXPECT_EQ(orv_playEffect(none, 0, &properties), -9);
  EXPECT_EQ(orv_stopEffect(none, 0, 0.1f), -9);
  EXPECT_EQ(orv_effectState(none, 0), -1);
  EXPECT_EQ(orv_pauseAll(none), -9);
  EXPECT_EQ(orv_resumeAll(none), -9);
  EXPECT_EQ(orv_stopAll(none), -9);
  EXPECT_EQ(orv_setIntensityBoostPercent(none, 5), -9);
  EXPECT_EQ(orv_getIntensityBoostPercent(none), -9);
  EXPECT_EQ(orv_setConnectionCallback(none, nullptr, nullptr), -9);
  // Freeing an identifier that does not exist must neither crash nor log. Since no instance means
  // no logger, the scan command leaves no line either.
  orv_freeSDKInstance(none);  // nothing happens
  EXPECT_FALSE(logged("Command: scanDevices"));  // no instance logs nothing
}

TEST_F(CInterface, NullPointersAreRefusedNotFollowed) {
  EXPECT_EQ(orv_playEffect(id_, 0, nullptr), -2);
  EXPECT_EQ(orv_loadPatternFromJSON(id_, nullptr), -5);
  // A null output record is ignored rather than written through, and a null name is accepted when
  // creating an instance.
  orv_defaultEffectProperties(nullptr);
  const int32_t other = orv_createSDKInstance(nullptr);
  EXPECT_GE(other, 0);
  orv_freeSDKInstance(other);
}

TEST_F(CInterface, IdentifiersCountUpAndAreNeverReused) {
  const int32_t a = orv_createSDKInstance("");
  const int32_t b = orv_createSDKInstance(nullptr);
  EXPECT_EQ(b, a + 1);
  orv_freeSDKInstance(a);
  // The freed identifier a is not given out again: c follows b, not a.
  const int32_t c = orv_createSDKInstance(nullptr);
  EXPECT_EQ(c, b + 1);
  EXPECT_EQ(orv_scanStatus(a), -9);
  EXPECT_EQ(orv_connectionStatus(a), -1);
  orv_freeSDKInstance(b);
  orv_freeSDKInstance(c);
}

TEST_F(CInterface, FreshInstanceHasNoDeviceAndNoScan) {
  // -9 here matches ORV_SCAN_NEVER_SCANNED, and -3 for disconnect comes with the "No device
  // connected" warning checked below.
  EXPECT_EQ(orv_scanStatus(id_), -9);
  EXPECT_EQ(orv_connectionStatus(id_), -1);
  EXPECT_EQ(orv_getOrvantisSerialNumber(id_), 0xFFFFFFFFu);
  EXPECT_EQ(orv_getOrvantisType(id_), -1);
  EXPECT_STREQ(orv_getOrvantisVersion(id_), "noDeviceConnected");
  EXPECT_STREQ(orv_getSDKVersion(id_), "1.2.0");
  EXPECT_EQ(orv_getFirstScannedDevice(id_), nullptr);
  EXPECT_EQ(orv_disconnectDevice(id_), -3);
  // Asking for scanned devices before any scan logs the "scanning ongoing" warning, not a separate
  // never-scanned message.
  EXPECT_TRUE(logged("[W | Sequencer] Cannot get scanned devices: scanning ongoing."));
  EXPECT_TRUE(logged("[W | Sequencer] Unable to disconnect: No device connected"));
  for (const char* line : {"Command: getOrvantisSerialNumber", "Command: getOrvantisType", "Command: getOrvantisVersion",
                           "Command: getSDKVersion", "Command: getFirstScannedDevice", "Command: disconnect"})
    EXPECT_TRUE(logged(std::string("[I | Sequencer] ") + line)) << line;
}

TEST_F(CInterface, BoostIsClampedToAPercent) {
  // Pairs of value given and value read back: below 0 reads as 0, above 100 reads as 100. The
  // setter still reports 0 when it clamps, and the log line keeps the value as given.
  const std::pair<int32_t, int32_t> cases[] = {{-5, 0}, {250, 100}, {42, 42}, {0, 0}, {100, 100}};
  for (auto [given, stored] : cases) {
    EXPECT_EQ(orv_setIntensityBoostPercent(id_, given), 0);
    EXPECT_EQ(orv_getIntensityBoostPercent(id_), stored) << given;
  }
  EXPECT_TRUE(logged("Command: setIntensityBoostPercent to -5"));
}

TEST_F(CInterface, DefaultPropertiesMatchTheDefaultRecord) {
  orv_effect_properties_t filled;
  // The 0x5A fill makes any field the function leaves untouched differ from the default record.
  // Because the record has no padding, memcmp compares only the ten fields.
  std::memset(static_cast<void*>(&filled), 0x5A, sizeof filled);
  orv_defaultEffectProperties(&filled);
  const orv_effect_properties_t constructed;
  EXPECT_EQ(std::memcmp(&filled, &constructed, sizeof filled), 0);
  EXPECT_EQ(filled.priority, 5);
  EXPECT_EQ(filled.volume, 100.0f);
}

TEST_F(CInterface, PatternsAndEffectsWorkWithoutADevice) {
  // -5 comes with the "Invalid Json" log text.
  EXPECT_EQ(orv_loadPatternFromJSON(id_, "{not json"), -5);
  EXPECT_TRUE(logged("[E | Sequencer] Unable to load json pattern: Invalid Json"));
  const std::string json = validPatternJson();
  const int32_t pattern = orv_loadPatternFromJSON(id_, json.c_str());
  ASSERT_EQ(pattern, 0);
  EXPECT_TRUE(logged("[I | Sequencer] Command: loadPatternFromJSON ## " + json));
  EXPECT_TRUE(logged("Pattern loaded. Assigned to ID: 0"));

  orv_effect_properties_t properties;
  orv_defaultEffectProperties(&properties);
  const int32_t effect = orv_playEffect(id_, pattern, &properties);
  EXPECT_EQ(effect, 0);
  // The log line lists all ten properties in record order, with the defaults filled in above.
  EXPECT_TRUE(logged("Command: playEffect(0, pr-5, vol-100, spd-1, rpc1, rpd0, pat0, md0, het0, hng0, tng0)"));
  EXPECT_EQ(orv_effectState(id_, effect), ORV_EFFECT_NOT_STARTED);  // queued until a vest connects
  EXPECT_EQ(orv_playEffect(id_, pattern + 1, &properties), -2);

  // A negative fade time is accepted. Once the stop is queued, a second stop is refused with -2
  // whatever its fade time.
  EXPECT_EQ(orv_stopEffect(id_, effect, -1.0f), 0);
  EXPECT_EQ(orv_stopEffect(id_, effect, 2.0f), -2);  // already queued to stop
  EXPECT_TRUE(logged("Effect (ID: 0) is already set to stop."));
  EXPECT_EQ(orv_stopEffect(id_, 77, 0.0f), -2);
  EXPECT_TRUE(logged("Effect (ID: 77) cannot be stopped as it is not found."));
  EXPECT_EQ(orv_effectState(id_, 77), -1);

  EXPECT_EQ(orv_unloadPattern(id_, pattern), 0);
  EXPECT_EQ(orv_unloadPattern(id_, pattern), -2);
  EXPECT_TRUE(logged("Unable to unload pattern (ID: 0): Invalid parameter"));
  EXPECT_EQ(orv_playEffect(id_, pattern, &properties), -2);
  // Pattern identifiers keep counting after an unload, so the next load gets 1, not the freed 0.
  EXPECT_EQ(orv_loadPatternFromJSON(id_, json.c_str()), 1);  // identifiers are not reused
}

TEST_F(CInterface, PriorityRequestsRefuseWhatCannotFollowThem) {
  // stopAll leaves a priority command waiting, and until it is processed, pauseAll and resumeAll
  // are refused with -7.
  EXPECT_EQ(orv_stopAll(id_), 0);
  EXPECT_EQ(orv_pauseAll(id_), -7);
  EXPECT_EQ(orv_resumeAll(id_), -7);
  EXPECT_TRUE(logged("[W | Sequencer] Unable to pause all effects: A priority command is waiting to be processed"));

  const int32_t other = orv_createSDKInstance(nullptr);
  // On a fresh instance resumeAll is accepted, but a later pauseAll is refused. Pausing first and
  // then resuming is accepted both times.
  EXPECT_EQ(orv_resumeAll(other), 0);
  EXPECT_EQ(orv_pauseAll(other), -7);
  orv_freeSDKInstance(other);

  const int32_t third = orv_createSDKInstance(nullptr);
  EXPECT_EQ(orv_pauseAll(third), 0);
  EXPECT_EQ(orv_resumeAll(third), 0);
  orv_freeSDKInstance(third);
}

TEST_F(CInterface, SigpipeDoesNotEndTheProcess) {
  // By default SIGPIPE ends a POSIX process, so this test passes only if the signal is ignored or
  // handled in this process.
  std::raise(SIGPIPE);
  SUCCEED();
}

TEST_F(CInterface, ConnectingWithAnUnknownOutputTypeFailsAtOnce) {
  // The call itself returns 0, and the failure arrives through the connection callback: status -1,
  // error -6 and serial 0xFFFFFFFF, the no-serial value.
  EXPECT_EQ(orv_connectDevice(id_, 3, 0), 0);
  ASSERT_TRUE(recorder_.waitFor(1));
  EXPECT_EQ(recorder_.calls()[0], (CallbackCall{-1, -6, 0xFFFFFFFF}));
  EXPECT_EQ(orv_connectionStatus(id_), -1);
  EXPECT_TRUE(eventually([&] { return logged("[I | Sequencer] Connection routine terminated: connectionCallback called."); }));
}

TEST_F(CInterface, ScanWithoutVestsOrWithAnUnknownOutputTypeFindsNothing) {
  plug(1);
  // 3 and -1 are not output types. Each scan still starts and finishes with status 0, with nothing
  // found.
  for (int32_t type : {3, -1}) {
    ASSERT_EQ(orv_scanDevices(id_, type), 0);
    ASSERT_TRUE(eventually([&] { return orv_scanStatus(id_) == 0; }));
    EXPECT_EQ(orv_getFirstScannedDevice(id_), nullptr);
  }
  EXPECT_TRUE(logged("Cannot get scanned devices: no Orvantis device found."));
}

}  // namespace
}  // namespace orv::test
