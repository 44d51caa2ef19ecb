/*
 * Checks that errorText maps each SDK error code to its fixed English text, and that every other
 * integer gets "Unknown error". The first test walks a table of named codes and compares strings.
 * The second feeds codes outside that table, including the named INITIALIZATION_INTERRUPTED code,
 * which has no text of its own.
 */
#include "core/errors.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ErrorText, EveryCodeHasItsFixedText) {
  const struct {
    int code;
    const char* text;
  } table[] = {
      {ORV_NO_ERROR, "No error"},
      {ORV_ERROR_OTHER, "Other"},
      {ORV_ERROR_INVALID_PARAMETER, "Invalid parameter"},
      {ORV_ERROR_NO_DEVICE_CONNECTED, "No device connected"},
      {ORV_ERROR_OUTPUT_NOT_SUPPORTED, "Output is not supported on this platform"},
      {ORV_ERROR_INVALID_JSON, "Invalid Json"},
      {ORV_ERROR_DEVICE_NOT_REACHABLE, "Device not reachable"},
      {ORV_ERROR_PRIORITY_COMMAND_WAITING, "A priority command is waiting to be processed"},
      {ORV_ERROR_NO_AVAILABLE_SLOT, "No available slot on the board"},
      {ORV_ERROR_NO_INSTANCE, "No Orvantis instance created"},
      {ORV_ERROR_INVALID_MESSAGE, "Received an invalid message"},
      {ORV_ERROR_ALREADY_RUNNING, "Process is already running"},
      {ORV_ERROR_ALREADY_CONNECTED, "A device is already connected"},
  };
  // Streaming the code after the check names the failing row in the test output.
  for (const auto& row : table) EXPECT_EQ(std::string(orv::errorText(row.code)), row.text) << row.code;
}

TEST(ErrorText, CodesOutsideTheTableAreUnknown) {
  // The list holds the -13 interruption code, -14 just past the named set, small positives, a
  // large negative and a large positive.
  for (int code : {int{ORV_ERROR_INITIALIZATION_INTERRUPTED}, -14, 1, 5, -1000, 1 << 30})
    EXPECT_STREQ(orv::errorText(code), "Unknown error") << code;
}

}  // namespace
