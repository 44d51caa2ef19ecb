/*
 * Assembles the authentication plugin: nine asynchronous commands, a setup step that registers the
 * plugin's managed states, and a hook for window events of the login window. Setup always adds
 * fresh, empty TokenState and LoginServerState, but adds settings and the two keyring stores only
 * where none was placed beforehand, so a test can put its own in first.
 */
#include "authentication/plugin.hpp"

#include "authentication/auth_settings.hpp"
#include "authentication/commands.hpp"
#include "authentication/google_auth.hpp"
#include "authentication/kept_session.hpp"
#include "authentication/local_service.hpp"
#include "authentication/states.hpp"
#include "authentication/token_store.hpp"
#include "shell/app.hpp"

namespace qs {

namespace {

// States already in place (a test's settings, a test's store) are kept.
Result<void> setup(App& app) {
  app.manage_new<TokenState>();
  app.manage_new<LoginServerState>();
  if (!app.try_state<AuthSettings>()) app.manage_new<AuthSettings>(AuthSettings::from_build());
  // Token and session are kept as separate keyring items, under the default account and under
  // "session", so saving one never overwrites the other.
  if (!app.try_state<TokenStore>()) app.manage<TokenStore>(make_keyring_store());
  if (!app.try_state<SessionState>()) app.manage_new<SessionState>(make_keyring_store("session"));
  return {};
}

}  // namespace

Plugin authentication_plugin() {
  return Plugin{
      .name = "authentication",
      .commands =
          {
              {"sign_out", Mode::Async, sign_out_command},
              {"get_token", Mode::Async, get_token_command},
              {"google_auth", Mode::Async, google_auth_command},
              {"close_server", Mode::Async, close_server_command},
              {"refresh_token", Mode::Async, refresh_token_command},
              {"get_session", Mode::Async, get_session_command},
              {"set_session", Mode::Async, set_session_command},
              {"local_service", Mode::Async, local_service_command},
              {"session_refused", Mode::Async, session_refused_command},
          },
      .setup = setup,
      .on_window_event = on_login_window_event,
  };
}

}  // namespace qs
