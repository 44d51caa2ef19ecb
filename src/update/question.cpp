/*
 * Builds the OK/Cancel information box, owned by the main window, that names the product, the
 * running and offered versions and the release notes, and asks whether to install now.
 */
#include "update/question.hpp"

#include <string>

namespace qs::update {

MessageBox update_question(std::string_view product_name, std::string_view current_version,
                           std::string_view new_version, std::string_view notes) {
  std::string product(product_name);
  MessageBox box;
  box.title = "A new version of " + product + " is available! ";
  box.text = product + " " + std::string(new_version) + " is now available -- you have " +
             std::string(current_version) + ".\n\nWould you like to install it now?\n\nRelease Notes:\n" +
             std::string(notes);
  box.icon = MessageBox::Icon::Info;
  box.buttons = MessageBox::Buttons::OkCancel;
  box.owner = "main";
  return box;
}

}  // namespace qs::update
