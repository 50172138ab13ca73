// The desktop module: the desktop mode's dialogs through GTK 3, and the
// folder its captures go to, behind the table of desktop_module.h. Each
// dialog runs GTK's loop only until it is answered, and then lets GTK finish
// what the dialog left (its window taken off the screen), so that no GTK
// loop ever runs beside the viewer's window. GTK's display connection
// then stays open and idle: closing GTK 3's default display makes its own
// objects complain on the console.
#include "desktop/desktop_module.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

static const char kChooserTitle[] = "Open Picture - Embossa";
static const char kErrorTitle[] = "Embossa";

// The pictures the viewer reads, by name and by type, one filter row each.
static const char* const kPictureExtensions[] = {"jpg", "jpeg", "jpe", "png", "bmp"};
static const char* const kPictureTypes[] = {"image/jpeg", "image/png", "image/bmp"};

static int gtk_state = 0;  // 0 not tried, 1 ready, -1 no display

static bool start_gtk() {
  if (gtk_state == 0) gtk_state = gtk_init_check(nullptr, nullptr) ? 1 : -1;
  return gtk_state == 1;
}

// Lets GTK handle what a closed dialog left, so that it leaves the screen.
static void settle() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

// "*.[jJ][pP][gG]": a name's extension in either case.
static std::string any_case_pattern(const char* extension) {
  std::string pattern = "*.";
  for (const char* c = extension; *c; ++c) {
    const char lower = static_cast<char>(g_ascii_tolower(*c));
    const char upper = static_cast<char>(g_ascii_toupper(*c));
    pattern += std::string("[") + lower + upper + "]";
  }
  return pattern;
}

static GtkFileFilter* pictures_filter() {
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, "Pictures (JPEG, PNG, BMP)");
  for (const char* extension : kPictureExtensions)
    gtk_file_filter_add_pattern(filter, any_case_pattern(extension).c_str());
  for (const char* type : kPictureTypes) gtk_file_filter_add_mime_type(filter, type);
  return filter;
}

static GtkFileFilter* all_files_filter() {
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, "All files");
  gtk_file_filter_add_pattern(filter, "*");
  return filter;
}

static int choose_picture(char* path, std::size_t size) {
  if (!start_gtk()) return -1;
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      kChooserTitle, nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
  GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
  // The chooser takes its filters over; the first one is chosen.
  gtk_file_chooser_add_filter(files, pictures_filter());
  gtk_file_chooser_add_filter(files, all_files_filter());
  gtk_file_chooser_set_local_only(files, TRUE);
  int chosen = 0;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
    char* name = gtk_file_chooser_get_filename(files);
    if (name) {
      std::snprintf(path, size, "%s", name);
      chosen = 1;
    }
    g_free(name);
  }
  g_object_unref(chooser);
  settle();
  return chosen;
}

// The dialog's texts can be selected and copied, say into a report.
static void make_selectable(GtkWidget* widget, gpointer) {
  if (GTK_IS_LABEL(widget)) gtk_label_set_selectable(GTK_LABEL(widget), TRUE);
}

static int show_error_dialog(const char* heading, const char* text) {
  if (!start_gtk()) return -1;
  // GTK shows only UTF-8; a file name in another encoding keeps its place
  // with replacement characters. The console's last newline is not shown.
  gchar* shown_heading = g_utf8_make_valid(heading, -1);
  gchar* shown = g_utf8_make_valid(text, -1);
  g_strchomp(shown);
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_CLOSE, "%s", shown_heading);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", shown);
  gtk_window_set_title(GTK_WINDOW(dialog), kErrorTitle);
  GtkWidget* texts = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
  gtk_container_foreach(GTK_CONTAINER(texts), make_selectable, nullptr);
  g_free(shown_heading);
  g_free(shown);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  settle();
  return 0;
}

static bool is_writable_folder(const char* folder) {
  struct stat info;
  return folder && stat(folder, &info) == 0 && S_ISDIR(info.st_mode) &&
         access(folder, W_OK | X_OK) == 0;
}

// The folder that holds path, absolute and without links; false when it
// can't be told.
static bool folder_of(const char* path, char* folder) {
  std::string parent = path;
  const std::size_t slash = parent.rfind('/');
  if (slash == std::string::npos)
    parent = ".";
  else
    parent.resize(slash == 0 ? 1 : slash);
  return realpath(parent.c_str(), folder) != nullptr;
}

static int choose_capture_folder(const char* path, char* folder, std::size_t size) {
  char beside[PATH_MAX];
  const char* candidates[] = {
      folder_of(path, beside) ? beside : nullptr,
      g_get_user_special_dir(G_USER_DIRECTORY_PICTURES),
  };
  // The home folder, last, even when it can't be written: a capture then
  // says why it failed.
  const char* chosen = g_get_home_dir();
  for (const char* candidate : candidates)
    if (is_writable_folder(candidate)) {
      chosen = candidate;
      break;
    }
  const int length = std::snprintf(folder, size, "%s", chosen);
  return length > 0 && static_cast<std::size_t>(length) < size ? 0 : -1;
}

// The one symbol the module shows, looked up by kDesktopModuleEntry.
extern "C" __attribute__((visibility("default")))
const DesktopFunctions embossa_desktop_functions = {choose_picture, show_error_dialog,
                                                    choose_capture_folder};
