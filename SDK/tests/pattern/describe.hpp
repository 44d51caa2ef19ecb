#pragma once
// Everything a loaded pattern shows its player, as text: its duration, slots
// and tracks, and each sample's times and play messages under two settings.
// Two readers agree on a pattern when they describe it alike.

#include <sstream>
#include <string>

#include "pattern/pattern.hpp"

namespace orv::test {

inline std::string describe(Pattern& p) {
  std::ostringstream out;
  out << std::hexfloat << p.getDuration() << ' ' << p.getMaxSimultaneousSlots() << ' ' << p.getTrackCount() << '\n';
  PlaySettings plain;
  PlaySettings turned;
  turned.volume = 50;
  turned.speed = 2;
  turned.muted = true;
  turned.startOffset = 0.25f;
  turned.height = 0.1f;
  turned.heading = 0.5f;
  turned.tilting = 0.2f;
  turned.boost = 10;
  for (int t = 0; t < p.getTrackCount(); ++t)
    for (int s = 0; s < p.getSampleCount(t); ++s) {
      out << t << ':' << s << ' ' << p.getSampleTimestamp(t, s) << ' ' << p.getSampleEnd(t, s) << ' '
          << p.isLastSample(t, s) << ' ' << p.sampleAt(t, s).vicinities.size();
      for (const PlaySettings* settings : {&plain, &turned}) {
        protocol::play::Buffer buffer{};
        const int length = p.fillPlayMessage(t, s, *settings, buffer);
        out << " [" << length << ']';
        for (int b = 0; b < length; ++b) out << ' ' << int{buffer[static_cast<std::size_t>(b)]};
      }
      out << '\n';
    }
  return out.str();
}

}  // namespace orv::test
