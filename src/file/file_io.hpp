// Reading a whole file, and replacing a file's content without ever leaving
// it half written.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace qs {

struct FileFailure {
  enum class Kind {
    Open,   // the file could not be opened, or created for writing
    Input,  // reading or writing failed once it was open
  };
  Kind kind;
  std::string text;  // the system's description of the error
};

tl::expected<std::string, FileFailure> read_whole_file(const std::filesystem::path& path);

// Writes `text` to a new file beside `path`, flushes it to the disk and
// renames it over `path`, so the old content stays whole until the new one
// is complete. A symbolic link is followed: its target is replaced. An
// existing file keeps its permissions; a read-only one is not replaced.
tl::expected<void, FileFailure> replace_file(const std::filesystem::path& path, std::string_view text);

}  // namespace qs
