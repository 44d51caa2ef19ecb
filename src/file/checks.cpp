/*
 * Checks a loaded pattern and fills in its editor part. check_row_ids gives each track an i8 row
 * id, taken from its gui entry or else its position, and refuses repeats. complete_gui fills in
 * missing locks and ids, and drop_foreign_colours clears colours not of the form bg-[#rrggbb].
 * check_samples looks up each sample's signal with get_signal and passes that signal's duration to
 * check_sample, which tests speed, crop points, keyframe times and levels.
 */
#include "file/checks.hpp"

#include "effects/catalogue.hpp"
#include "pattern/float_text.hpp"

#include <array>
#include <cctype>
#include <limits>
#include <string_view>
#include <vector>

namespace qs {

namespace {

// Speed must lie strictly between min_speed and max_speed, so 0.01 and 100 themselves are refused.
constexpr float min_speed = 0.01f;
constexpr float max_speed = 100.0f;
// Tolerance in seconds for the stop crop against the duration, and for keyframe times against the
// looped length.
constexpr float slack = 0.001f;
constexpr std::uint8_t max_level = 250;  // weights and volumes; files may hold up to 255

// Key times in [0, limit] (NaN never is), levels at most 250.
bool keys_in_range(const Sample& s, float limit) {
  for (const auto& k : s.spat_keyframes) {
    // The negated test also refuses a NaN timestamp, which fails both bounds.
    if (!(k.timestamp >= 0.0f && k.timestamp <= limit)) return false;
    for (auto w : k.weights)
      if (w > max_level) return false;
  }
  for (const auto& k : s.volume_keyframes)
    if (!(k.timestamp >= 0.0f && k.timestamp <= limit) || k.volume > max_level) return false;
  return true;
}

// bg-[#rrggbb], hexadecimal digits of either case.
bool is_palette_colour(std::string_view text) {
  constexpr std::string_view head = "bg-[#";
  // Exactly 12 characters: the 5 of "bg-[#", six hexadecimal digits and "]", as in "bg-[#1a2B3c]".
  if (text.size() != head.size() + 7 || !text.starts_with(head) || text.back() != ']') return false;
  for (char c : text.substr(head.size(), 6))
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

void drop_foreign_colours(Pattern& pattern) {
  if (!pattern.gui) return;
  for (auto& entry : pattern.gui->tracks)
    if (entry.color && !is_palette_colour(*entry.color)) entry.color.reset();
}

std::optional<std::string> check_row_ids(const Pattern& pattern) {
  // Ids run from -128 to 127 and are shifted by 128 into 256 slots, so id -128 uses slot 0 and id
  // 127 uses slot 255.
  constexpr int lowest = std::numeric_limits<std::int8_t>::min();
  constexpr std::size_t id_count = 256;
  const std::size_t tracks = pattern.tracks.size();
  if (tracks > id_count) return "Too many tracks: " + std::to_string(tracks) + ", at most " + std::to_string(id_count);
  const std::vector<TrackData> none;
  const auto& entries = pattern.gui ? pattern.gui->tracks : none;
  std::array<int, id_count> track_with{};  // by id - lowest: 1 + the track that has it, 0 for none
  for (std::size_t j = 0; j < tracks; ++j) {
    const auto given = j < entries.size() ? entries[j].id : std::nullopt;
    if (!given && j > static_cast<std::size_t>(std::numeric_limits<std::int8_t>::max()))
      return "track " + std::to_string(j) + " has no id and its position does not fit an i8";
    const int id = given ? *given : static_cast<int>(j);
    int& owner = track_with[static_cast<std::size_t>(id - lowest)];
    // For example, track 3 with no entry takes id 3. If track 0's entry gave id 3, slot 131
    // already holds 1, and the message names track 0.
    if (owner != 0)
      return "track " + std::to_string(j) + " repeats the row id " + std::to_string(id) + " of track " +
             std::to_string(owner - 1);
    // Stored one above the track's position so that 0 keeps meaning a free slot.
    owner = static_cast<int>(j) + 1;
  }
  return std::nullopt;
}

std::optional<std::string> complete_gui(Pattern& pattern) {
  if (!pattern.gui) {
    pattern.gui = GuiData{};
    // A new gui gets one entry per track. A gui that already exists is not resized, so tracks
    // beyond its entries stay without one.
    pattern.gui->tracks.resize(pattern.tracks.size(), TrackData{false, false, false, std::nullopt, std::nullopt});
    return std::nullopt;
  }
  auto& entries = pattern.gui->tracks;
  for (std::size_t j = 0; j < entries.size(); ++j) {
    if (!entries[j].lock) entries[j].lock = false;
    if (entries[j].id) continue;
    if (j > static_cast<std::size_t>(std::numeric_limits<std::int8_t>::max()))
      return "gui track " + std::to_string(j) + " has no id and its position does not fit an i8";
    entries[j].id = static_cast<std::int8_t>(j);
  }
  return std::nullopt;
}

std::optional<std::string> check_sample(const Sample& s, float duration) {
  const std::string index = std::to_string(s.signal_index);
  // A speed that is not a number compares false both ways and passes.
  if (s.speed <= min_speed || s.speed >= max_speed)
    return "Speed " + plain_f32(s.speed) + " not between 0.01 and 100 for signalIndex " + index;
  // The stop crop may exceed the duration by up to slack, while the start crop may not exceed it
  // at all.
  if (s.stop_crop > duration + slack) return "StopCrop bigger than sample duration for signal " + index;
  if (s.start_crop > duration) return "StartCrop is bigger than sample duration for signal " + index;
  // A stop point of 0.001 s or less counts as not cut.
  const float end = s.stop_crop > slack ? s.stop_crop : duration;
  if (s.start_crop > end) return "StartCrop is bigger than StopCrop for signal " + index;
  if (s.repeat_count != 0) {
    // Keys must fit repeat_count plays of the cut part. For example, repeat 3 with start 0.5 and
    // end 2.0 gives 3 x 1.5 + 0.001 = 4.501 s.
    const float limit = static_cast<float>(s.repeat_count) * (end - s.start_crop) + slack;
    if (!keys_in_range(s, limit)) return "keys or volume not in range for sample with singalIndex: " + index;
  } else if (!keys_in_range(s, std::numeric_limits<float>::infinity())) {
    return "keys or volume not in range for sample with signalIndex: " + index;
  }
  return std::nullopt;
}

std::optional<std::string> check_samples(const Pattern& pattern) {
  for (const auto& track : pattern.tracks) {
    for (const auto& s : track.samples) {
      auto signal = get_signal(s.signal_index);
      // An index that get_signal does not find stops the check before any limit is tested.
      if (!signal) return "Index unknown " + std::to_string(s.signal_index);
      if (auto problem = check_sample(s, (*signal)->duration)) return problem;
    }
  }
  return std::nullopt;
}

}  // namespace qs
