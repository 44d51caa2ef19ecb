// Form encoding (application/x-www-form-urlencoded) of the sign-in's queries
// and request bodies.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qs {

using FormFields = std::vector<std::pair<std::string, std::string>>;

// Every byte but the unreserved ones (letters, digits, "-._~") is
// percent-encoded; fields are joined with "&" in their given order.
std::string form_encode(const FormFields& fields);

// The address with the fields appended to its query, or nothing when the
// address is not an absolute http or https address.
std::optional<std::string> with_query(std::string_view address, const FormFields& fields);

}  // namespace qs
