/*
 * Keeps long invoke texts that the bridge script posts to the asset scheme until the invoke's
 * message takes them, and parks long answers until the script fetches them. A body request must
 * pass admit before keep stores it. take removes the body once, spends its id, and returns it only
 * for the same command and argument. park and collect do the same for answers. admit, keep, take,
 * park and collect each run expire first. Spent ids are remembered up to a bound, so an id is
 * refused again.
 */
#include "shell/gtk/bridge_bodies.hpp"

#include "shell/gtk/bridge.hpp"

#include <cstdio>

namespace qs::gtk {

BridgeBodies::BridgeBodies(std::size_t answer_bytes, Now now, Log log)
    : answer_bytes_(answer_bytes), now_(std::move(now)), log_(std::move(log)) {
  // With no log given, each line goes to the standard error stream.
  if (!log_) log_ = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
}

bool well_formed_body_id(std::string_view id) {
  // The id must have exactly 32 lowercase hex digits; an uppercase or shorter id is refused.
  return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

bool BridgeBodies::from_bridge_script(const BodyRequest& r, std::string_view origin) const {
  BridgeSender sender{r.main_view, r.view_uri, r.view_key};
  if (!sent_from_app_page(sender, origin)) return false;
  // The view check says nothing about who made the request, so the key header must match too; a
  // missing header refuses.
  if (!r.key || !same_key(r.key, r.view_key)) return false;
  // A frame of another origin (a sandboxed one, a page elsewhere) says so here.
  return !r.origin || std::string_view(r.origin) == origin;
}

std::optional<std::string> BridgeBodies::admit(const BodyRequest& r, std::string_view origin) {
  if (!from_bridge_script(r, origin)) return std::nullopt;
  expire();
  if (r.method != "POST" || !r.path.starts_with(bridge_body_prefix)) return std::nullopt;
  if (!r.command || !*r.command || !r.argument || !*r.argument) return std::nullopt;
  // An undeclared length (-1) skips this check and keep checks the real size. With 60 MiB waiting,
  // a declared 5 MiB body is refused.
  if (r.length > 0 && static_cast<unsigned long long>(r.length) > max_bytes - bytes_) return std::nullopt;
  if (bodies_.size() >= max_waiting) return std::nullopt;
  std::string id(r.path.substr(bridge_body_prefix.size()));
  if (!well_formed_body_id(id) || seen(id)) return std::nullopt;
  return id;
}

bool BridgeBodies::keep(const std::string& id, std::string command, std::string argument, std::string text) {
  expire();
  // Checked again because other bodies may have come in between admit and this call.
  if (seen(id) || bodies_.size() >= max_waiting || text.size() > max_bytes - bytes_) return false;
  bytes_ += text.size();
  bodies_.emplace(id, Body{std::move(command), std::move(argument), std::move(text), now_()});
  return true;
}

std::optional<std::string> BridgeBodies::take(const std::string& id, std::string_view command,
                                              std::string_view argument) {
  expire();
  auto it = bodies_.find(id);
  if (it == bodies_.end()) {
    // An id named before its body arrives can never be filled afterwards.
    if (well_formed_body_id(id)) spend(id);
    return std::nullopt;
  }
  Body body = std::move(it->second);
  bytes_ -= body.text.size();
  bodies_.erase(it);
  spend(id);
  // The body is already gone and its id spent, so a mismatched request still uses it up.
  if (body.command != command || body.argument != argument) return std::nullopt;
  return std::move(body.text);
}

void BridgeBodies::spend_unused(const std::string& id) {
  if (auto it = bodies_.find(id); it != bodies_.end()) {
    bytes_ -= it->second.text.size();
    bodies_.erase(it);
  }
  if (well_formed_body_id(id)) spend(id);
}

void BridgeBodies::park(std::string id, std::string answer) {
  expire();
  // Oldest answers go until the new one fits. With a bound of 10 and answers of 5 and 3 waiting, a
  // new 4 drops the 5.
  while (!answers_.empty() && answers_waiting_ + answer.size() > answer_bytes_)
    drop_oldest_answer("past the bound of what may wait");
  answers_waiting_ += answer.size();
  answers_.push_back({std::move(id), std::move(answer), now_()});
}

std::optional<std::string> BridgeBodies::collect(const BodyRequest& r, std::string_view origin) {
  if (!from_bridge_script(r, origin) || r.method != "GET" || !r.path.starts_with(bridge_answer_prefix))
    return std::nullopt;
  expire();
  std::string_view id = r.path.substr(bridge_answer_prefix.size());
  for (auto it = answers_.begin(); it != answers_.end(); ++it) {
    if (it->id != id) continue;
    std::string answer = std::move(it->text);
    answers_waiting_ -= answer.size();
    answers_.erase(it);
    return answer;
  }
  return std::nullopt;
}

void BridgeBodies::expire() {
  const Clock::time_point now = now_();
  for (auto it = bodies_.begin(); it != bodies_.end();) {
    // An age exactly equal to max_age is kept.
    if (now - it->second.since <= max_age) {
      ++it;
      continue;
    }
    log_("bridge: a body of " + it->second.command + " for its argument \"" + it->second.argument + "\" (" +
         std::to_string(it->second.text.size()) + " bytes) is dropped, its message not come in " +
         std::to_string(max_age.count()) + " s");
    bytes_ -= it->second.text.size();
    // The id is copied because erase invalidates the iterator's key.
    std::string id = it->first;
    it = bodies_.erase(it);
    spend(id);
  }
  // Answers are kept in arrival order, so the loop stops at the first one that is young enough.
  while (!answers_.empty() && now - answers_.front().since > max_age)
    drop_oldest_answer("not fetched in " + std::to_string(max_age.count()) + " s");
}

void BridgeBodies::drop_oldest_answer(const std::string& why) {
  log_("bridge: a long answer (" + std::to_string(answers_.front().text.size()) + " bytes) is dropped, " + why);
  answers_waiting_ -= answers_.front().text.size();
  answers_.pop_front();
}

void BridgeBodies::spend(const std::string& id) {
  // An id spent twice is queued once.
  if (!spent_.insert(id).second) return;
  spent_order_.push_back(id);
  // Past 1024 ids, the oldest one is forgotten.
  if (spent_order_.size() > remembered) {
    spent_.erase(spent_order_.front());
    spent_order_.pop_front();
  }
}

}  // namespace qs::gtk
