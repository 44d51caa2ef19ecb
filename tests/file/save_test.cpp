// save_file through the router: tidying, the direct and the dialog ways, the
// extension rule, and saves that fail or may not go where they are asked.
#include "document/document.hpp"
#include "file/file_io.hpp"
#include "pattern/text_reader.hpp"

#include "../application/harness.hpp"
#include "../application/temp_dir.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace qs {
namespace {

using testing::Harness;
using testing::TempDir;

const std::filesystem::path fixtures = QS_FILE_FIXTURES;

// A sample with every required field, neutral values and empty keyframe lists. Only the time and
// the signal index vary, so the index tells samples apart after sorting.
Json sample_at(double t, unsigned index = 0) {
  return Json{{"timestamp", t}, {"signalIndex", index}, {"speed", 1}, {"repeatCount", 1}, {"preDelay", 0},
              {"postDelay", 0}, {"maxDuration", 0}, {"repeatSpat", false}, {"spatKeyframes", Json::array()},
              {"volumeKeyframes", Json::array()}, {"startCrop", 0}, {"stopCrop", 0}};
}

// Every track gets the same color; its name is the mark the tests use to find it after a save.
Json track(const std::string& name, Json samples) {
  return Json{{"color", "bg-[#08b4e1]"}, {"name", name}, {"volume", 100}, {"samples", std::move(samples)}};
}

// The color is derived from the id (c0, c1, ...), so every entry differs.
Json entry(int id) { return Json{{"muted", false}, {"solo", false}, {"lock", false}, {"id", id}, {"color", "c" + std::to_string(id)}}; }

// A small valid pattern: one track holding one sample at time 0, with no gui.
Json one_sample_pattern() {
  return Json{{"name", "untitled.opn"}, {"description", ""}, {"author", ""}, {"duration", 1},
              {"tracks", Json::array({track("Haptic 1", Json::array({sample_at(0)}))})}, {"gui", nullptr}};
}

// forceAsk defaults to null; the tests that pass null succeed, so null is accepted where a boolean
// is not sent.
Json save_args(Json pattern, Json file, Json force = nullptr) {
  return Json{{"pattern", std::move(pattern)}, {"file", std::move(file)}, {"forceAsk", std::move(force)}};
}

// A file never saved, with an empty name and a null parent, so the save goes through the save
// dialog.
Json no_file_yet() { return Json{{"fileName", ""}, {"parent", nullptr}}; }

// Both helpers read the states from the app itself rather than from the window title.
bool unsaved(Harness& h) { return h.app().try_state<Unsaved>()->value.load(); }
std::string title_state(Harness& h) { return h.app().try_state<Title>()->get(); }

TEST(SaveFile, DropsEmptyTracksAndSortsByTime) {
  TempDir dir;
  // s1 and s3 share time 0.5 and s2 sits at 0.2. Sorted by time the indices run 2, 1, 3, with s1
  // kept ahead of s3.
  Json s1 = sample_at(0.5, 1), s2 = sample_at(0.2, 2), s3 = sample_at(0.5, 3);
  s1["spatKeyframes"] = Json::parse(R"([[0.3,[3,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]],
                                        [0.1,[1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]],
                                        [0.2,[2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]]])");
  // Two volume keyframes share time 0.1 with volumes 1 then 2. A stable sort keeps that order
  // ahead of 0.3, giving 1, 2, 3.
  s1["volumeKeyframes"] = Json::parse(R"([[0.3,3],[0.1,1],[0.1,2]])");
  Json pattern = one_sample_pattern();
  pattern["tracks"] = Json::array({track("A", Json::array({s1, s2, s3})), track("empty", Json::array()),
                                   track("C", Json::array({sample_at(1)}))});
  // Four entries for three tracks. Entry 1 pairs with the empty track and entry 3 with no track,
  // so only ids 0 and 2 are saved.
  pattern["gui"] = Json{{"tracks", Json::array({entry(0), entry(1), entry(2), entry(3)})}};
  Harness h({"quelvari-studio"}, {"save:" + (dir / "tidy.opn").string()});
  auto r = h.invoke("plugin:file|save_file", save_args(pattern, no_file_yet()));
  ASSERT_TRUE(r.ok) << r.value;

