// The launch pattern, the window title, the unsaved flag and the question
// before discarding changes.
#include "document/states.hpp"
#include "document/window_title.hpp"

#include "harness.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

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
    Harness h({"quelvari-studio", bad.string()});
    EXPECT_EQ(h.invoke("get_pattern").value, nullptr);
    EXPECT_EQ(title_state(h), "bad.opn");
    h.page_event("unsaved", false);
    EXPECT_EQ(h.title(), "Studio - bad.opn");
  }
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
  h.page_event("unsaved", true);
  EXPECT_EQ(h.title(), "Studio - a*b.opn*");
  EXPECT_EQ(title_state(h), "a*b.opn");
  h.page_event("unsaved", false);
  EXPECT_EQ(h.title(), "Studio - a*b.opn");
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
