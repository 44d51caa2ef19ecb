// The launch pattern, the window title, the unsaved flag and the question
// before discarding changes.
#include "document/document.hpp"
#include "file/file_io.hpp"

#include "harness.hpp"
#include "temp_dir.hpp"
#include "../file/faulty_files.hpp"
#include "../file/refused_shapes.hpp"

#include <gtest/gtest.h>

#include <future>
#include <sys/stat.h>

namespace qs {
namespace {

using testing::Harness;
using testing::TempDir;

const char* const small_pattern =
    R"({"name":"x","tracks":[{"name":"Haptic 1","volume":100,"samples":[]}],"duration":1.3,"gui":null})";

bool unsaved(Harness& h) { return h.app().try_state<Unsaved>()->value.load(); }
std::string title_state(Harness& h) { return h.app().try_state<Title>()->get(); }

TEST(LaunchPattern, IsTheFirstArgumentEndingInOpn) {
  TempDir dir;
  auto song = dir.write("song.opn", small_pattern);
  dir.write("other.opn", small_pattern);
  Harness h({"quelvari-studio", "--x", song.string(), (dir / "other.opn").string()});
  for (int call = 0; call < 2; ++call) {
    auto r = h.invoke("get_pattern");
    ASSERT_TRUE(r.ok) << r.value;
    EXPECT_EQ(r.value[0]["duration"].dump(), "1.2999999523162842");
    EXPECT_FALSE(r.value[0].contains("name"));
    EXPECT_EQ(r.value[0]["tracks"][0]["name"], "Haptic 1");
    EXPECT_EQ(r.value[1], Json({{"fileName", "song.opn"}, {"parent", dir.path().string()}}));
  }
  EXPECT_EQ(title_state(h), "song.opn");
  EXPECT_EQ(h.title(), "");  // the window keeps its configured title until the first "unsaved" event
  EXPECT_FALSE(unsaved(h));
}

TEST(LaunchPattern, NoneWithoutASuitableReadableFile) {
  TempDir dir;
  auto upper = dir.write("SONG.OPN", small_pattern);
  auto bad = dir.write("bad.opn", "not json");
  {
    Harness h({"quelvari-studio", upper.string()});
    EXPECT_EQ(h.invoke("get_pattern").value, nullptr);
    EXPECT_EQ(title_state(h), "");
  }
  {
    Harness h({"quelvari-studio", (dir / "missing.opn").string()});
    EXPECT_EQ(h.invoke("get_pattern").value, nullptr);
    EXPECT_EQ(title_state(h), "");
    h.page_event("unsaved", true);
    EXPECT_EQ(h.title(), "Studio - Untitled.opn*");
    EXPECT_EQ(title_state(h), "Untitled.opn");
  }
  {
    // Refused as load_file refuses it; the name is the current file's all the same.
    Harness h({"quelvari-studio", bad.string()});
    auto r = h.invoke("get_pattern");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.value, Json({{"InvalidData", "expected ident at line 1 column 2"}}));
    EXPECT_EQ(title_state(h), "bad.opn");
    h.page_event("unsaved", false);
    EXPECT_EQ(h.title(), "Studio - bad.opn");
  }
}

TEST(LaunchPattern, IsCheckedAsLoadFileChecksAndAnswersItsRefusal) {
  TempDir dir;
  const std::filesystem::path fixtures = QS_FILE_FIXTURES;
  std::filesystem::create_directory(dir / "folder.opn");
  ASSERT_EQ(::mkfifo((dir / "x.opn").c_str(), 0600), 0);
  struct Case {
    std::filesystem::path file;
    Json refusal;
  } cases[] = {
      {fixtures / "index-unknown.opn", {{"InvalidData", "Index unknown 204"}}},
      {fixtures / "speed-too-high.opn", {{"InvalidData", "Speed 100 not between 0.01 and 100 for signalIndex 5"}}},
      {dir / "folder.opn", "AccessDenied"},
      {dir / "x.opn", "AccessDenied"},  // a FIFO without a writer neither blocks start-up nor the answer
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  for (const auto& shape : testing::refused_shapes())
    all.push_back({dir.write(shape.name, shape.text), {{"InvalidData", shape.refusal}}});
  for (const auto& c : all) {
    Harness h({"quelvari-studio", c.file.string()});
    for (int call = 0; call < 2; ++call) {
      auto r = h.invoke("get_pattern");
      EXPECT_FALSE(r.ok) << c.file;
      EXPECT_EQ(r.value, c.refusal) << c.file;
    }
    EXPECT_FALSE(unsaved(h));
  }

  // Completed as a load completes it; colours not of the palette's form are dropped.
  const char* coloured = R"({"tracks":[
    {"name":"a","volume":100,"samples":[]},{"name":"b","volume":100,"samples":[]},{"name":"c","volume":100,"samples":[]}],
    "duration":1,"gui":{"tracks":[{"solo":false,"muted":false,"color":"fixed inset-0 z-50 bg-red-500"},
                                  {"solo":false,"muted":false,"color":"bg-[#08B4e1]"},
                                  {"solo":false,"muted":false,"color":"bg-[#08b4e1] hidden"}]}})";
  auto file = dir.write("coloured.opn", coloured);
  Harness h({"quelvari-studio", file.string()});
  auto r = h.invoke("get_pattern");
  ASSERT_TRUE(r.ok) << r.value;
  const Json& entries = r.value[0]["gui"]["tracks"];
  EXPECT_EQ(entries[0]["color"], nullptr);
  EXPECT_EQ(entries[1]["color"], "bg-[#08B4e1]");
  EXPECT_EQ(entries[2]["color"], nullptr);
  EXPECT_EQ(entries[2]["lock"], false);
  EXPECT_EQ(entries[2]["id"], 2);
}

