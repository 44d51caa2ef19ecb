#pragma once
// Texts of system error numbers for the Bluetooth log lines.

#include <string>

namespace orv {

// "(" code ") " followed by the system's text for the code, or "Unknown".
std::string socketErrorText(int code);

}  // namespace orv
