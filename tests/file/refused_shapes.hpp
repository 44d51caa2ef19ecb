// Pattern files of the shapes a load refuses although each is a valid
// record: rows that cannot all have ids of their own, and numbers beyond the
// 32-bit range. Load and the launch file both try them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qs::testing {

// A pattern of `tracks` empty tracks; `gui` is its `gui` value as text.
inline std::string tracks_text(std::size_t tracks, const std::string& gui = "null",
                               const std::string& duration = "1.0") {
  std::string text = R"({"tracks":[)";
  for (std::size_t i = 0; i < tracks; ++i) text += (i ? "," : "") + std::string(R"({"volume":100,"samples":[]})");
  return text + R"(],"duration":)" + duration + R"(,"gui":)" + gui + "}";
}

// A `gui` value with one entry per id text ("" for an entry without id).
inline std::string gui_text(const std::vector<std::string>& ids) {
  std::string text = R"({"tracks":[)";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    text += i ? "," : "";
    text += R"({"solo":false,"muted":false)" + (ids[i].empty() ? "" : R"(,"id":)" + ids[i]) + "}";
  }
  return text + "]}";
}

struct RefusedShape {
  const char* name;  // the file's name
  std::string text;
  std::string refusal;
};

inline std::vector<RefusedShape> refused_shapes() {
  const std::string speed = R"({"volume":100,"samples":[{"timestamp":0,"signalIndex":5,"speed":-3.5e38,"repeatCount":1,)"
                            R"("preDelay":0,"postDelay":0,"maxDuration":1,"repeatSpat":false,"spatKeyframes":[],)"
                            R"("volumeKeyframes":[],"startCrop":0,"stopCrop":0}]})";
  return {
      {"no-gui-2000-tracks.opn", tracks_text(2000), "Too many tracks: 2000, at most 256"},
      {"no-gui-129-tracks.opn", tracks_text(129), "track 128 has no id and its position does not fit an i8"},
      {"all-ids-0.opn", tracks_text(300, gui_text(std::vector<std::string>(300, "0"))), "Too many tracks: 300, at most 256"},
      {"ids-repeat.opn", tracks_text(3, gui_text({"0", "0", "0"})), "track 1 repeats the row id 0 of track 0"},
      {"fewer-entries.opn", tracks_text(2, gui_text({"1"})), "track 1 repeats the row id 1 of track 0"},
      {"missing-id-taken.opn", tracks_text(3, gui_text({"2", "", ""})), "track 2 repeats the row id 2 of track 0"},
      {"duration-beyond-f32.opn", tracks_text(1, "null", "1e39"),
       "invalid value: floating point `1e39`, expected f32 at line 1 column 56"},
      {"speed-beyond-f32.opn", R"({"tracks":[)" + speed + R"(],"duration":1})",
       "invalid value: floating point `-3.5e38`, expected f32 at line 1 column 83"},
  };
}

}  // namespace qs::testing