  auto saved = read_pattern(TempDir::read(dir / "tidy.opn"));
  ASSERT_TRUE(saved);
  // The empty track is dropped, so track C moves from position 2 to 1.
  ASSERT_EQ(saved->tracks.size(), 2u);
  EXPECT_EQ(saved->tracks[1].name, "C");
  ASSERT_EQ(saved->gui->tracks.size(), 2u);
  EXPECT_EQ(saved->gui->tracks[0].id, 0);
  EXPECT_EQ(saved->gui->tracks[1].id, 2);
  const auto& a = saved->tracks[0].samples;
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0].signal_index, 2);
  EXPECT_EQ(a[1].signal_index, 1);  // equal times keep their order
  EXPECT_EQ(a[2].signal_index, 3);
  // The spat keyframes' first weights (sorted by times 0.1, 0.2, 0.3) give 1, 2, 3, and the
  // volumes add 1, 2, 3.
  std::vector<int> order;
  for (const auto& k : a[1].spat_keyframes) order.push_back(k.weights[0]);
  for (const auto& k : a[1].volume_keyframes) order.push_back(k.volume);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 1, 2, 3}));
}

TEST(SaveFile, WritesAPatternWithoutSamplesAsEmptyLists) {
  TempDir dir;
  Json pattern = one_sample_pattern();
  pattern["tracks"] = Json::array({track("placeholder", Json::array())});
  pattern["gui"] = Json{{"tracks", Json::array({entry(0)})}};
  Harness h({"quelvari-studio"}, {"save:" + (dir / "empty.opn").string()});
  ASSERT_TRUE(h.invoke("plugin:file|save_file", save_args(pattern, no_file_yet())).ok);
  // The one track has no samples, so it and its gui entry are dropped. The exact text also pins
  // the key order, the page's name key left out, and duration 1 written as 1.0.
  EXPECT_EQ(TempDir::read(dir / "empty.opn"),
            R"({"tracks":[],"description":"","author":"","duration":1.0,"gui":{"tracks":[]}})");
}

// A typed name that already ends in .opn is kept. Any other ending, a missing one or .OPN becomes
// .opn, and ".opn" alone gets .opn added, giving ".opn.opn".
TEST(SaveFile, DialogWayAppliesTheExtensionRuleAndKeepsTheName) {
  const std::pair<const char*, const char*> cases[] = {
      {"song", "song.opn"}, {"song.txt", "song.opn"}, {"song.opn", "song.opn"},
      {"song.OPN", "song.opn"}, {".opn", ".opn.opn"}, {"a.b.opn", "a.b.opn"},
  };
  for (const auto& [typed, written] : cases) {
    TempDir dir;
    Harness h({"quelvari-studio"}, {"save:" + (dir / typed).string()});
    h.page_event("unsaved", true);
    auto r = h.invoke("plugin:file|save_file", save_args(one_sample_pattern(), no_file_yet()));
    ASSERT_TRUE(r.ok) << typed << ": " << r.value;
    EXPECT_EQ(r.value, Json({{"fileName", written}, {"parent", dir.path().string()}})) << typed;
    EXPECT_TRUE(std::filesystem::exists(dir / written)) << typed;
    EXPECT_EQ(title_state(h), written);
    EXPECT_TRUE(unsaved(h));                           // cleared by the interface's next event
    EXPECT_EQ(h.title(), "Studio - Untitled.opn*");  // likewise the window title
    // The page's event clears the flag and redraws the window title with the new name.
    h.page_event("unsaved", false);
    EXPECT_EQ(h.title(), std::string("Studio - ") + written);
  }
}

// Both dialogs are cancelled. The first is prefilled empty for a file never saved; the second,
// with forceAsk true, asks even for a known file and is prefilled with its name. Neither writes
// anything or sets the title.
TEST(SaveFile, DialogIsPrefilledWithTheCurrentName) {
  TempDir dir;
  Harness h({"quelvari-studio"}, {"cancel", "cancel"});
  EXPECT_EQ(h.invoke("plugin:file|save_file", save_args(one_sample_pattern(), no_file_yet())).value, "NoFile");
  Json file{{"fileName", "known.opn"}, {"parent", dir.path().string()}};
  EXPECT_EQ(h.invoke("plugin:file|save_file", save_args(one_sample_pattern(), file, true)).value, "NoFile");
  auto asked = h.records("dialog");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].value, Json({{"title", "Save File"}, {"text", ""}}));
  EXPECT_EQ(asked[1].value, Json({{"title", "Save File"}, {"text", "known.opn"}}));
  EXPECT_EQ(title_state(h), "");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// The file is overwritten with "old" after the load, so the direct save must write the whole text
