// The plugin's error value, sent to the interface as the variant's name.
#pragma once

#include "shell/command.hpp"

#include <string_view>

namespace qs {

enum class AuthError {
  Internal,  // the request could not be built, sent or read; the server stopped
  Url,       // the token endpoint's address could not be formed
  Response,  // the token endpoint answered JSON that is not the expected record
};

constexpr std::string_view auth_error_name(AuthError error) {
  switch (error) {
    case AuthError::Internal: return "Internal";
    case AuthError::Url: return "Url";
    case AuthError::Response: return "Response";
  }
  return "Internal";
}

inline tl::unexpected<Json> fail(AuthError error) { return fail(Json(auth_error_name(error))); }

}  // namespace qs
