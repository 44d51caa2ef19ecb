// Dialogs: message boxes and file choosers, asked for by workers and shown
// on the window thread, or answered from a file in tests.
#include "shell/gtk/window.hpp"

#include <future>

namespace qs::gtk {

void GtkHost::track_dialog(GtkWidget* dialog) {
  dialogs_.insert(dialog);
  g_signal_connect(dialog, "destroy", G_CALLBACK(+[](GtkWidget* d, gpointer host) {
                     static_cast<GtkHost*>(host)->dialogs_.erase(d);
                   }),
                   this);
}

namespace {
// The promise of a dialog's answer, kept by the dialog's signal; a dialog
// destroyed without an answer answers nothing.
template <class T>
struct Pending {
  std::promise<T> promise;
  bool done = false;
  void answer(T value) {
    if (!done) promise.set_value(std::move(value));
    done = true;
  }
  ~Pending() { answer(T{}); }
};

// The open dialog's location field (shown by a typed "/") is hidden at moments while it keeps
// the focus: after Enter on a typed path, while the dialog checks the path before it answers,
// and briefly while a path is typed. A key pressed or released then reaches a window whose
// focus widget is no longer realized; GTK hands the key to that widget all the same, which
// refuses it (a Gtk-CRITICAL from gtk_widget_event) and counts it as handled. The dialog does
// the same without handing it to the hidden widget: a press still reaches the dialog's
// mnemonics and accelerators, as it would have before the focus widget, and goes no further.
gboolean keep_keys_from_hidden_focus(GtkWidget* dialog, GdkEventKey* event, gpointer) {
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog));
  if (focus == nullptr || gtk_widget_get_realized(focus)) return FALSE;
  if (event->type == GDK_KEY_PRESS) gtk_window_activate_key(GTK_WINDOW(dialog), event);
  return TRUE;
}
}  // namespace

bool GtkHost::message_box(const MessageBox& box) {
  if (scripted_) return scripted_->message_box(box);
  if (on_window_thread()) {
    g_warning("a message box was asked for on the window thread");
    return false;
  }
  auto* pending = new Pending<bool>();
  auto future = pending->promise.get_future();
  dispatch([this, box, pending] {
    if (ending_) {
      delete pending;  // answers Cancel
      return;
    }
    Window* owner = box.owner.empty() ? nullptr : find(box.owner);
    GtkWidget* dialog = gtk_message_dialog_new(
        owner ? owner->window : nullptr, owner ? GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT) : GtkDialogFlags(0),
        box.icon == MessageBox::Icon::Info ? GTK_MESSAGE_INFO : GTK_MESSAGE_WARNING,
        box.buttons == MessageBox::Buttons::Ok ? GTK_BUTTONS_OK : GTK_BUTTONS_OK_CANCEL, "%s", box.text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), box.title.c_str());
    track_dialog(dialog);
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer p) {
          static_cast<Pending<bool>*>(p)->answer(response == GTK_RESPONSE_OK);
          gtk_widget_destroy(GTK_WIDGET(d));
        }),
        pending, [](gpointer p, GClosure*) { delete static_cast<Pending<bool>*>(p); }, GConnectFlags(0));
    gtk_widget_show(dialog);
  });
  return future.get();
}

std::optional<std::filesystem::path> GtkHost::run_file_dialog(const FileDialog& request, bool save) {
  using Answer = std::optional<std::filesystem::path>;
  if (on_window_thread()) {
    g_warning("a file dialog was asked for on the window thread");
    return std::nullopt;
  }
  auto* pending = new Pending<Answer>();
  auto future = pending->promise.get_future();
  dispatch([this, request, save, pending] {
    if (ending_) {
      delete pending;  // answers nothing
      return;
    }
    Window* owner = request.owner.empty() ? nullptr : find(request.owner);
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        request.title.c_str(), owner ? owner->window : nullptr,
        save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel", GTK_RESPONSE_CANCEL,
        save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
    track_dialog(dialog);
    g_signal_connect(dialog, "key-press-event", G_CALLBACK(keep_keys_from_hidden_focus), nullptr);
    g_signal_connect(dialog, "key-release-event", G_CALLBACK(keep_keys_from_hidden_focus), nullptr);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    for (const auto& f : request.filters) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, f.name.c_str());
      for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, ("*." + ext).c_str());
      gtk_file_chooser_add_filter(chooser, filter);
    }
    if (request.directory) gtk_file_chooser_set_current_folder(chooser, request.directory->c_str());
    if (save) {
      gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
      if (request.file_name) gtk_file_chooser_set_current_name(chooser, request.file_name->c_str());
    }
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer p) {
          Answer answer;
          if (response == GTK_RESPONSE_ACCEPT) {
            if (char* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d))) {
              answer = std::filesystem::path(file);
              g_free(file);
            }
          }
          static_cast<Pending<Answer>*>(p)->answer(std::move(answer));
          gtk_widget_destroy(GTK_WIDGET(d));
        }),
        pending, [](gpointer p, GClosure*) { delete static_cast<Pending<Answer>*>(p); }, GConnectFlags(0));
    gtk_widget_show(dialog);
  });
  return future.get();
}

std::optional<std::filesystem::path> GtkHost::pick_open_file(const FileDialog& dialog) {
  if (scripted_) return scripted_->pick_open_file(dialog);
  return run_file_dialog(dialog, false);
}

std::optional<std::filesystem::path> GtkHost::pick_save_file(const FileDialog& dialog) {
  if (scripted_) return scripted_->pick_save_file(dialog);
  return run_file_dialog(dialog, true);
}

}  // namespace qs::gtk
