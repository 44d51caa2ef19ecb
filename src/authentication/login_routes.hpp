// What the login server answers: GET /login and everything else.
#pragma once

#include "authentication/auth_settings.hpp"
#include "authentication/free_port.hpp"

#include <string>

namespace httplib {
class Server;
}

namespace qs {

class App;

struct LoginRoute {
  App* app;
  Port port;
  std::string state;
  std::string code_verifier;
  AuthSettings settings;
};

// GET "/login" trades its code (when its `state` is this sign-in's and no
// earlier exchange of this server succeeded) and answers 200 with
// login_done_text, or 404 with an empty body; a request for another Host than
// 127.0.0.1:PORT, every other request, and a handler's failure, answer 500
// with login_error_text.
void serve_login_routes(httplib::Server& server, const LoginRoute& route);

}  // namespace qs
