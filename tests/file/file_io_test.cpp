// What the system can hand over as a file: only regular files of a bounded
// size are read; saving does not follow another user's link in a shared
// sticky folder.
#include "file/file_io.hpp"

#include "../application/harness.hpp"
#include "../application/temp_dir.hpp"
#include "faulty_files.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace qs {
namespace {

using testing::Harness;
using testing::HookedFiles;
using testing::TempDir;

namespace fs = std::filesystem;

// A listening Unix socket bound at `path`, closed with the guard.
struct BoundSocket {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  explicit BoundSocket(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  ~BoundSocket() { ::close(fd); }
};

TEST(ReadWholeFile, OnlyRegularFilesAreReadAndNothingElseIsWaitedOn) {
  TempDir dir;
  fs::create_directory(dir / "folder.opn");
  ASSERT_EQ(::mkfifo((dir / "x.opn").c_str(), 0600), 0);  // no writer: opening it blocking would wait for ever
  fs::create_symlink("/dev/zero", dir / "zero.opn");
  fs::create_symlink("/dev/null", dir / "null.opn");
  BoundSocket socket(dir / "s.opn");
  std::vector<std::string> answers;
  const char* names[] = {"folder.opn", "x.opn", "zero.opn", "null.opn", "s.opn"};
  for (const char* name : names) answers.push_back("open:" + (dir / name).string());
  Harness h({"quelvari-studio"}, answers);
  h.page_event("unsaved", true);
  for (const char* name : names) {
    auto r = h.invoke("plugin:file|load_file");
    EXPECT_FALSE(r.ok) << name;
    EXPECT_EQ(r.value, "AccessDenied") << name;
  }
  EXPECT_EQ(h.title(), "Studio - Untitled.opn*");
  auto direct = read_whole_file(dir / "x.opn");
  ASSERT_FALSE(direct);
  EXPECT_EQ(direct.error().kind, FileFailure::Kind::NotRegular);
}

TEST(ReadWholeFile, AFileBeyondTheLimitIsRefusedBeforeAnyRead) {
  TempDir dir;
  auto big = dir / "big.opn";
  auto exact = dir / "exact.opn";
  for (auto [path, size] : {std::pair{big, max_pattern_bytes + 1}, std::pair{exact, max_pattern_bytes}}) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);  // sparse: costs no disk
    ::close(fd);
  }
  HookedFiles files;
  int reads = 0;
  files.fail_call = [&](const std::string& call, const std::string&) {
    reads += call == "read";
    return false;
  };
  auto r = read_whole_file(big, files);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, FileFailure::Kind::Refused);
  EXPECT_EQ(reads, 0);
  EXPECT_TRUE(read_whole_file(exact, files));  // the limit itself is read

  Harness h({"quelvari-studio"}, {"open:" + big.string()});
  EXPECT_EQ(h.invoke("plugin:file|load_file").value,
            Json({{"InvalidData", "The file is larger than 32 MiB, more than any pattern holds"}}));
}

// A shared sticky folder holding a link to `target`, owned by another user
// (root can give it away), or by the saver when `foreign` is false.
fs::path plant_link(const TempDir& dir, const fs::path& target, bool foreign, mode_t folder_mode, const std::string& name = "song.opn") {
  fs::path shared = dir / ("shared-" + std::to_string(folder_mode) + (foreign ? "-foreign" : "-own"));
  fs::create_directories(shared);
  ::chmod(shared.c_str(), folder_mode);
  fs::path link = shared / name;
  fs::create_symlink(target, link);
  if (foreign) {
    EXPECT_EQ(::lchown(link.c_str(), ::geteuid() + 4242, ::getegid() + 4242), 0);
  }
  return link;
}

TEST(ReplaceFile, DoesNotFollowAnotherUsersLinkInASharedStickyFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
  TempDir dir;
  auto config = dir.write("config.txt", "mine");
  struct Case {
    bool foreign;
    mode_t folder;
    bool followed;
  } cases[] = {
      {true, 01777, false},  // another user's link in a sticky world-writable folder
      {false, 01777, true},  // the saver's own link there
      {true, 00777, true},   // not sticky
      {true, 01775, true},   // not world-writable
  };
  for (const auto& c : cases) {
    auto link = plant_link(dir, config, c.foreign, c.folder);
    auto r = replace_file(link, "pattern text");
    EXPECT_EQ(bool(r), c.followed) << c.foreign << " " << std::oct << c.folder;
    EXPECT_EQ(TempDir::read(config), c.followed ? "pattern text" : "mine");
    EXPECT_TRUE(fs::is_symlink(link));
    if (!r) {
      EXPECT_EQ(r.error().kind, FileFailure::Kind::Open);
    }
    TempDir::write_over(config, "mine");
  }

  // Through the command: the link was answered by a load, the save is refused.
  dir.write("pattern.opn", TempDir::read(fs::path(QS_FILE_FIXTURES) / "valid-canonical.opn"));
  auto link = plant_link(dir, dir / "pattern.opn", true, 01777, "pattern.opn");
  Harness h({"quelvari-studio"}, {"open:" + link.string()});
  auto loaded = h.invoke("plugin:file|load_file");
  ASSERT_TRUE(loaded.ok) << loaded.value;
  auto saved = h.invoke("plugin:file|save_file",
                        {{"pattern", loaded.value["pattern"]}, {"file", loaded.value["file"]}, {"forceAsk", false}});
  EXPECT_EQ(saved.value, "AccessDenied");
}

TEST(ReplaceFile, TheFolderOwnersLinksAreFollowed) {
  // The folder's owner may keep links in it, as the kernel's rule allows:
  // the link is seen as the folder's owner's, which is not the saver.
  TempDir dir;
  auto config = dir.write("config.txt", "mine");
  fs::path shared = dir / "shared";
  fs::create_directory(shared);
  ::chmod(shared.c_str(), 01777);
  fs::create_symlink(config, shared / "song.opn");
  HookedFiles files;
  uid_t other = ::geteuid() + 4242;
  files.after_lstat = [&](const std::string&, struct stat* st) {
    if (S_ISLNK(st->st_mode)) st->st_uid = other;
  };
  EXPECT_FALSE(replace_file(shared / "song.opn", "text", files));  // another user's, the folder is the saver's
  struct ForeignFolder : HookedFiles {
    uid_t owner;
    int stat(const char* path, struct stat* st) override {
      int r = HookedFiles::stat(path, st);
      if (r == 0 && S_ISDIR(st->st_mode)) st->st_uid = owner;
      return r;
    }
  } owned;
  owned.owner = other;
  owned.after_lstat = files.after_lstat;
  EXPECT_TRUE(replace_file(shared / "song.opn", "text", owned));
  EXPECT_EQ(TempDir::read(config), "text");
}

}  // namespace
}  // namespace qs
