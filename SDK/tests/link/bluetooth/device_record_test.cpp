// The inventory record: which devices are candidate vests, address texts, names.
#include <gtest/gtest.h>

#include <cerrno>

#include "link/bluetooth/device_record.hpp"
#include "link/bluetooth/socket_error.hpp"

namespace {

using orv::BluetoothDeviceRecord;

// A device is a candidate only when it is paired and its name holds the product word in any letter
// case, anywhere in the name. A digit in place of a letter, another product or an empty name is
// refused.
TEST(BluetoothCandidates, PairedDevicesNamedForTheProductInAnyCaseAreCandidates) {
  struct Case {
    const char* name;
    bool paired;
    bool candidate;
  };
  const Case cases[] = {
      {"Orvantis Vest", true, true},
      {"my ORVANTIS haptic vest", true, true},  // the word in capitals among others
      {"orvantis", true, true},
      {"my ORVANTIS haptic vest", false, false},  // same name, not paired
      {"Orvant1s Vest", true, false},
      {"Headphones", true, false},
      {"", true, false},
  };
  for (const Case& c : cases) {
    BluetoothDeviceRecord r;
    r.name = c.name;
    r.authenticated = c.paired;
    EXPECT_EQ(orv::isCandidate(r), c.candidate) << c.name << (c.paired ? " (paired)" : " (unpaired)");
  }
}

TEST(BluetoothAddresses, AnAddressInParenthesesYieldsTheTextInside) {
  EXPECT_EQ(orv::unwrapAddress("(00:0A:00:00:03:E9)"), "00:0A:00:00:03:E9");
  EXPECT_EQ(orv::unwrapAddress("00:0A:00:00:03:E9"), "00:0A:00:00:03:E9");
  EXPECT_EQ(orv::unwrapAddress("(00:0A:00:00:03:E9:77:88)"), "00:0A:00:00:03:E9:");  // at most 18 characters
  // A missing closing parenthesis still yields the text after the opening one.
  EXPECT_EQ(orv::unwrapAddress("(AA:BB"), "AA:BB");
}

TEST(BluetoothAddresses, ParsesSixHexBytesAndRefusesAnythingElse) {
  // Groups may have one or two hex digits in either case, so "1" reads as 0x01. The bad inputs
  // cover too few or too many groups, extra characters, a three-digit group, other separators,
  // parentheses and a non-hex digit.
  const auto bytes = orv::parseAddress("00:0a:FF:1:23:E9");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, (std::array<std::uint8_t, 6>{0x00, 0x0A, 0xFF, 0x01, 0x23, 0xE9}));
  for (const char* bad : {"", "00:0A:00:00:03", "00:0A:00:00:03:E9:", "00:0A:00:00:03:E9x", "000:0A:00:00:03:E9",
                          "00-0A-00-00-03-E9", "(00:0A:00:00:03:E9)", "00:0A:00:00:03:G9"})
    EXPECT_FALSE(orv::parseAddress(bad)) << bad;
}

TEST(BluetoothNames, LongNamesAreCutAtACharacterBoundary) {
  EXPECT_EQ(orv::boundedName("Orvantis Vest"), "Orvantis Vest");
  const std::string ascii(300, 'a');
  EXPECT_EQ(orv::boundedName(ascii).size(), orv::kMaxNameBytes);
  // 247 ASCII bytes, then a two-byte character straddling the limit.
  const std::string straddling = std::string(247, 'a') + "\xC3\xA9" + "tail";
  // The two-byte character would end past kMaxNameBytes, so it is dropped whole rather than
  // leaving a lone lead byte at the end of the name.
  EXPECT_EQ(orv::boundedName(straddling), std::string(247, 'a'));
}

TEST(BluetoothNames, ClassOfDeviceKeepsItsThreeFields) {
  // 0x5A020C >> 13 is 0x2D0, the bits above the two lower fields.
  EXPECT_EQ(orv::classOfDeviceFields(0x5A020C), (std::array<std::int32_t, 3>{0x020C, 0x0200, 0x5A020C >> 13}));
}

TEST(SocketErrorText, GivesTheCodeAndTheSystemText) {
  // The text is the errno number in parentheses followed by the system's message; 112 is
  // EHOSTDOWN's value on Linux. A number the system does not know gives "Unknown".
  EXPECT_EQ(orv::socketErrorText(EHOSTDOWN), "(112) Host is down");
  EXPECT_EQ(orv::socketErrorText(987654), "(987654) Unknown");
}

}  // namespace
