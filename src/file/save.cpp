#include "file/save.hpp"

#include "document/document.hpp"
#include "file/dialogs.hpp"
#include "file/errors.hpp"
#include "file/file_io.hpp"
#include "file/tidy.hpp"
#include "pattern/text_writer.hpp"
#include "pattern/value_form.hpp"
#include "shell/app.hpp"

namespace qs {

namespace {

namespace fs = std::filesystem;

// The chosen name with the extension "opn": another one is replaced, a name
// without one gets it appended (".opn" alone has none: ".opn.opn").
fs::path with_pattern_extension(fs::path path) {
  if (path.extension() != ".opn") path.replace_extension(".opn");
  return path;
}

std::optional<Json> write(App& app, const fs::path& path, const std::string& text) {
  auto* layer = app.try_state<FileLayer>();
  auto written = replace_file(path, text, layer ? layer->get() : system_files());
  if (written) return std::nullopt;
  if (written.error().kind == FileFailure::Kind::Open) return file_error::access_denied();
  return file_error::invalid_data(written.error().text);
}

// The dialog chose one name and the extension rule makes it another: a file
// of that other name is not replaced without asking.
bool may_replace(Host& host, const fs::path& chosen, const fs::path& target) {
  std::error_code ec;
  if (target == chosen || !fs::exists(target, ec)) return true;
  std::string text = "\"";
  text += file_name_of(target).file_name;
  text += "\" already exists. Do you want to replace it?";
  return host.message_box({.title = "Save File",
                           .text = std::move(text),
                           .icon = MessageBox::Icon::Warning,
                           .buttons = MessageBox::Buttons::OkCancel});
}

Answer save_with_dialog(App& app, const FileName& file, const std::string& text) {
  auto chosen = app.host().pick_save_file(save_dialog(file.file_name));
  if (!chosen) return fail(file_error::no_file());
  fs::path target = with_pattern_extension(*chosen);
  if (!may_replace(app.host(), *chosen, target)) return fail(file_error::no_file());
  if (auto error = write(app, target, text)) return fail(*error);
  FileName written = file_name_of(target);
  // The window title follows with the interface's next "unsaved" event.
  if (auto* title = app.try_state<Title>()) title->set(written.file_name);
  if (auto* known = app.try_state<KnownFiles>()) known->add(written, target);
  return ok(file_name_to_value(written));
}

}  // namespace

tl::expected<std::string, Json> saved_text(Pattern pattern) {
  drop_empty_tracks(pattern);
  sort_by_time(pattern);
  TextReport report;
  std::string text = pattern_text(pattern, &report);
  if (report.non_finite > 0)
    return tl::unexpected(file_error::invalid_data("Cannot save a number beyond the range of 32-bit floats"));
  return text;
}

Answer save_file(Call& call) {
  Pattern pattern = call.arg<Pattern>("pattern");
  FileName file = call.arg<FileName>("file");
  bool force_ask = call.optional_arg<bool>("forceAsk").value_or(false);
  auto& unsaved = call.state<Unsaved>("unsaved");
  auto& known = call.state<KnownFiles>("known");

  auto saved = saved_text(std::move(pattern));
  if (!saved) return fail(saved.error());
  const std::string& text = *saved;

  // Straight to the current file only when it is one this program answered;
  // any other target is asked for.
  std::optional<fs::path> current;
  if (!force_ask && !file.file_name.empty()) current = known.find(file);
  if (!current) return save_with_dialog(call.app(), file, text);
  if (auto error = write(call.app(), *current, text)) return fail(*error);
  unsaved.value.store(false);
  return ok(file_name_to_value(file));
}

}  // namespace qs