TEST(LaunchPattern, StartUpDoesNotWaitForTheLaunchFile) {
  TempDir dir;
  auto song = dir.write("song.opn", small_pattern);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  testing::HookedFiles files;  // its open of the launch file waits until released
  files.fail_call = [&](const std::string& call, const std::string& path) {
    if (call == "open" && path == song.string()) released.wait();
    return false;
  };
  Harness h({"quelvari-studio", song.string()}, {},
            [&](App& app) { app.manage_new<FileLayer>().files.store(&files); });
  // Start-up is over and the window thread answers while the file is not yet opened.
  h.page_event("unsaved", true);
  EXPECT_EQ(h.title(), "Studio - Untitled.opn*");
  auto answer = std::async(std::launch::async, [&] { return h.invoke("get_pattern"); });
  EXPECT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  release.set_value();
  auto r = answer.get();
  ASSERT_TRUE(r.ok) << r.value;
  EXPECT_EQ(r.value[1]["fileName"], "song.opn");
}

TEST(UnsavedEvent, StoresTheFlagAndMarksTheTitleInOrder) {
  Harness h;
  h.page_event("unsaved", true);
  EXPECT_TRUE(unsaved(h));
  EXPECT_EQ(h.title(), "Studio - Untitled.opn*");
  h.page_event("unsaved", false);
  EXPECT_FALSE(unsaved(h));
  EXPECT_EQ(h.title(), "Studio - Untitled.opn");

  // Not a flag: nothing changes.
  for (Json payload : {Json(nullptr), Json("true"), Json(1), Json::object()}) {
    h.page_event("unsaved", payload);
    EXPECT_FALSE(unsaved(h)) << payload;
  }
  EXPECT_EQ(h.title(), "Studio - Untitled.opn");

  // Each event is stored as it arrives: the last one always wins.
  for (int i = 0; i < 200; ++i) {
    bool flag = i % 2 == 0;
    h.on_window_thread([&] { h.app().page_event("unsaved", flag); });
    ASSERT_EQ(unsaved(h), flag);
  }
}

