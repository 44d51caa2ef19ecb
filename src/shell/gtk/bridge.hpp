// The bridge of the main view: who may use it. Every frame of a view can post
// to its message handler and WebKitGTK does not say which frame posted, so the
// main frame proves itself: the bridge script, put into the top frame alone,
// sends each message as {"key": the view's key, "message": …}. Frames of the
// page (sandboxed, srcdoc, about:blank) have neither the script nor the key.
#pragma once

#include "shell/json.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace qs::gtk {

inline constexpr const char* bridge_refusal = "refused: not the application's page";

// 128 random bits as hex, from the system's random source; empty when it fails.
std::string make_bridge_key();

struct BridgeSender {
  bool main_view = false;     // the view that has the bridge
  std::string_view view_uri;  // the address of its main frame
  std::string_view view_key;  // the key its bridge script was given
};

// True when the message comes from the main frame of the main view on
// `origin`: the view's address lies under the origin and what was posted is
// an object whose "key" is the view's key.
bool accepts_bridge_message(const BridgeSender& sender, std::string_view origin, const Json& envelope);

// Puts the long texts posted beside an accepted envelope back into its
// message's arguments, one under each name its "lifted" lists, and drops that
// list. False when they do not fit: a list that is no list of new names of the
// arguments, or not one text per name (texts without a list included).
bool restore_lifted_texts(Json& envelope, std::vector<std::string>& texts);

}  // namespace qs::gtk