// for the bytes to match the fixture.
TEST(SaveFile, LoadedThenSavedDirectlyIsByteIdentical) {
  TempDir dir;
  std::string original = TempDir::read(fixtures / "valid-canonical.opn");
  auto path = dir.write("song.opn", original);
  Harness h({"quelvari-studio"}, {"open:" + path.string()});
  auto loaded = h.invoke("plugin:file|load_file");
  ASSERT_TRUE(loaded.ok) << loaded.value;
  dir.write("song.opn", "old");  // the direct save replaces what is there

  // As the interface sends it back: the value form through text, its own keys added.
  Json pattern = Json::parse(loaded.value["pattern"].dump());
  // The name key is one the page adds; the saved text does not carry it, as the empty-track test's
  // exact output shows.
  pattern["name"] = "song.opn";
  h.page_event("unsaved", true);
  auto saved = h.invoke("plugin:file|save_file", save_args(pattern, loaded.value["file"], false));
  ASSERT_TRUE(saved.ok) << saved.value;
  // A direct save answers the same file value it was given and opens no dialog.
  EXPECT_EQ(saved.value, loaded.value["file"]);
  EXPECT_EQ(TempDir::read(path), original);
  EXPECT_FALSE(unsaved(h));
  EXPECT_EQ(title_state(h), "song.opn");
  EXPECT_TRUE(h.records("dialog").size() == 1);  // the open dialog only
}

// A file value this program never answered is not saved to directly. The save dialog is shown,
// prefilled with its name; cancelling answers NoFile and writes nothing.
TEST(SaveFile, DirectSaveOnlyToAFileThisProgramAnswered) {
  TempDir dir;
  Harness h({"quelvari-studio"}, {"cancel", "save:" + (dir / "chosen.opn").string()});
  Json elsewhere{{"fileName", "a.txt"}, {"parent", dir.path().string()}};
  EXPECT_EQ(h.invoke("plugin:file|save_file", save_args(one_sample_pattern(), elsewhere)).value, "NoFile");
  EXPECT_FALSE(std::filesystem::exists(dir / "a.txt"));
  // On the second try the dialog's answer is used, not the name that was sent.
  auto r = h.invoke("plugin:file|save_file", save_args(one_sample_pattern(), elsewhere));
  EXPECT_EQ(r.value, Json({{"fileName", "chosen.opn"}, {"parent", dir.path().string()}}));
  auto asked = h.records("dialog");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].value["text"], "a.txt");

  // Now known: saved straight to it, under exactly its name.
  r = h.invoke("plugin:file|save_file", save_args(one_sample_pattern(), r.value));
  // The file answered by the last save is now known, so this save writes without a dialog and the
  // count stays at two.
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(h.records("dialog").size(), 2u);
}

// Typing song.txt makes the extension rule aim at song.opn, which already exists, so a message
// asks first. Cancel keeps the old content and answers NoFile, while ok replaces it; the dialogs
// run save, message, save, message.
TEST(SaveFile, AsksBeforeTheExtensionRuleReplacesAnotherFile) {
  TempDir dir;
  auto existing = dir.write("song.opn", "keep me");
  Harness h({"quelvari-studio"}, {"save:" + (dir / "song.txt").string(), "cancel",
                                  "save:" + (dir / "song.txt").string(), "ok"});
  EXPECT_EQ(h.invoke("plugin:file|save_file", save_args(one_sample_pattern(), no_file_yet())).value, "NoFile");
  EXPECT_EQ(TempDir::read(existing), "keep me");
  EXPECT_TRUE(h.invoke("plugin:file|save_file", save_args(one_sample_pattern(), no_file_yet())).ok);
  EXPECT_NE(TempDir::read(existing), "keep me");
  auto asked = h.records("dialog");
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked[1].name, "message");
  EXPECT_EQ(asked[1].value["text"], "\"song.opn\" already exists. Do you want to replace it?");
}

