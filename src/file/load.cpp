#include "file/load.hpp"

#include "document/states.hpp"
#include "document/window_title.hpp"
#include "file/checks.hpp"
#include "file/dialogs.hpp"
#include "file/errors.hpp"
#include "file/file_io.hpp"
#include "file/file_name.hpp"
#include "file/known_files.hpp"
#include "pattern/text_reader.hpp"
#include "pattern/value_form.hpp"
#include "shell/app.hpp"

namespace qs {

Answer load_file(Call& call) {
  auto& unsaved = call.state<Unsaved>("unsaved");
  auto& known = call.state<KnownFiles>("known");
  App& app = call.app();

  auto path = app.host().pick_open_file(open_dialog());
  if (!path) return fail(file_error::no_file());
  FileName file = file_name_of(*path);

  auto text = read_whole_file(*path);
  if (!text) {
    if (text.error().kind == FileFailure::Kind::Open) return fail(file_error::access_denied());
    return fail(file_error::invalid_data(text.error().text));
  }
  auto pattern = read_pattern(*text);
  if (!pattern) return fail(file_error::invalid_data(pattern.error().text()));
  if (auto problem = complete_gui(*pattern)) return fail(file_error::invalid_data(*problem));
  if (auto problem = check_samples(*pattern)) return fail(file_error::invalid_data(*problem));

  set_title(app, call.window(), file.file_name);
  unsaved.value.store(false);
  known.add(file, *path);
  return ok(Json{{"file", file_name_to_value(file)}, {"pattern", pattern_to_value(*pattern)}});
}

}  // namespace qs
