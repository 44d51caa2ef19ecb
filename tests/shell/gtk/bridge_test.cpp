// The bridge's sender check: only the main view's top frame, whose bridge
// script sends each message with the view's key, on the application's origin.
#include "shell/gtk/bridge.hpp"

#include "shell/gtk/bridge_bodies.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qs::gtk {
namespace {

// The origin the sender's view address must lie under.
constexpr std::string_view origin = "quelvari://app";

// Two keys from successive calls differ, and each is 32 lowercase hex digits.
TEST(BridgeSender, MakesKeysOfThirtyTwoHexDigitsThatDiffer) {
  auto a = make_bridge_key();
  auto b = make_bridge_key();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
}

TEST(BridgeSender, AcceptsOnlyTheTopFrameOfTheMainViewOnTheApplicationsOrigin) {
  const std::string key = make_bridge_key();
  // The shape the bridge script posts: the view's key beside the message rather than inside it.
  const Json from_bridge = {{"key", key},
                            {"message", {{"kind", "invoke"}, {"name", "get_token"}, {"args", Json::object()}}}};
  Json no_key = from_bridge;
  no_key.erase("key");
  Json other_key = from_bridge;
  other_key["key"] = make_bridge_key();
  Json short_key = from_bridge;
  short_key["key"] = key.substr(0, 31);
  Json number_key = from_bridge;
  number_key["key"] = 1;
  // A sender is given as the main-view flag, the view's address and the view's key, in that order.
  struct Case {
    const char* what;
    BridgeSender sender;
    Json message;
    bool accepted;
  };
  // The message's key must be a string equal to the view's whole key, the view must be flagged and
  // hold a non-empty key, and its address must lie under the origin followed by a path, so the
  // bare origin and a look-alike host both fail.
  const Case cases[] = {
      {"the top frame's bridge", {true, "quelvari://app/index.html", key}, from_bridge, true},
      {"a frame of the page: no key", {true, "quelvari://app/index.html", key}, no_key, false},
      {"another view's key", {true, "quelvari://app/index.html", key}, other_key, false},
      {"a prefix of the key", {true, "quelvari://app/index.html", key}, short_key, false},
      {"a key that is no text", {true, "quelvari://app/index.html", key}, number_key, false},
      {"no object", {true, "quelvari://app/index.html", key}, Json("get_token"), false},
      {"a view without the bridge", {false, "quelvari://app/index.html", key}, from_bridge, false},
      {"a view that has no key", {true, "quelvari://app/index.html", ""}, Json{{"kind", "invoke"}, {"key", ""}}, false},
      {"the main frame elsewhere", {true, "about:blank", key}, from_bridge, false},
      {"a look-alike origin", {true, "quelvari://app.evil/index.html", key}, from_bridge, false},
      {"the bare origin", {true, "quelvari://app", key}, from_bridge, false},
  };
  for (const auto& c : cases) EXPECT_EQ(accepts_bridge_message(c.sender, origin, c.message), c.accepted) << c.what;
}

// The "lifted" list names the arguments whose texts came beside the message; each text, in list
// order, becomes the argument of that name, and the list is removed.
TEST(BridgeSender, PutsTheTextsPostedBesideAMessageBackIntoItsArguments) {
  const Json message = {{"kind", "invoke"}, {"name", "plugin:sdk|play"}, {"args", {{"start", 0}}}};
  const Json plain = {{"key", "k"}, {"message", message}};
  auto with = [&](Json lifted) {
    Json e = plain;
    e["lifted"] = std::move(lifted);
    return e;
  };
  // An envelope whose message has no args, so there is nothing to put the texts into.
  Json no_args = with({"pattern"});
  no_args["message"].erase("args");
  struct Case {
    const char* what;
    Json envelope;
    std::vector<std::string> texts;
    bool restored;
  };
  // Restoring needs a non-empty array with one text per name, names that are distinct strings not
  // already among the arguments, and no texts at all when there is no list.
  const Case cases[] = {
      {"nothing beside", plain, {}, true},
      {"one text", with({"pattern"}), {"{\"tracks\":[]}"}, true},
      {"two texts", with({"pattern", "other"}), {"a", "b"}, true},
      {"texts without a list", plain, {"a"}, false},
      {"a list without texts", with({"pattern"}), {}, false},
      {"an empty list", with(Json::array()), {}, false},
      {"fewer texts than names", with({"pattern", "other"}), {"a"}, false},
      {"more texts than names", with({"pattern"}), {"a", "b"}, false},
      {"a name that is no text", with({1}), {"a"}, false},
      {"a name the arguments hold", with({"start"}), {"a"}, false},
      {"a name twice", with({"pattern", "pattern"}), {"a", "b"}, false},
      {"a list that is no list", with("pattern"), {"a"}, false},
      {"no arguments", no_args, {"a"}, false},
  };
  for (const auto& c : cases) {
    Json envelope = c.envelope;
    // A copy, since the cases are const and the function takes the texts by non-const reference.
    auto texts = c.texts;
    ASSERT_EQ(restore_lifted_texts(envelope, texts), c.restored) << c.what;
    if (!c.restored) continue;
    EXPECT_FALSE(envelope.contains("lifted")) << c.what;
    Json expected = message;
    // The expected message pairs the case's names with its texts by position.
    const Json names = c.envelope.value("lifted", Json::array());
    for (std::size_t i = 0; i < names.size(); ++i) expected["args"][names[i].get<std::string>()] = c.texts[i];
    EXPECT_EQ(envelope["message"], expected) << c.what;
  }
}


// Texts already posted beside the message and bodies named in it cannot both fill the arguments,
// so the call is refused and the texts are cleared.
TEST(BridgeSender, RefusesBodiesNamedBesideTextsPostedWithTheMessage) {
  BridgeBodies bodies;
  const std::string a(32, 'a');
  ASSERT_TRUE(bodies.keep(a, "plugin:sdk|play", "pattern", "the pattern"));
  const Json envelope = {{"key", "k"},
                         {"message", {{"kind", "invoke"}, {"name", "plugin:sdk|play"}, {"args", Json::object()}}},
                         {"lifted", {"pattern"}},
                         {"bodies", {a}}};
  std::vector<std::string> texts{"beside"};
  EXPECT_FALSE(take_lifted_bodies(envelope, bodies, texts));
  EXPECT_TRUE(texts.empty());
  // Its id is spent all the same: the body is gone and none comes under it again.
  EXPECT_EQ(bodies.waiting(), 0u);
  EXPECT_FALSE(bodies.take(a, "plugin:sdk|play", "pattern"));
  EXPECT_FALSE(bodies.keep(a, "plugin:sdk|play", "pattern", "again"));
}

// Ids and names pair by position: each id must hold a body kept for this message's command and for
// the argument named at that position.
TEST(BridgeSender, TakesTheBodiesAMessageNamesOnceAndOnlyForItsOwnCommandAndArguments) {
  const std::string a(32, 'a'), b(32, 'b');
  // Passing null leaves out "lifted" or "bodies", so a case can omit either.
  auto envelope = [](const char* name, Json lifted, Json ids) {
    Json e = {{"key", "k"}, {"message", {{"kind", "invoke"}, {"name", name}, {"args", {{"start", 0}}}}}};
    if (!lifted.is_null()) e["lifted"] = std::move(lifted);
    if (!ids.is_null()) e["bodies"] = std::move(ids);
    return e;
  };
  struct Case {
    const char* what;
    Json envelope;
    bool taken;
  };
  const Case cases[] = {
      {"no bodies", envelope("plugin:sdk|play", nullptr, nullptr), true},
      {"its bodies", envelope("plugin:sdk|play", {"pattern", "other"}, {a, b}), true},
      {"a body of another command", envelope("plugin:file|save_file", {"pattern"}, {a}), false},
      {"a body of another argument", envelope("plugin:sdk|play", {"other"}, {a}), false},
      {"bodies swapped between arguments", envelope("plugin:sdk|play", {"other", "pattern"}, {a, b}), false},
      {"an id no body came under", envelope("plugin:sdk|play", {"pattern"}, {std::string(32, 'c')}), false},
      {"an id twice", envelope("plugin:sdk|play", {"pattern", "other"}, {a, a}), false},
      {"ids without names", envelope("plugin:sdk|play", nullptr, {a}), false},
      // Texts posted beside the message, or none, which the restore refuses.
      {"names without ids", envelope("plugin:sdk|play", {"pattern"}, nullptr), true},
      {"fewer ids than names", envelope("plugin:sdk|play", {"pattern", "other"}, {a}), false},
      {"an id that is no text", envelope("plugin:sdk|play", {"pattern"}, {1}), false},
      {"ids that are no list", envelope("plugin:sdk|play", {"pattern"}, a), false},
  };
  // Fresh bodies for each case, a kept under pattern and b under other.
  for (const auto& c : cases) {
    BridgeBodies bodies;
    ASSERT_TRUE(bodies.keep(a, "plugin:sdk|play", "pattern", "the pattern"));
    ASSERT_TRUE(bodies.keep(b, "plugin:sdk|play", "other", "the other"));
    std::vector<std::string> texts;
    ASSERT_EQ(take_lifted_bodies(c.envelope, bodies, texts), c.taken) << c.what;
    // Taken bodies come back in the order of the names.
    if (c.taken && c.envelope.contains("bodies")) {
      EXPECT_EQ(texts, (std::vector<std::string>{"the pattern", "the other"}));
    }
    if (!c.taken) {
      EXPECT_TRUE(texts.empty()) << c.what;
    }
    if (!c.envelope.contains("bodies")) {
      EXPECT_TRUE(texts.empty()) << c.what;
    }
    // The same message again, replayed, finds nothing that it named.
    std::vector<std::string> again;
    // A replay of the same envelope finds its ids spent and is refused.
    if (c.envelope.contains("bodies") && c.envelope["bodies"].is_array()) {
      EXPECT_FALSE(take_lifted_bodies(c.envelope, bodies, again)) << c.what << ", replayed";
    }
    // Taken or refused, every id it named is spent: its body is gone, and none comes under it again.
    Json named = c.envelope.value("bodies", Json::array());
    // A single id given bare is wrapped, so the loop below still checks that it is spent.
    if (!named.is_array()) named = Json::array({named});
    for (const Json& id : named) {
      if (!id.is_string()) continue;
      const std::string& spent = id.get_ref<const std::string&>();
      EXPECT_FALSE(bodies.take(spent, "plugin:sdk|play", "pattern")) << c.what << ": " << spent;
      EXPECT_FALSE(bodies.take(spent, "plugin:sdk|play", "other")) << c.what << ": " << spent;
      EXPECT_FALSE(bodies.keep(spent, "plugin:sdk|play", "pattern", "again")) << c.what << ": " << spent;
    }
  }
}

}  // namespace
}  // namespace qs::gtk
