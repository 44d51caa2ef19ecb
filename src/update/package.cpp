/*
 * Extracts the single program file from a gzip tar package held in memory and streams its bytes
 * through libarchive to the caller's sink. read_program walks every header, skips plain
 * directories and refuses anything beyond one regular file. copy_data moves that file's contents
 * in 64 KiB pieces under a size limit.
 */
#include "update/package.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <array>
#include <memory>
#include <string>

namespace qs::update {

namespace {

struct ArchiveDeleter {
  void operator()(archive* a) const { archive_read_free(a); }
};

Result<void> copy_data(archive* a, std::size_t max_bytes, const Sink& sink) {
  std::array<char, 64 * 1024> buffer;
  std::size_t total = 0;
  for (;;) {
    la_ssize_t n = archive_read_data(a, buffer.data(), buffer.size());
    if (n == 0) return {};
    if (n < 0) return unexpected(std::string("damaged package"));
    total += static_cast<std::size_t>(n);
    // Checked before the sink sees the piece. With a 100 KiB limit, a second 64 KiB piece (128 KiB
    // in all) fails, and the sink only ever got the first.
    if (total > max_bytes) return unexpected(std::string("program too large"));
    if (auto r = sink({buffer.data(), static_cast<std::size_t>(n)}); !r) return r;
  }
}

}  // namespace

Result<void> read_program(std::span<const std::uint8_t> package, std::size_t max_bytes, const Sink& sink) {
  std::unique_ptr<archive, ArchiveDeleter> a(archive_read_new());
  if (!a) return unexpected(std::string("no archive reader"));
  archive_read_support_filter_gzip(a.get());
  archive_read_support_format_tar(a.get());
  if (archive_read_open_memory(a.get(), package.data(), package.size()) != ARCHIVE_OK)
    return unexpected(std::string("not a package"));
  bool have_program = false;
  // Reading on to the end after the program means a damaged or extra entry behind it refuses the
  // package.
  for (;;) {
    archive_entry* entry = nullptr;
    int rc = archive_read_next_header(a.get(), &entry);
    if (rc == ARCHIVE_EOF) break;
    if (rc != ARCHIVE_OK) return unexpected(std::string("damaged package"));
    auto type = archive_entry_filetype(entry);
    if (type == AE_IFDIR && archive_entry_hardlink(entry) == nullptr) continue;
    if (type != AE_IFREG || archive_entry_hardlink(entry) != nullptr || have_program)
      return unexpected(std::string("package holds more than the program"));
    have_program = true;
    if (auto r = copy_data(a.get(), max_bytes, sink); !r) return r;
  }
  if (!have_program) return unexpected(std::string("package holds no program"));
  return {};
}

}  // namespace qs::update
