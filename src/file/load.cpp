#include "file/load.hpp"

#include "document/document.hpp"
#include "file/checks.hpp"
#include "file/dialogs.hpp"
#include "file/errors.hpp"
#include "file/file_io.hpp"
#include "pattern/text_reader.hpp"
#include "pattern/value_text.hpp"
#include "shell/app.hpp"

namespace qs {

Json read_failure_error(const FileFailure& failure) {
  switch (failure.kind) {
    case FileFailure::Kind::Open:
    case FileFailure::Kind::NotRegular:
      return file_error::access_denied();
    case FileFailure::Kind::Refused:
    case FileFailure::Kind::Input:
      break;
  }
  return file_error::invalid_data(failure.text);
}

tl::expected<Pattern, Json> checked_pattern(std::string_view text) {
  // What opens can be saved: a number beyond the 32-bit range would reach
  // the page as null, and rows without distinct ids as a document that
  // cannot be written back.
  auto pattern = read_pattern(text, FloatRounding::Nearest, FloatOverflow::Refuse);
  if (!pattern) return tl::unexpected(file_error::invalid_data(pattern.error().text()));
  if (auto problem = check_row_ids(*pattern)) return tl::unexpected(file_error::invalid_data(*problem));
  if (auto problem = complete_gui(*pattern)) return tl::unexpected(file_error::invalid_data(*problem));
  drop_foreign_colours(*pattern);
  if (auto problem = check_samples(*pattern)) return tl::unexpected(file_error::invalid_data(*problem));
  return std::move(*pattern);
}

Answer load_file(Call& call) {
  auto& unsaved = call.state<Unsaved>("unsaved");
  auto& known = call.state<KnownFiles>("known");
  App& app = call.app();

  auto path = app.host().pick_open_file(open_dialog());
  if (!path) return fail(file_error::no_file());
  auto* layer = app.try_state<FileLayer>();
  FileSystem& files = layer ? layer->get() : system_files();
  // The page shows that it works if reading and showing the file take a while; the file's
  // size, before it is read, lets it show that at once for a file that surely will.
  app.emit("opening_file", Json{{"bytes", file_size(*path, files)}});
  FileName file = file_name_of(*path);

  auto text = read_whole_file(*path, files);
  if (!text) return fail(read_failure_error(text.error()));
  auto pattern = checked_pattern(*text);
  if (!pattern) return fail(pattern.error());

  set_title(app, call.window(), file.file_name);
  unsaved.value.store(false);
  known.add(file, *path);
  // The answer's text is written straight from the records: a large pattern's value tree
  // would cost more to build and write out than the file did to read.
  std::string answer = "{\"file\":";
  answer.reserve(text->size() + text->size() / 4);
  write_file_name_value(file, answer);
  answer += ",\"pattern\":";
  write_pattern_value(*pattern, answer);
  answer += '}';
  return call.answer_text(std::move(answer));
}

}  // namespace qs
