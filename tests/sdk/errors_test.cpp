// SDK result codes and the device record as the interface sends and reads it.
#include "sdk/device_info.hpp"
#include "sdk/errors.hpp"

#include <gtest/gtest.h>

namespace qs {
namespace {

// Every code from -1 to -13 maps to a variant whose name, display text and written value are all
// checked; the written value is just the name as a string.
TEST(SdkError, MapsEveryCodeToItsVariant) {
  struct Case {
    std::int32_t code;
    const char* name;
    const char* display;
  } cases[] = {
      {-1, "Other", "Internal error"},
      {-2, "InvalidParam", "Invalid parameters"},
      {-3, "NotConnected", "Device not connected"},
      {-4, "OutputNotSupported", "Output type not supported"},
      {-5, "InvalidJson", "JSON is not valid"},
      {-6, "DeviceNotReachable", "Device is not reachable"},
      {-7, "PendingCommand", "Command is pending"},
      {-8, "NoMoreSlot", "No more slot are availables"},
      {-9, "NoInstance", "There is no SDK instance available"},
      {-10, "InvalidMessage", "Message is not valid"},
      {-11, "AlreadyRunning", "Already running"},
      {-12, "AlreadyConnected", "Device already connected"},
      {-13, "IntializationInterrupted", "Device intialization stopped"},
  };
  // ASSERT, not EXPECT, on the lookup: dereferencing an empty result would be undefined, so a
  // missing code stops the test here.
  for (const auto& c : cases) {
    auto e = sdk_error_from_code(c.code);
    ASSERT_TRUE(e) << c.code;
    EXPECT_EQ(sdk_error_name(*e), c.name);
    EXPECT_EQ(sdk_error_display(*e), c.display);
    EXPECT_EQ(to_value(*e), Json(c.name));
  }
  // Zero and positive codes are not errors, so they yield an empty result rather than a variant.
  EXPECT_FALSE(sdk_error_from_code(0));
  EXPECT_FALSE(sdk_error_from_code(7));
}

TEST(SdkErrorDeathTest, ACodeBelowTheTableStopsTheProgram) {
  // Codes below the table are not reported as "not an error"; the program stops and names the
  // code.
  EXPECT_DEATH(sdk_error_from_code(-14), "Error code not defined: -14");
}

TEST(DeviceInfo, ReadsTheMapAndArrayFormsAlike) {
  DeviceInfo expected{OutputType::Usb, 5, DeviceType::Vest, "x"};
  // The map form takes outputType as a single-key map with a null value and ignores the unknown
  // key "more".
  auto from_map = read_value<DeviceInfo>(
      Json::parse(R"({"outputType": {"Usb": null}, "serialNumber": 5, "deviceType": "Vest", "deviceVersion": "x", "more": 1})"));
  // The array form is positional and takes outputType as a bare variant name.
  auto from_array = read_value<DeviceInfo>(Json::parse(R"(["Usb", 5, "Vest", "x"])"));
  ASSERT_TRUE(from_map) << from_map.error();
  ASSERT_TRUE(from_array) << from_array.error();
  EXPECT_EQ(*from_map, expected);
  EXPECT_EQ(*from_array, expected);
  // Writing always uses the map form, with outputType as a bare string rather than the single-key
  // map form the reader also takes.
  EXPECT_EQ(to_value(expected).dump(),
            R"({"outputType":"Usb","serialNumber":5,"deviceType":"Vest","deviceVersion":"x"})");
}

// The first cases cover the two forms an enum value may take and how each goes wrong: a variant
// map whose value is not null, a name with the wrong case, a map with zero or two keys, and a
// number.
TEST(DeviceInfo, RefusesMalformedRecords) {
  struct Case {
    const char* json;
    const char* error;
  } cases[] = {
      {R"({"Usb": 1})", "invalid type: integer `1`, expected unit variant"},
      {R"("usb")", "unknown variant `usb`, expected one of `AutoDetect`, `Bluetooth`, `Usb` or `Wifi`"},
      {R"({})", "invalid value: map, expected map with a single key"},
      {R"({"Usb": null, "Wifi": null})", "invalid value: map, expected map with a single key"},
      {R"(2)", "invalid type: integer `2`, expected enum OutputType"},
  };
  for (const auto& c : cases) {
    auto r = read_value<OutputType>(Json::parse(c.json));
    ASSERT_FALSE(r) << c.json;
    EXPECT_EQ(r.error(), c.error) << c.json;
  }
  // Each field is required in the map form; the first missing one is named.
  EXPECT_EQ(read_value<DeviceInfo>(Json::parse(R"({"outputType":"Usb","deviceType":"Vest","deviceVersion":"x"})")).error(),
            "missing field `serialNumber`");
  // The array form needs all four elements; three is refused with both counts.
  EXPECT_EQ(read_value<DeviceInfo>(Json::parse(R"(["Usb", 5, "Vest"])")).error(),
            "invalid length 3, expected struct DeviceInfo with 4 elements");
  // The serial number is refused below zero, at 2^32, and when written as a string.
  EXPECT_FALSE(read_value<DeviceInfo>(Json::parse(R"(["Usb", -1, "Vest", "x"])")));
  EXPECT_FALSE(read_value<DeviceInfo>(Json::parse(R"(["Usb", 4294967296, "Vest", "x"])")));
  EXPECT_FALSE(read_value<DeviceInfo>(Json::parse(R"(["Usb", "5", "Vest", "x"])")));
}

TEST(DeviceInfo, ConvertsTheSdkCodes) {
  // Codes with no variant of their own, here 7 and -1, fall back to AutoDetect instead of failing.
  EXPECT_EQ(output_type_from_code(7), OutputType::AutoDetect);
  EXPECT_EQ(output_type_from_code(-1), OutputType::AutoDetect);
  EXPECT_EQ(output_type_from_code(1), OutputType::Bluetooth);
  EXPECT_EQ(device_type_from_code(0), DeviceType::Unknown);
  EXPECT_EQ(device_type_from_code(0x01100101), DeviceType::Vest);
  // sdk_text copies valid UTF-8 unchanged and turns a null pointer into an empty string.
  EXPECT_EQ(sdk_text("1.2.0"), "1.2.0");
  EXPECT_EQ(sdk_text(nullptr), "");
  // The lone byte 0xFF is not UTF-8 and becomes one U+FFFD (EF BF BD); the bytes around it stay.
  EXPECT_EQ(sdk_text("v\xff" "1"), "v\xEF\xBF\xBD" "1");
  // A three-byte sequence cut short after two bytes gives a single replacement, not one per byte.
  EXPECT_EQ(sdk_text("\xE2\x82"), "\xEF\xBF\xBD");
  EXPECT_EQ(sdk_text("\xC3\xA9t\xC3\xA9"), "\xC3\xA9t\xC3\xA9");
  // Each maximal invalid part is one replacement: an overlong form gives three.
  EXPECT_EQ(sdk_text("\xE0\x80\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace qs