TEST(SaveFile, FailuresLeaveTheOldFileAndTheNameAsTheyWere) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder.opn");
  Harness h({"quelvari-studio"}, {"save:" + (dir / "missing" / "a.opn").string(), "save:" + (dir / "folder.opn").string()});
  // A missing parent folder answers AccessDenied, and so does a folder standing where the file
  // would go, which is left a folder.
  EXPECT_EQ(h.invoke("plugin:file|save_file", save_args(one_sample_pattern(), no_file_yet())).value, "AccessDenied");
  EXPECT_EQ(h.invoke("plugin:file|save_file", save_args(one_sample_pattern(), no_file_yet())).value, "AccessDenied");
  EXPECT_EQ(title_state(h), "");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.opn"));

  // A number that would be written as null is refused before anything is asked.
  Json beyond = one_sample_pattern();
  // 1e39 is beyond the range of a 32-bit float.
  beyond["tracks"][0]["samples"][0]["speed"] = 1e39;
  auto r = h.invoke("plugin:file|save_file", save_args(beyond, no_file_yet()));
  EXPECT_EQ(r.value, Json({{"InvalidData", "Cannot save a number beyond the range of 32-bit floats"}}));
  // Still two dialogs, so the refusal came before any dialog was asked.
  EXPECT_EQ(h.records("dialog").size(), 2u);
}

// Each argument's shape is checked before any dialog; each refusal names the argument and the
// command.
TEST(SaveFile, RefusesMalformedArguments) {
  Harness h;
  struct Case {
    Json args;
    std::string refusal;
  } cases[] = {
      {{{"pattern", one_sample_pattern()}}, "invalid args `file` for command `save_file`: command save_file missing required key file"},
      {{{"pattern", one_sample_pattern()}, {"file", nullptr}},
       "invalid args `file` for command `save_file`: invalid type: null, expected struct FileName"},
      {{{"pattern", Json::object()}, {"file", no_file_yet()}},
       "invalid args `pattern` for command `save_file`: missing field `tracks`"},
      {{{"pattern", one_sample_pattern()}, {"file", no_file_yet()}, {"forceAsk", "yes"}},
       "invalid args `forceAsk` for command `save_file`: invalid type: string \"yes\", expected a boolean"},
  };
  for (const auto& c : cases) {
    auto r = h.invoke("plugin:file|save_file", c.args);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.value, c.refusal);
  }
  EXPECT_TRUE(h.records("dialog").empty());
}

TEST(ReplaceFile, AFailedWriteLeavesTheOldContent) {
  TempDir dir;
  auto path = dir.write("a.opn", "old content");
  // SIGXFSZ is ignored so that writing past RLIMIT_FSIZE fails the write with EFBIG ("File too
  // large") instead of ending the process. The 16-byte limit is lifted again before any assertion
  // can return early.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 16;
  setrlimit(RLIMIT_FSIZE, &small);
  auto r = replace_file(path, std::string(1000, 'x'));
  setrlimit(RLIMIT_FSIZE, &saved);
  ASSERT_FALSE(r);
  // A write the system refused is reported as the Input kind.
  EXPECT_EQ(r.error().kind, FileFailure::Kind::Input);
  EXPECT_EQ(r.error().text, "File too large");
  EXPECT_EQ(TempDir::read(path), "old content");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no temporary left
}

// Saving through a symlink writes its target and leaves the link a link. The target keeps mode
// 0640, although the replace makes a new file.
TEST(ReplaceFile, KeepsPermissionsAndFollowsLinks) {
  TempDir dir;
  auto path = dir.write("a.opn", "old");
  std::filesystem::permissions(path, std::filesystem::perms(0640));
  std::filesystem::create_symlink(path, dir / "link.opn");
  ASSERT_TRUE(replace_file(dir / "link.opn", "new"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.opn"));
  EXPECT_EQ(TempDir::read(path), "new");
  EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0640));
}

}  // namespace
}  // namespace qs
