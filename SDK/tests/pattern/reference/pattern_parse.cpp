// The pattern reader the SDK had before its one-pass reader: a nlohmann
// document of the whole text, then the tracks from it. Every refusal logs its
// line(s) and makes the result -5; the first refusal ends the reading. Kept
// for the tests, which hold the one-pass reader to it.

#include "reader.hpp"


#include "core/errors.hpp"
#include "core/log.hpp"
#include "json_fields.hpp"
#include "keyframe_reader.hpp"

namespace orv::reference {
namespace {

using namespace pattern_json;

// The code every refusal returns; the tests expect it to be -5.
constexpr int kInvalid = ORV_ERROR_INVALID_JSON;

// Logs under the given tag and returns kInvalid, so an int-returning reader can end with return
// refuse(...).
int refuse(const char* tag, const char* text) {
  logLine(LogLevel::Error, tag) << text;
  return kInvalid;
}

enum class Kind { Number, Unsigned, Boolean };

// Checks one sample key; logs the refusal naming the key and its kind.
const Json* sampleField(const Json& sample, const char* key, Kind kind) {
  const Json* v = find(sample, key);
  // A missing key, or a sample that is not an object, gives null from find and fails every kind.
  const bool ok = kind == Kind::Number ? isNumber(v) : kind == Kind::Unsigned ? isUnsigned(v) : isBoolean(v);
  if (ok) return v;
  // Completes the log line: key "speed" of kind Number ends with "'speed' value (float)".
  const char* kindText = kind == Kind::Number     ? "' value (float)"
                         : kind == Kind::Unsigned ? "' value (unsigned integer)"
                                                  : "' value (boolean)";
  logLine(LogLevel::Error, "Track") << "Incorrect opn format: each sample should contain a '" << key << kindText;
  return nullptr;
}

// A number into a float field of the header.
bool readFloatField(const Json& sample, const char* key, float& field) {
  // A boolean fails here, unlike the pattern duration, which accepts one.
  const Json* v = sampleField(sample, key, Kind::Number);
  if (v) field = asFloat(*v);
  return v != nullptr;
}

// An unsigned integer into a byte of the header: its low 8 bits.
bool readByteField(const Json& sample, const char* key, std::uint8_t& field) {
  const Json* v = sampleField(sample, key, Kind::Unsigned);
  // Keeps the low 8 bits: 300 becomes 44.
  if (v) field = lowByte(*v);
  return v != nullptr;
}

bool readSampleKeyframes(const Json& sample, TrackSample& out) {
  const Json* spatial = find(sample, "spatKeyframes");
  const Json* volume = find(sample, "volumeKeyframes");
  // volumeKeyframes may be empty but spatKeyframes may not. When readKeyframes refuses, its own
  // line is logged first and this one second.
  if (isNonEmptyArray(spatial) && volume && volume->is_array() && readKeyframes(*spatial, *volume, out)) return true;
  refuse("Track", "Incorrect opn format: invalid or empty 'spatKeyframes' and/or 'volumeKeyframes' arrays.");
  return false;
}

bool readSample(const Json& sample, std::uint8_t trackVolume, TrackSample& out) {
  protocol::play::Header& h = out.header;
  // Every sample of a track carries the track's volume byte.
  h.volume = trackVolume;
  // Keys are checked in this order and the first bad one ends the read, so only that key is named
  // in the log.
  if (!readFloatField(sample, "timestamp", out.timestamp) || !readByteField(sample, "signalIndex", h.signalIndex) ||
      !readFloatField(sample, "speed", h.speed) || !readByteField(sample, "repeatCount", h.repeatCount) ||
      !readFloatField(sample, "preDelay", h.preDelay) || !readFloatField(sample, "postDelay", h.postDelay) ||
      !readFloatField(sample, "maxDuration", h.maxDuration))
    return false;
  const Json* repeatSpat = sampleField(sample, "repeatSpat", Kind::Boolean);
  if (!repeatSpat) return false;
  // Replaces all flags; repeatSpat is the only one set.
  h.flags = repeatSpat->get<bool>() ? protocol::play::kFlagRepeatSpat : 0;
  // Key frames are read before the crops, so bad key frame arrays are reported ahead of a missing
  // startCrop.
  if (!readSampleKeyframes(sample, out) || !readFloatField(sample, "startCrop", h.startCrop) ||
      !readFloatField(sample, "stopCrop", h.stopCrop))
    return false;
  // Not read from the text; every sample starts at offset 0.
  h.startOffset = 0.0f;
  return true;
}

int readTrack(const Json& json, Track& track) {
  const Json* volume = find(json, "volume");
  if (!isUnsigned(volume))
    return refuse("Track", "Incorrect opn format: each track should contain a 'volume' value (unsigned integer)");
  const Json* samples = find(json, "samples");
  if (!isNonEmptyArray(samples))
    return refuse("Track", "Incorrect opn format: each track should contain at least one 'samples'");
  // The low 8 bits of the track volume: 300 becomes 44.
  const std::uint8_t trackVolume = lowByte(*volume);
  track.samples.reserve(samples->size());
  for (const Json& sample : *samples)
    if (!readSample(sample, trackVolume, track.samples.emplace_back())) return kInvalid;
  return 0;
}

}  // namespace

int makePattern(std::string_view text, std::shared_ptr<Pattern>& out) {
  // With exceptions off, any syntax error yields a discarded value; comments are not allowed, and
  // text after the root value counts as an error.
  const Json root = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false,
                                /*ignore_comments=*/false);
  if (root.is_discarded()) return refuse("Pattern", "Incorrect opn format: wrongly formed json");

  const Json* duration = find(root, "duration");
  // A boolean duration is accepted and reads as 1.
  if (!duration || !(duration->is_number() || duration->is_boolean()))
    return refuse("Pattern", "Incorrect opn format: the pattern should contain a 'duration' value (float)");
  const float writtenDuration = asFloat(*duration);

  const Json* tracks = find(root, "tracks");
  if (!isNonEmptyArray(tracks))
    return refuse("Pattern", "Incorrect opn format: the pattern should contain at least one track");

  std::vector<std::shared_ptr<Track>> read;
  read.reserve(tracks->size());
  for (const Json& json : *tracks) {
    // Refused without any log line.
    if (!json.is_object()) return kInvalid;
    auto track = std::make_shared<Track>();
    if (int rc = readTrack(json, *track); rc != 0) return rc;
    read.push_back(std::move(track));
  }

  auto pattern = std::make_shared<Pattern>();
  // adopt can still refuse the tracks; out is set only after it returns 0, so every refusal leaves
  // out untouched.
  if (int rc = pattern->adopt(std::move(read), writtenDuration); rc != 0) return rc;
  out = std::move(pattern);
  return 0;
}

}  // namespace orv::reference
