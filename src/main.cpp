// Quelvari Studio: assembles the back end and runs it in the GTK shell.
#include "application/assemble.hpp"
#include "shell/app.hpp"
#include "shell/gtk/run.hpp"

int main(int argc, char** argv) {
  qs::App app;
  qs::assemble(app);
  return qs::gtk::run(app, argc, argv);
}
