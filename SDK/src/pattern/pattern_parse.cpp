// Reading a pattern's JSON text in one pass, straight into its tracks.
//
// The rules a pattern obeys are checked in a fixed order (the pattern's keys,
// then each track's, then each sample's, in array order) that need not be the
// order of the text, and a malformed text is refused as such whatever it
// holds before its fault. So the reader gathers each object's fields as it
// meets them (a repeated key replaces the earlier value), judges the object
// when it closes, keeps the first refusal in the fixed order, and writes its
// log lines only once the whole text has been read. After a track or sample
// is refused, the ones that follow it are only checked for well-formedness.

#include "pattern/pattern.hpp"

#include <optional>

#include "core/errors.hpp"
#include "core/log.hpp"
#include "pattern/json_scanner.hpp"
#include "pattern/keyframe_reader.hpp"
#include "pattern/saturate.hpp"

namespace orv {
namespace {

using pattern_text::Malformed;
using pattern_text::Scalar;
using pattern_text::Scanner;

constexpr int kInvalid = ORV_ERROR_INVALID_JSON;
constexpr std::size_t kMaxKeys = protocol::play::kMaxKeyframes;

Refusal refusal(const char* tag, const char* text) {
  Refusal r;
  r.add(tag, text);
  return r;
}

enum class Kind { Number, Unsigned, Boolean };

// The refusal of a sample key missing or of the wrong kind.
Refusal fieldRefusal(const char* key, Kind kind) {
  const char* kindText = kind == Kind::Number     ? "' value (float)"
                         : kind == Kind::Unsigned ? "' value (unsigned integer)"
                                                  : "' value (boolean)";
  Refusal r;
  r.add("Track", std::string("Incorrect opn format: each sample should contain a '") + key + kindText);
  return r;
}

// A sample's fields as the text gave them.
struct SampleText {
  bool object = false;
  Scalar timestamp, signalIndex, speed, repeatCount, preDelay, postDelay, maxDuration, repeatSpat, startCrop, stopCrop;
  KeyListText spatial, volume;

  void clear() {
    const Scalar none;
    object = false;
    timestamp = signalIndex = speed = repeatCount = preDelay = postDelay = maxDuration = repeatSpat = startCrop =
        stopCrop = none;
    clearList(spatial);
    clearList(volume);
  }
  static void clearList(KeyListText& list) {
    list.present = list.array = false;
    list.count = 0;
    list.spatial.clear();
    list.volume.clear();
  }
};

// A sample judged as the old order has it: its fields one by one, the key
// frames between repeatSpat and startCrop.
std::optional<Refusal> judgeSample(const SampleText& s, TrackSample& out) {
  protocol::play::Header& h = out.header;
  auto number = [](const char* key, const Scalar& v, float& field) -> std::optional<Refusal> {
    if (!v.isNumber()) return fieldRefusal(key, Kind::Number);
    field = v.as<float>();
    return std::nullopt;
  };
  auto byte = [](const char* key, const Scalar& v, std::uint8_t& field) -> std::optional<Refusal> {
    if (!v.isUnsigned()) return fieldRefusal(key, Kind::Unsigned);
    field = static_cast<std::uint8_t>(v.u);
    return std::nullopt;
  };
  if (!s.object) return fieldRefusal("timestamp", Kind::Number);
  if (auto r = number("timestamp", s.timestamp, out.timestamp)) return r;
  if (auto r = byte("signalIndex", s.signalIndex, h.signalIndex)) return r;
  if (auto r = number("speed", s.speed, h.speed)) return r;
  if (auto r = byte("repeatCount", s.repeatCount, h.repeatCount)) return r;
  if (auto r = number("preDelay", s.preDelay, h.preDelay)) return r;
  if (auto r = number("postDelay", s.postDelay, h.postDelay)) return r;
  if (auto r = number("maxDuration", s.maxDuration, h.maxDuration)) return r;
  if (!s.repeatSpat.isBoolean()) return fieldRefusal("repeatSpat", Kind::Boolean);
  h.flags = s.repeatSpat.b ? protocol::play::kFlagRepeatSpat : 0;

  Refusal keys;
  if (!s.spatial.nonEmptyArray() || !s.volume.array || !readKeyframes(s.spatial, s.volume, out, keys)) {
    keys.add("Track", "Incorrect opn format: invalid or empty 'spatKeyframes' and/or 'volumeKeyframes' arrays.");
    return keys;
  }
  if (auto r = number("startCrop", s.startCrop, h.startCrop)) return r;
  if (auto r = number("stopCrop", s.stopCrop, h.stopCrop)) return r;
  h.startOffset = 0.0f;
  return std::nullopt;
}

class Reader {
 public:
  explicit Reader(std::string_view text) : scan_(text) {}