TEST(UnsavedEvent, ReadsTheFlagWithWhiteSpaceAround) {
  EXPECT_EQ(read_unsaved_flag(" \t false\r\n"), false);
  EXPECT_EQ(read_unsaved_flag("true"), true);
  EXPECT_EQ(read_unsaved_flag("tru"), std::nullopt);
  EXPECT_EQ(read_unsaved_flag("\"true\""), std::nullopt);
  EXPECT_EQ(read_unsaved_flag(""), std::nullopt);
  EXPECT_EQ(read_unsaved_flag("false false"), std::nullopt);
}

TEST(UnsavedEvent, KeepsAFileNameThatHoldsAStar) {
  TempDir dir;
  auto starred = dir.write("a*b.opn", small_pattern);
  Harness h({"quelvari-studio", starred.string()});
  ASSERT_TRUE(h.invoke("get_pattern").ok);  // the launch file has been read
  h.page_event("unsaved", true);
  EXPECT_EQ(h.title(), "Studio - a*b.opn*");
  EXPECT_EQ(title_state(h), "a*b.opn");
  h.page_event("unsaved", false);
  EXPECT_EQ(h.title(), "Studio - a*b.opn");
}

TEST(CurrentFileEvent, TheTitleFollowsTheInterfacesFileWithTheUnsavedMark) {
  TempDir dir;
  auto song = dir.write("song.opn", small_pattern);
  Harness h;
  h.answer_dialog("open:" + song.string());
  ASSERT_TRUE(h.invoke("plugin:file|load_file").ok);
  EXPECT_EQ(h.title(), "Studio - song.opn");
  // The open undone: the document has no file again, and is unsaved as it was before.
  h.page_event("current_file", "");
  h.page_event("unsaved", true);
  EXPECT_EQ(h.title(), "Studio - Untitled.opn*");
  // Redone: the file comes back first, the flag after it, each shown as it arrives.
  h.page_event("current_file", "song.opn");
  EXPECT_EQ(h.title(), "Studio - song.opn*");
  h.page_event("unsaved", false);
  EXPECT_EQ(h.title(), "Studio - song.opn");
  // New File leaves the flag as it was; the name goes.
  h.page_event("current_file", "");
  EXPECT_EQ(h.title(), "Studio - Untitled.opn");
  // The name a later "unsaved" event shows is the last one the interface gave.
  h.page_event("current_file", "a*b.opn");
  h.page_event("unsaved", true);
  EXPECT_EQ(h.title(), "Studio - a*b.opn*");
  EXPECT_EQ(title_state(h), "a*b.opn");

  // Not a name: nothing changes.
  for (Json payload : {Json(nullptr), Json(true), Json(1), Json::object(), Json::array({"x.opn"})}) {
    h.page_event("current_file", payload);
    EXPECT_EQ(h.title(), "Studio - a*b.opn*") << payload;
  }
  EXPECT_EQ(read_current_file_name(R"("x.opn")"), "x.opn");
  EXPECT_EQ(read_current_file_name(R"("x.opn)"), std::nullopt);
  EXPECT_EQ(read_current_file_name(""), std::nullopt);
}

TEST(AskContinue, AsksWithTheWarningAndAnswersTheChoice) {
  Harness h({"quelvari-studio"}, {"ok", "cancel"});
  h.page_event("unsaved", true);
  EXPECT_EQ(h.invoke("ask_continue").value, true);
  EXPECT_EQ(h.invoke("ask_continue").value, false);
  EXPECT_EQ(h.invoke("ask_continue").value, false);  // a box closed without a choice
  auto asked = h.records("dialog");
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].name, "message");
  EXPECT_EQ(asked[0].value["title"], "Continue");
  EXPECT_EQ(asked[0].value["text"], "You have unsaved changes, do you want to continue? Theses changes will be lost");
  EXPECT_TRUE(unsaved(h));
}

}  // namespace
}  // namespace qs
