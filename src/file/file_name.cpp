/*
 * Splits a path into the FileName record's last component and folder, as repaired UTF-8 text, and
 * joins such a record back into a path.
 */
#include "file/file_name.hpp"

#include "utf8.hpp"

namespace qs {

FileName file_name_of(const std::filesystem::path& path) {
  FileName file{orv::utf8::repaired(path.filename().native()), std::nullopt};
  if (path.has_parent_path()) file.parent = orv::utf8::repaired(path.parent_path().native());
  return file;
}

std::filesystem::path path_of(const FileName& file) {
  std::filesystem::path path;
  if (file.parent) path = *file.parent;
  return path / file.file_name;
}

}  // namespace qs
