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

#include <algorithm>
#include <map>

namespace qs {
namespace {

using testing::Harness;
using testing::HookedFiles;
using testing::NoNewFiles;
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

std::vector<std::string> listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

ino_t inode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_ino;
}

// The old content and the new, longer and shorter.
const std::pair<std::string, std::string> texts[] = {
    {"{\"old\":1}", "{\"new\":\"a longer content than the old one\"}"},
    {"{\"old\":\"a longer content than the new one\"}", "{\"new\":2}"},
};

TEST(ReplaceFile, WritesInPlaceWhereNoFileCanBeMadeBesideIt) {
  for (const auto& [old_text, new_text] : texts) {
    TempDir dir;
    auto path = dir.write("song.opn", old_text);
    ::chmod(path.c_str(), 0640);
    ino_t inode = inode_of(path);
    NoNewFiles files;
    ASSERT_TRUE(replace_file(path, new_text, files)) << new_text;
    EXPECT_EQ(TempDir::read(path), new_text);
    EXPECT_EQ(inode_of(path), inode);  // the same file, written over
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0640));
    EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"song.opn"});
    // A folder where a file can be made keeps the replace by a new file.
    ASSERT_TRUE(replace_file(path, old_text));
    EXPECT_NE(inode_of(path), inode);
    EXPECT_EQ(TempDir::read(path), old_text);
  }
  // A file that is not there cannot be written in place: nothing is made.
  TempDir dir;
  NoNewFiles files;
  auto missing = replace_file(dir / "new.opn", "{}", files);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, FileFailure::Kind::Open);
  EXPECT_TRUE(listing(dir.path()).empty());
}

// Each call of the write in place failing in turn, the 1st, the 2nd, ...
// until one completes: every failure answers an error and leaves the old
// content as it was, its length included; but those after the file is cut to
// a shorter new content (its flush answered as a failure, the close as none),
// which leave the new content whole.
TEST(ReplaceFile, AWriteInPlaceThatFailsLeavesTheOldContent) {
  for (const auto& [old_text, new_text] : texts) {
    TempDir dir;
    auto path = dir.write("song.opn", old_text);
    int injected = 0;
    for (int n = 1;; ++n) {
      ASSERT_LT(n, 100) << "the write never completed";
      NoNewFiles files(n);
      auto written = replace_file(path, new_text, files);
      if (static_cast<int>(files.calls.size()) < n) {
        ASSERT_TRUE(written) << written.error().text;
        EXPECT_EQ(TempDir::read(path), new_text);
        break;
      }
      ++injected;
      const std::string& failed = files.calls[static_cast<std::size_t>(n - 1)];
      const bool after_cut = std::find(files.calls.begin(), files.calls.begin() + n - 1, "ftruncate") !=
                             files.calls.begin() + n - 1;
      if (failed == "close" || after_cut) {  // the new content is there to stay
        EXPECT_EQ(static_cast<bool>(written), failed == "close") << "call " << n << " (" << failed << ")";
        EXPECT_EQ(TempDir::read(path), new_text);
        TempDir::write_over(path, old_text);
        continue;
      }
      EXPECT_FALSE(written) << "call " << n << " (" << failed << ")";
      EXPECT_EQ(TempDir::read(path), old_text) << "call " << n << " (" << failed << ")";
      EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"song.opn"});
    }
    // lstat, stat, access, open, fstat, read, (fallocate), lseek, write, fsync, (ftruncate, fsync), close
    EXPECT_GE(injected, 10) << new_text;
  }
}

// A disk with no free block left: a write into blocks the file does not hold
// stops there (ENOSPC), a reservation gets nothing, and a cut gives its blocks
// back to whoever takes them first. Its first flush fails (EIO).
class FullDisk : public NoNewFiles {
 public:
  int open(const char* path, int flags, mode_t mode) override {
    int fd = NoNewFiles::open(path, flags, mode);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0) held_[fd] = st.st_size;
    return fd;
  }
  ssize_t write(int fd, const void* buffer, size_t size) override {
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    const off_t room = held_[fd] - at;
    if (room <= 0) {
      errno = ENOSPC;
      return -1;
    }
    return NoNewFiles::write(fd, buffer, std::min(size, static_cast<size_t>(room)));
  }
  int fallocate(int, int, off_t, off_t) override {
    errno = ENOSPC;
    return -1;
  }
  int ftruncate(int fd, off_t length) override {
    int r = NoNewFiles::ftruncate(fd, length);
    if (r == 0) held_[fd] = std::min(held_[fd], length);
    return r;
  }
  int fsync(int fd) override {
    if (flushes_++ == 0) {
      errno = EIO;
      return -1;
    }
    return NoNewFiles::fsync(fd);
  }

 private:
  std::map<int, off_t> held_;
  int flushes_ = 0;
};

// Putting the old content back never needs space the file does not hold: a
// flush that fails on a full disk leaves the old content whole.
TEST(ReplaceFile, AWriteInPlaceThatFailsOnAFullDiskLeavesTheOldContent) {
  for (const auto& [old_text, new_text] : texts) {
    TempDir dir;
    auto path = dir.write("song.opn", old_text);
    FullDisk files;
    auto written = replace_file(path, new_text, files);
    EXPECT_FALSE(written) << new_text;
    EXPECT_EQ(TempDir::read(path), old_text) << new_text;
  }
}

}  // namespace
}  // namespace qs