  // The tracks and the written duration, or the refusal; throws Malformed.
  std::optional<Refusal> read(std::vector<std::shared_ptr<Track>>& tracks, float& writtenDuration) {
    scan_.begin();
    Scalar duration;
    ArrayShape trackShape;
    std::optional<Refusal> trackRefusal;
    const bool object = scan_.peek() == '{';
    if (object) {
      scan_.forEachMember([&](std::string_view key) {
        if (key == "duration") {
          duration = scan_.readScalar();
        } else if (key == "tracks") {
          tracks.clear();
          trackRefusal.reset();
          readTracks(trackShape, tracks, trackRefusal);
        } else {
          scan_.skipValue();
        }
      });
    } else {
      scan_.skipValue();
    }
    scan_.finish();

    if (!object || !(duration.isNumber() || duration.isBoolean()))
      return refusal("Pattern", "Incorrect opn format: the pattern should contain a 'duration' value (float)");
    writtenDuration = duration.as<float>();
    if (!trackShape.nonEmptyArray())
      return refusal("Pattern", "Incorrect opn format: the pattern should contain at least one track");
    return trackRefusal;
  }

 private:
  // `shape` gets whether the value is an array and its length.
  template <class F>
  void readArray(ArrayShape& shape, F&& element) {
    shape.present = true;
    shape.count = 0;
    shape.array = scan_.peek() == '[';
    if (!shape.array) {
      scan_.skipValue();
      return;
    }
    scan_.forEachElement([&](std::size_t index) {
      shape.count = index + 1;
      element(index);
    });
  }

  void readTracks(ArrayShape& shape, std::vector<std::shared_ptr<Track>>& tracks, std::optional<Refusal>& refused) {
    readArray(shape, [&](std::size_t) {
      if (refused) return scan_.skipValue();
      auto track = std::make_shared<Track>();
      refused = readTrack(*track);
      if (!refused) tracks.push_back(std::move(track));
    });
  }

  std::optional<Refusal> readTrack(Track& track) {
    if (scan_.peek() != '{') {
      scan_.skipValue();
      return Refusal{};  // refused without a line of its own
    }
    Scalar volume;
    ArrayShape sampleShape;
    std::optional<Refusal> sampleRefusal;
    scan_.forEachMember([&](std::string_view key) {
      if (key == "volume") {
        volume = scan_.readScalar();
      } else if (key == "samples") {
        track.samples.clear();
        sampleRefusal.reset();
        readArray(sampleShape, [&](std::size_t) {
          if (sampleRefusal) return scan_.skipValue();
          readSampleText();
          sampleRefusal = judgeSample(sample_, track.samples.emplace_back());
        });
      } else {
        scan_.skipValue();
      }
    });
    if (!volume.isUnsigned())
      return refusal("Track", "Incorrect opn format: each track should contain a 'volume' value (unsigned integer)");
    if (!sampleShape.nonEmptyArray())
      return refusal("Track", "Incorrect opn format: each track should contain at least one 'samples'");
    if (sampleRefusal) return sampleRefusal;
    const auto trackVolume = static_cast<std::uint8_t>(volume.u);
    for (TrackSample& s : track.samples) s.header.volume = trackVolume;
    return std::nullopt;
  }

  void readSampleText() {
    SampleText& s = sample_;
    s.clear();
    s.object = scan_.peek() == '{';
    if (!s.object) return scan_.skipValue();
    scan_.forEachMember([&](std::string_view key) {
      Scalar* field = nullptr;
      switch (key.size()) {
        case 5:
          if (key == "speed") field = &s.speed;
          break;
        case 8:
          if (key == "preDelay") field = &s.preDelay;
          else if (key == "stopCrop") field = &s.stopCrop;
          break;
        case 9:
          if (key == "timestamp") field = &s.timestamp;
          else if (key == "postDelay") field = &s.postDelay;
          else if (key == "startCrop") field = &s.startCrop;
          break;
        case 10:
          if (key == "repeatSpat") field = &s.repeatSpat;
          break;
        case 11:
          if (key == "signalIndex") field = &s.signalIndex;
          else if (key == "repeatCount") field = &s.repeatCount;
          else if (key == "maxDuration") field = &s.maxDuration;
          break;
        case 13:
          if (key == "spatKeyframes") return readSpatialKeys(s.spatial);
          break;
        case 15:
          if (key == "volumeKeyframes") return readVolumeKeys(s.volume);
          break;
        default: break;
      }
      if (field) *field = scan_.readScalar();
      else scan_.skipValue();
    });
  }

