// The bridge of the main view: who may use it. Every frame of a view can post
// to its message handler and WebKitGTK does not say which frame posted, so the
// main frame proves itself: the bridge script, put into the top frame alone,
// sends each message as {"key": the view's key, "message": …}. Frames of the
// page (sandboxed, srcdoc, about:blank) have neither the script nor the key.
// The long texts of an invoke go ahead of its message as bodies of requests
// to the asset scheme, which carry the key too (bridge_bodies.hpp).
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

class BridgeBodies;

// True when the sender is the main view and its main frame shows a page under `origin`.
bool sent_from_app_page(const BridgeSender& sender, std::string_view origin);

// True when the message comes from the main frame of the main view on
// `origin`: the view's address lies under the origin and what was posted is
// an object whose "key" is the view's key.
bool accepts_bridge_message(const BridgeSender& sender, std::string_view origin, const Json& envelope);

// Compares two keys without stopping at the first difference.
bool same_key(std::string_view a, std::string_view b);

// Takes from `bodies` the long texts an accepted envelope names, after
// `texts` (which holds the texts posted beside the message): one body id in
// its "bodies" for each argument name in its "lifted", each body posted for
// this invoke's command and that argument. True with nothing taken when it
// names no bodies. False when one is missing or belongs elsewhere, or texts
// came beside it too; every id named is spent either way.
bool take_lifted_bodies(const Json& envelope, BridgeBodies& bodies, std::vector<std::string>& texts);

// Puts the long texts posted beside or taken for an accepted envelope back into its
// message's arguments, one under each name its "lifted" lists, and drops that
// list and its "bodies". False when they do not fit: a list that is no list of
// new names of the arguments, or not one text per name (texts without a list
// included).
bool restore_lifted_texts(Json& envelope, std::vector<std::string>& texts);

}  // namespace qs::gtk
