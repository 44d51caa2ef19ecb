// Reading a whole pattern file, and replacing a file's content without ever
// leaving it half written.
#pragma once

#include "file/file_system.hpp"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace qs {

struct FileFailure {
  enum class Kind {
    Open,        // the file could not be opened, or created for writing
    NotRegular,  // a directory, a device, a FIFO, a socket: never read
    Refused,     // opened, but refused before reading (too large)
    Input,       // reading or writing failed once it was open
  };
  Kind kind;
  std::string text;  // the system's description of the error, or ours
};

// The largest file read as a pattern: 32 MiB. A pattern of a hundred tracks
// of a hundred samples, each with twenty key frames, is about 4 MiB; reading
// and checking 32 MiB takes a few seconds and a few hundred MiB, which
// bounds what a wrong file can cost.
inline constexpr std::size_t max_pattern_bytes = std::size_t{32} << 20;

// Reads a regular file of at most max_pattern_bytes. The file is opened
// without blocking and checked on the opened descriptor, so a FIFO or a
// device is refused, never waited on.
tl::expected<std::string, FileFailure> read_whole_file(const std::filesystem::path& path,
                                                       FileSystem& files = system_files());

// Writes `text` to a new file beside `path`, flushes it to the disk and
// renames it over `path`, so the old content stays whole until the new one
// is complete. A symbolic link is followed, its target replaced, unless the
// kernel's rule for protected links forbids it: a link in a world-writable
// sticky folder is followed only when it belongs to the saver or to the
// folder's owner (Open, "Permission denied"). An existing file keeps its
// permissions; a read-only one is not replaced.
tl::expected<void, FileFailure> replace_file(const std::filesystem::path& path, std::string_view text,
                                             FileSystem& files = system_files());

}  // namespace qs