  void readSpatialKeys(KeyListText& list) {
    SampleText::clearList(list);
    readArray(list, [&](std::size_t index) {
      if (index >= kMaxKeys) return scan_.skipValue();
      SpatialKeyText& key = list.spatial.emplace_back();
      key.object = scan_.peek() == '{';
      if (!key.object) return scan_.skipValue();
      scan_.forEachMember([&](std::string_view name) {
        if (name == "timestamp") key.timestamp = scan_.readScalar();
        else if (name == "weights") readWeights(key.weights);
        else if (name == "vicinities") readVicinities(key.vicinities);
        else scan_.skipValue();
      });
    });
  }

  void readWeights(WeightsText& weights) {
    weights.allNumbers = true;
    readArray(weights, [&](std::size_t index) {
      if (index >= kActuatorCount) return scan_.skipValue();
      const Scalar v = scan_.readScalar();
      std::uint8_t& byte = weights.bytes[index];
      // An integer keeps its low 8 bits, a float is truncated first, a boolean is 0 or 1.
      switch (v.kind) {
        case Scalar::Kind::Unsigned: byte = static_cast<std::uint8_t>(v.u); break;
        case Scalar::Kind::Integer: byte = static_cast<std::uint8_t>(v.i); break;
        case Scalar::Kind::Float: byte = lowByteOf(v.d); break;
        case Scalar::Kind::Boolean: byte = v.b ? 1 : 0; break;
        default: weights.allNumbers = false; break;
      }
    });
  }

  void readVicinities(VicinitiesText& vicinities) {
    vicinities.allValid = true;
    vicinities.entries.clear();
    readArray(vicinities, [&](std::size_t) {
      if (!vicinities.allValid) return scan_.skipValue();
      VicinityNumbers numbers{};
      vicinities.allValid = readVicinity(numbers);
      if (vicinities.allValid) vicinities.entries.push_back(numbers);
    });
  }

  // One vicinity object: whether it holds its three number arrays and its amplitude.
  bool readVicinity(VicinityNumbers& numbers) {
    if (scan_.peek() != '{') {
      scan_.skipValue();
      return false;
    }
    bool position = false, orientation = false, scale = false, amplitude = false;
    scan_.forEachMember([&](std::string_view key) {
      if (key == "position") position = readNumbers(numbers.position, 3);
      else if (key == "orientation") orientation = readNumbers(numbers.orientation, 4);
      else if (key == "scale") scale = readNumbers(numbers.scale, 3);
      else if (key == "amplitude") {
        const Scalar v = scan_.readScalar();
        amplitude = v.isNumber();
        numbers.amplitude = v.as<float>();
      } else {
        scan_.skipValue();
      }
    });
    return position && orientation && scale && amplitude;
  }

  // An array of exactly `size` numbers, each read as a float.
  bool readNumbers(float* out, std::size_t size) {
    ArrayShape shape;
    bool numbers = true;
    readArray(shape, [&](std::size_t index) {
      if (index >= size) return scan_.skipValue();
      const Scalar v = scan_.readScalar();
      numbers = numbers && v.isNumber();
      out[index] = v.as<float>();
    });
    return shape.array && shape.count == size && numbers;
  }

  void readVolumeKeys(KeyListText& list) {
    SampleText::clearList(list);
    readArray(list, [&](std::size_t index) {
      if (index >= kMaxKeys) return scan_.skipValue();
      VolumeKeyText& key = list.volume.emplace_back();
      if (scan_.peek() != '{') return scan_.skipValue();
      scan_.forEachMember([&](std::string_view name) {
        if (name == "timestamp") key.timestamp = scan_.readScalar();
        else if (name == "volume") key.volume = scan_.readScalar();
        else scan_.skipValue();
      });
    });
  }

  Scanner scan_;
  SampleText sample_;  // reused from sample to sample
};

}  // namespace

int Pattern::parse(std::string_view text) {
  std::vector<std::shared_ptr<Track>> tracks;
  float writtenDuration = 0.0f;
  std::optional<Refusal> refused;
  try {
    refused = Reader(text).read(tracks, writtenDuration);
  } catch (const Malformed&) {
    logLine(LogLevel::Error, "Pattern") << "Incorrect opn format: wrongly formed json";
    return kInvalid;
  }
  if (refused) {
    for (const Refusal::Line& line : refused->lines) logLine(LogLevel::Error, line.tag) << line.text;
    return kInvalid;
  }
  return adopt(std::move(tracks), writtenDuration);
}

}  // namespace orv
