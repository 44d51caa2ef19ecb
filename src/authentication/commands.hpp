// The bodies of the plugin's commands.
#pragma once

#include "shell/command.hpp"

namespace qs {

Answer refresh_token_command(Call& call);
Answer get_token_command(Call& call);
Answer sign_out_command(Call& call);
Answer close_server_command(Call& call);
Answer google_auth_command(Call& call);
Answer get_session_command(Call& call);
Answer set_session_command(Call& call);

}  // namespace qs
