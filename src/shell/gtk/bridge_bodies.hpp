// Long texts of the main view's invokes, carried beside the bridge's messages,
// and long answers, fetched by the bridge script once each.
//
// The bridge script posts each long text of an invoke to the asset scheme as
// the body of its own request (the script-message path copies a large text
// slowly), under an id it draws for that invoke, and then posts the invoke's
// message, which names the ids. A body is kept until the message that names
// it takes it, and then it is gone: it serves one invoke, of the command and
// under the argument it was posted for, once. An id is taken at most once in
// a run: a body posted again under an id already seen is refused.
//
// An answer too long for the script-message reply goes the other way alike:
// the reply names an id, and the bridge script fetches the answer under it,
// with the key, once.
//
// A body's message follows it at once and an answer's fetch its reply, unless
// the page went meanwhile or one of an invoke's bodies was refused: what waits
// longer than max_age is dropped, oldest first, with a line on the standard
// error stream, at the next call, so that leftovers never hold the room of the
// bodies and answers to come. A dropped body's id is spent.
//
// Window thread only (the scheme's requests and the script messages both
// arrive there).
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace qs::gtk {

// The path under the application's origin where the bridge script posts
// bodies: PREFIX + id.
inline constexpr std::string_view bridge_body_prefix = "/bridge/body/";
// Where it fetches a long answer: PREFIX + id.
inline constexpr std::string_view bridge_answer_prefix = "/bridge/answer/";
// Answers longer than this are fetched rather than sent as the reply. The reply is the
// quicker road at every size measured (bench-bridge-roads in the program, bench-answer-roads
// in a bare view): from 0.5 MB on, the fetch costs about twice what the reply does, read as
// text, as JSON or as bytes decoded (a 2,000-sample open's 1.3 MB answer: 27-42 ms to the
// page's value as the reply, 58-83 ms fetched; its bytes alone take longer than the whole
// reply), and 5 MB and 8 MB went as a reply alike.
inline constexpr std::size_t bridge_long_answer = 8 * 1024 * 1024;
// The request headers of a body: the view's key, the invoke's command and
// the argument the text belongs to.
inline constexpr const char* bridge_body_key_header = "X-Qs-Key";
inline constexpr const char* bridge_body_command_header = "X-Qs-Command";
inline constexpr const char* bridge_body_argument_header = "X-Qs-Argument";

// What a body's request is, as the scheme sees it before it reads any of the body.
struct BodyRequest {
  bool main_view = false;     // the request comes from the view that has the bridge
  std::string_view view_uri;  // the address of that view's main frame
  std::string_view view_key;  // the key its bridge script was given
  std::string_view method;
  std::string_view path;
  const char* origin = nullptr;  // the request's Origin header, if any
  const char* key = nullptr;     // the key header, if any
  const char* command = nullptr;
  const char* argument = nullptr;
  long long length = -1;  // its declared length; -1 when not declared (the read is bounded then)
};

class BridgeBodies {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;
  using Log = std::function<void(const std::string& line)>;
  // Bounds of what may wait for its message.
  static constexpr std::size_t max_waiting = 16;
  static constexpr std::size_t max_bytes = 64u << 20;
  // How many taken or refused ids are remembered to refuse them again.
  static constexpr std::size_t remembered = 1024;
  // What long answers may wait for their fetch, in bytes. Every answer is
  // fetched as soon as its reply reaches the page, but a flood of invokes
  // gets its replies faster than the fetches end: they wait as the replies
  // themselves would have waited in the script-message path. Only a page
  // that stops fetching reaches the bound, and its oldest answers go then.
  static constexpr std::size_t default_answer_bytes = std::size_t{1} << 30;
  // How long a body may wait for its message, and an answer for its fetch.
  static constexpr std::chrono::seconds max_age{60};

  // `now` and `log` stand in for the clock and the standard error stream in tests.
  explicit BridgeBodies(std::size_t answer_bytes = default_answer_bytes, Now now = Clock::now, Log log = {});

  // The id of a body request that may be read and kept, or nothing for one
  // that gets nothing: not the main view's top frame on `origin` with its key,
  // not a POST under the body path with a well-formed new id, no command or
  // argument named, or a body larger than what may wait.
  std::optional<std::string> admit(const BodyRequest& request, std::string_view origin);

  // How many bytes a body may have now.
  std::size_t room() const { return max_bytes - bytes_; }

  // Keeps the body read for an admitted request; false when it no longer fits
  // (its id seen meanwhile, or too much waiting).
  bool keep(const std::string& id, std::string command, std::string argument, std::string text);

  // The body under `id` for `command`'s argument `argument`, taken for good.
  // A body asked for by another command or argument is gone all the same.
  std::optional<std::string> take(const std::string& id, std::string_view command, std::string_view argument);
  // Spends `id` for a message refused before its bodies were taken: the body
  // under it, if any, is dropped.
  void spend_unused(const std::string& id);

  std::size_t waiting() const { return bodies_.size(); }

  // Keeps a long answer for the bridge script to fetch once, under `id`
  // (drawn by the caller); the oldest answers left unfetched go when more
  // than the bound's bytes would wait.
  void park(std::string id, std::string answer);
  // The answer a GET of the bridge script asks for, taken for good; nothing
  // for a request that is not one.
  std::optional<std::string> collect(const BodyRequest& request, std::string_view origin);

 private:
  struct Body {
    std::string command;
    std::string argument;
    std::string text;
    Clock::time_point since;
  };
  struct Answer {
    std::string id;
    std::string text;
    Clock::time_point since;
  };
  bool from_bridge_script(const BodyRequest& request, std::string_view origin) const;
  bool seen(const std::string& id) const { return bodies_.contains(id) || spent_.contains(id); }
  void spend(const std::string& id);
  // Drops what has waited longer than max_age.
  void expire();
  void drop_oldest_answer(const std::string& why);

  std::map<std::string, Body, std::less<>> bodies_;
  std::size_t bytes_ = 0;
  std::set<std::string, std::less<>> spent_;
  std::deque<std::string> spent_order_;
  std::deque<Answer> answers_;       // oldest first
  std::size_t answer_bytes_;         // the bound
  std::size_t answers_waiting_ = 0;  // bytes of answers_
  Now now_;
  Log log_;
};

// True when `id` is what the bridge script draws: 32 lowercase hex digits.
bool well_formed_body_id(std::string_view id);

}  // namespace qs::gtk
