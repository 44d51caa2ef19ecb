#include "sdk/playback.hpp"

#include "orv_sdk.h"
#include "pattern/text_reader.hpp"
#include "pattern/text_writer.hpp"
#include "pattern/value_form.hpp"
#include "sdk/devices.hpp"
#include "sdk/errors.hpp"
#include "sdk/state.hpp"
#include "shell/app.hpp"
#include "shell/fatal.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <vector>

namespace qs {

// The pattern of play and resume: its value form, or its text form in a
// string, which the page sends so that no value tree of a large pattern is
// built. Both read to the same records and refuse with the same texts.
struct PlayedPattern {
  Pattern pattern;
};

template <>
struct ValueReader<PlayedPattern> {
  static Result<PlayedPattern> read(const Json& value) {
    if (value.is_string()) {
      auto read = read_pattern(value.get_ref<const std::string&>(), FloatRounding::ThroughDouble);
      if (!read) return unexpected(std::move(read.error().message));
      return PlayedPattern{std::move(*read)};
    }
    auto read = pattern_from_value(value);
    if (!read) return unexpected(std::move(read.error()));
    return PlayedPattern{std::move(*read)};
  }
};

namespace {

template <class T>
void sort_by_time(std::vector<T>& items, const char* fault) {
  for (const auto& item : items)
    if (std::isnan(item.timestamp)) fatal(fault);
  std::stable_sort(items.begin(), items.end(), [](const T& a, const T& b) { return a.timestamp < b.timestamp; });
}

// play and resume run on the window thread, pause and stop on workers: each
// holds this lock from its first SDK call to its last event, so that a play
// lands wholly before or after a stop and never loses its clock to it.
std::mutex playback_order;

EmitFn emitter(App& app) {
  return [&app](std::string_view event, const Json& payload) { app.emit(event, payload); };
}

// Replaces the clock that runs (if any) with one of `span` from `start`.
void restart_clock(App& app, PlaybackTask& clock, ClockSpan span, float start) {
  clock.restart([&] { return start_playback_clock(app.runtime(), emitter(app), span, start); });
}

// Hands the SDK the prepared pattern's text: its pattern id, or an SDK error code.
std::int32_t load_pattern(std::int32_t instance, const Pattern& prepared) {
  std::string text = pattern_text(prepared);
  if (text.find('\0') != std::string::npos) fatal("Converting JSON string to CString failed");
  return orv_loadPatternFromJSON(instance, text.c_str());
}

orv_effect_properties_t play_properties(float start) {
  orv_effect_properties_t p;
  orv_defaultEffectProperties(&p);
  p.priority = 1;
  p.volume = 100.0f;
  p.speed = 1.0f;
  p.repeatCount = 1;
  p.repeatDelay = 0.0f;
  p.playAtTime = start;
  p.maxDuration = 0.0f;
  p.height = 0.0f;
  p.heading = 0.0f;
  p.tilting = 0.0f;
  return p;
}

}  // namespace

Pattern prepare_for_play(Pattern pattern) {
  if (!pattern.gui) {
    GuiData gui;
    gui.tracks.assign(pattern.tracks.size(), TrackData{false, false, false, std::nullopt, std::nullopt});
    pattern.gui = std::move(gui);
  }
  const auto& entries = pattern.gui->tracks;
  auto entry = [&](std::size_t i) { return i < entries.size() ? entries[i] : TrackData{}; };
  bool any_solo = std::any_of(entries.begin(), entries.end(), [](const TrackData& t) { return t.solo; });
  std::vector<Track> sounding;
  for (std::size_t i = 0; i < pattern.tracks.size(); ++i) {
    auto e = entry(i);
    if ((any_solo ? e.solo : !e.muted) && !pattern.tracks[i].samples.empty())
      sounding.push_back(std::move(pattern.tracks[i]));
  }
  pattern.tracks = std::move(sounding);
  for (auto& track : pattern.tracks) {
    sort_by_time(track.samples, "Could not compare timestamp");
    for (auto& sample : track.samples) {
      sort_by_time(sample.spat_keyframes, "Could not compare timestamp of spat keys");
      sort_by_time(sample.volume_keyframes, "Could not compare timestamp of volumes keys");
    }
  }
  return pattern;
}

ClockSpan clock_span(const Pattern& pattern) {
  float end = 0.0f;
  for (const auto& track : pattern.tracks)
    for (const auto& sample : track.samples) {
      if (sample.repeat_count == 0) return {};
      end = std::max(end, sample.timestamp + sample.max_duration);
    }
  return {end};
}

Answer stage(Call& call) {
  auto pattern = std::move(call.arg<PlayedPattern>("pattern").pattern);
  auto& sdk = call.state<SdkState>("sdk");
  ClockSpan resume_span = clock_span(pattern);
  Pattern prepared = prepare_for_play(std::move(pattern));
  std::int32_t pattern_id = load_pattern(sdk.instance, prepared);
  if (auto e = sdk_error_from_code(pattern_id)) return sdk_failure(*e);
  std::vector<std::int32_t> replaced;
  std::uint64_t token;
  {
    // A play that found a staged pattern has played it before it can go.
    std::lock_guard order(playback_order);
    token = sdk.staged.keep({pattern_id, clock_span(prepared), resume_span}, replaced);
    for (auto id : replaced) orv_unloadPattern(sdk.instance, id);
  }
  return ok(token);
}

Answer play(Call& call) {
  auto token = call.optional_arg<std::uint64_t>("staged");
  std::optional<Pattern> pattern;
  if (!token) pattern = std::move(call.arg<PlayedPattern>("pattern").pattern);
  auto start = call.arg<float>("start");
  auto& sdk = call.state<SdkState>("sdk");
  auto& clock = call.state<PlaybackTask>("playback");
  // The SDK would queue the effect until a vest connects; the editor wants to know now.
  std::lock_guard order(playback_order);
  if (!vest_connected(sdk.instance)) return sdk_failure(SdkError::NotConnected);

  if (token) {
    auto staged = sdk.staged.find(*token);
    if (!staged) return fail(not_staged);
    // The staged pattern stays loaded: it may be played again until it is replaced,
    // unless the SDK discards it first (it does when the vest refuses one of its play
    // messages). Its pattern ids are never drawn twice, so a refused play of a pattern
    // given properties means that one is gone: its token goes too, and the page sends
    // the text in its place.
    auto properties = play_properties(start);
    std::int32_t effect = orv_playEffect(sdk.instance, staged->sdk_pattern, &properties);
    if (effect == ORV_ERROR_INVALID_PARAMETER) {
      sdk.staged.forget(*token);
      return fail(not_staged);
    }
    if (auto e = sdk_error_from_code(effect)) return sdk_failure(*e);
    restart_clock(call.app(), clock, staged->span, start);
    return ok(effect);
  }

  Pattern prepared = prepare_for_play(std::move(*pattern));
  std::int32_t pattern_id = load_pattern(sdk.instance, prepared);
  if (auto e = sdk_error_from_code(pattern_id)) return sdk_failure(*e);

  auto properties = play_properties(start);
  std::int32_t effect = orv_playEffect(sdk.instance, pattern_id, &properties);
  if (auto e = sdk_error_from_code(effect)) {
    orv_unloadPattern(sdk.instance, pattern_id);
    return sdk_failure(*e);
  }
  restart_clock(call.app(), clock, clock_span(prepared), start);
  if (auto e = sdk_error_from_code(orv_unloadPattern(sdk.instance, pattern_id))) return sdk_failure(*e);
  return ok(effect);
}

Answer resume(Call& call) {
  auto current_time = call.arg<float>("currentTime");
  auto token = call.optional_arg<std::uint64_t>("staged");
  std::optional<Pattern> pattern;
  if (!token) pattern = std::move(call.arg<PlayedPattern>("pattern").pattern);
  auto& sdk = call.state<SdkState>("sdk");
  auto& clock = call.state<PlaybackTask>("playback");
  std::lock_guard order(playback_order);
  ClockSpan span;
  if (token) {
    auto staged = sdk.staged.find(*token);
    if (!staged) return fail(not_staged);
    span = staged->resume_span;
  } else {
    span = clock_span(*pattern);
  }
  if (auto e = sdk_error_from_code(orv_resumeAll(sdk.instance))) return sdk_failure(*e);
  restart_clock(call.app(), clock, span, current_time);
  return ok();
}

Answer pause(Call& call) {
  auto& sdk = call.state<SdkState>("sdk");
  auto& clock = call.state<PlaybackTask>("playback");
  std::lock_guard order(playback_order);
  if (auto e = sdk_error_from_code(orv_pauseAll(sdk.instance))) return sdk_failure(*e);
  clock.stop();
  return ok();
}

Answer stop(Call& call) {
  auto& sdk = call.state<SdkState>("sdk");
  auto& clock = call.state<PlaybackTask>("playback");
  std::lock_guard order(playback_order);
  if (auto e = sdk_error_from_code(orv_stopAll(sdk.instance))) return sdk_failure(*e);
  // The clock is stopped first, so no position of it follows the 0.
  clock.stop();
  call.app().emit("stop", nullptr);
  call.app().emit("get_current_time", 0);
  return ok();
}

}  // namespace qs
