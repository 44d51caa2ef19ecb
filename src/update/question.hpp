// The question that offers a new version to the user.
#pragma once

#include "shell/host.hpp"

#include <string_view>

namespace qs::update {

MessageBox update_question(std::string_view product_name, std::string_view current_version,
                           std::string_view new_version, std::string_view notes);

}  // namespace qs::update
