#include "application/setup.hpp"

#include "application/states.hpp"
#include "shell/app.hpp"

namespace qs {

void application_setup(App& app) {
  // Stored on receipt, in order, so a close right after an edit never reads
  // a stale value.
  app.listen("unsaved", [&app](const std::string& payload) {
    if (auto* unsaved = app.try_state<Unsaved>()) unsaved->value.store(payload == "true");
  });
}

}  // namespace qs
