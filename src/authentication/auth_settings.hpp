// Where the sign-in goes and who it says it is: the build's settings, kept as
// a managed state so that a test or tool can put its own in place first.
#pragma once

#include <string>

namespace qs {

struct AuthSettings {
  std::string authorization_endpoint;
  std::string token_endpoint;
  std::string client_id;
  std::string client_secret;
  std::string scope;

  static AuthSettings from_build();
};

}  // namespace qs
