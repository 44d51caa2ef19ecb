// The provider's token endpoint: the code exchange and the refresh.
//
// The fields travel in a form body, never in the address. An answer is read
// whatever its HTTP status: a JSON body that is not the expected record (an
// OAuth error object, say) is Response; a body that is not JSON at all (an
// outage page, a proxy's error) is Internal, like a failed transfer.
#pragma once

#include "authentication/auth_error.hpp"
#include "authentication/auth_settings.hpp"
#include "authentication/auth_token.hpp"

#include <string>

namespace qs {

template <class T>
using AuthResult = tl::expected<T, AuthError>;

AuthResult<AccessResponse> request_refresh(const AuthSettings& settings, const std::string& refresh_token);

AuthResult<TokenResponse> request_exchange(const AuthSettings& settings, const std::string& code,
                                           const std::string& redirect_uri, const std::string& code_verifier);

}  // namespace qs
