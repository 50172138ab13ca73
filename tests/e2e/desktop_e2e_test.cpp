// The desktop mode (embossa --desktop) as a desktop launch meets it: the
// file chooser typed into and cancelled, the error dialog for pictures that
// can't be shown, and where captures and recordings land. GTK runs without
// a desktop here: no portal, no session bus, no accessibility bus, settings
// in memory, and a home folder of the test's own.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "e2e_harness.h"
#include "e2e_install.h"
#include "png_fixture.h"
#include "support/expected_texts.h"

// After GoogleTest's headers, whose names Xlib's macros (None, Bool) would
// otherwise take.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr char kChooserTitle[] = "Open Picture - Embossa";
constexpr char kErrorTitle[] = "Embossa";
constexpr char kPicture[] = "Blüte.jpg";
constexpr int kStatusNoPicture = 255;  // the console's status for a path that can't be opened

class DesktopMode : public E2eTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(E2eTest::SetUp());
    home_ = path("home");
    for (const std::string& folder : {home_, home_ + "/.config", home_ + "/Bilder", path("pics"),
                                      path("work")})
      ASSERT_EQ(mkdir(folder.c_str(), 0755), 0) << folder;
    ASSERT_TRUE(write_string(home_ + "/.config/user-dirs.dirs",
                             "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"));
    ASSERT_TRUE(write_string(path("pics/") + kPicture, read_string(path("sample.jpg"))));
    pics_ = real_path(path("pics"));
  }

  static std::string real_path(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? resolved : path;
  }

  // The viewer in desktop mode with the picture arguments, through env, so
  // that GTK finds the test's home and no desktop services.
  std::vector<std::string> command(const std::vector<std::string>& pictures) const {
    std::vector<std::string> argv = {"env",
                                     "HOME=" + home_,
                                     "XDG_CONFIG_HOME=" + home_ + "/.config",
                                     "XDG_DATA_HOME=" + home_ + "/.local/share",
                                     "XDG_CACHE_HOME=" + home_ + "/.cache",
                                     "GTK_USE_PORTAL=0",
                                     "GDK_BACKEND=x11",
                                     "NO_AT_BRIDGE=1",
                                     "GSETTINGS_BACKEND=memory",
                                     "GIO_USE_VFS=local",
                                     "DBUS_SESSION_BUS_ADDRESS=unix:path=" + home_ + "/no-bus",
                                     EMBOSSA_BIN,
                                     "--desktop",
                                     "--"};
    argv.insert(argv.end(), pictures.begin(), pictures.end());
    return argv;
  }

  // Opens the viewer in desktop mode on picture from dir and waits until it
  // shows the sample picture. prefix runs before it (another user).
  ::testing::AssertionResult open_desktop(const std::string& dir, const std::string& picture,
                                          const std::vector<std::string>& prefix = {}) {
    std::vector<std::string> argv = prefix;
    const std::vector<std::string> rest = command({picture});
    argv.insert(argv.end(), rest.begin(), rest.end());
    viewer_.program = argv[0];
    const ::testing::AssertionResult opened =
        open_viewer(dir, std::vector<std::string>(argv.begin() + 1, argv.end()), "",
                    picture + " - Embossa", sample_.width, sample_.height, &viewer_);
    if (!opened) return opened;
    return wait_for_picture(viewer_.window, sample_);
  }

  std::string home_;
  std::string pics_;  // the pictures' folder, as the viewer names it
};

// Polls until the child's standard output holds text.
::testing::AssertionResult wait_for_output(const ChildProcess& child, const std::string& text) {
  const Clock::time_point deadline = deadline_after(kWaitSeconds);
  while (child_stdout(child).find(text) == std::string::npos) {
    if (Clock::now() > deadline)
      return ::testing::AssertionFailure() << "standard output \"" << child_stdout(child)
                                           << "\" never held \"" << text << "\"";
    pause_ms(50);
  }
  return ::testing::AssertionSuccess();
}

// A window manager of the test's own, as small as one can be: on a
// connection and a thread of its own it takes the map and configure requests
// of the root's children, notes the class each window has when its map is
// asked for, as a window manager reads it then, and grants both.
class MapWatcher {
 public:
  bool start() {
    display_ = XOpenDisplay(nullptr);
    if (!display_) return false;
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureRedirectMask);
    XSync(display_, False);
    thread_ = std::thread([this] { watch(); });
    return true;
  }
  ~MapWatcher() {
    if (!display_) return;
    stopping_ = true;
    thread_.join();
    XCloseDisplay(display_);
  }
  // "name/class" of each window at its map request, "none" without one.
  std::vector<std::string> classes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return classes_;
  }

 private:
  void watch() {
    while (!stopping_) {
      while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        take(event);
      }
      pause_ms(5);
    }
  }
  void take(const XEvent& event) {
    if (event.type == MapRequest) {
      XClassHint hint = {nullptr, nullptr};
      std::string seen = "none";
      if (XGetClassHint(display_, event.xmaprequest.window, &hint)) {
        seen = std::string(hint.res_name) + "/" + hint.res_class;
        XFree(hint.res_name);
        XFree(hint.res_class);
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        classes_.push_back(seen);
      }
      XMapWindow(display_, event.xmaprequest.window);
    } else if (event.type == ConfigureRequest) {
      const XConfigureRequestEvent& asked = event.xconfigurerequest;
      XWindowChanges changes = {};
      changes.x = asked.x;
      changes.y = asked.y;
      changes.width = asked.width;
      changes.height = asked.height;
      XConfigureWindow(display_, asked.window,
                       static_cast<unsigned int>(asked.value_mask) & (CWX | CWY | CWWidth | CWHeight),
                       &changes);
    }
    XFlush(display_);
  }

  Display* display_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::vector<std::string> classes_;
};

// Gives the dialog the keyboard and moves the focus on by one widget.
::testing::AssertionResult focus_next(unsigned long dialog) {
  return xdotool({"windowfocus", "--sync", std::to_string(dialog), "key", "Tab"});
}

// Polls until the PRIMARY selection holds text.
::testing::AssertionResult wait_for_selection(const std::string& text) {
  const Clock::time_point deadline = deadline_after(kWaitSeconds);
  std::string seen;
  while (Clock::now() < deadline) {
    seen = primary_selection();
    if (seen == text) return ::testing::AssertionSuccess();
    pause_ms(50);
  }
  return ::testing::AssertionFailure() << "the selection holds \"" << seen << "\", not \""
                                       << text << "\"";
}

}  // namespace

// The path typed into the chooser's location entry, Enter: the viewer opens
// it. The console is never asked.
TEST_F(DesktopMode, ChooserOpensThePictureTypedIntoIt) {
  const std::string picture = path("pics/") + kPicture;
  ASSERT_TRUE(start_process(command({}), path("work"), "", &viewer_.process));
  std::string why;
  const unsigned long chooser = wait_for_window(kChooserTitle, &viewer_.process, &why);
  ASSERT_NE(chooser, 0u) << why << "; stderr: " << child_stderr(viewer_.process);
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", std::to_string(chooser), "key", "ctrl+l"}));
  pause_ms(300);
  ASSERT_TRUE(xdotool({"type", "--delay", "20", picture}));
  pause_ms(500);  // the entry's completion settles before Enter
  ASSERT_TRUE(xdotool({"key", "Return"}));
  viewer_.window = wait_for_window(picture + " - Embossa", &viewer_.process, &why);
  ASSERT_NE(viewer_.window, 0u) << why << "; stderr: " << child_stderr(viewer_.process);
  ASSERT_TRUE(xdotool({"windowmove", "--sync", std::to_string(viewer_.window), "0", "0"}));
  ASSERT_TRUE(wait_for_size(viewer_.window, sample_.width, sample_.height));
  EXPECT_TRUE(wait_for_picture(viewer_.window, sample_));
  EXPECT_TRUE(visible_windows(kChooserTitle).empty());
  EXPECT_EQ(child_stdout(viewer_.process), "");
}

TEST_F(DesktopMode, CancellingTheChooserEndsAsAnEmptyPathDoes) {
  ChildProcess child;
  ASSERT_TRUE(start_process(command({}), path("work"), "", &child));
  std::string why;
  const unsigned long chooser = wait_for_window(kChooserTitle, &child, &why);
  ASSERT_NE(chooser, 0u) << why;
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", std::to_string(chooser), "key", "Escape"}));
  const bool ended = wait_for_exit(&child, kWaitSeconds);
  stop_process(&child);
  ASSERT_TRUE(ended) << "the viewer is still running";
  EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == kStatusNoPicture)
      << describe_status(child.status);
  EXPECT_EQ(child_stdout(child), "");
  EXPECT_EQ(child_stderr(child), "");
}

// The dialog shows what standard error says, under a heading naming the
// file; its texts are read back through the selection a focused label
// makes. Closing it ends the viewer with the console's status.
TEST_F(DesktopMode, PicturesThatCantBeShownAreReportedInADialog) {
  PngFixture grey;
  grey.width = grey.height = 8;
  grey.colour_type = kPngGrey;
  grey.samples = png_fixture_pattern(8, 8, 1, 8);
  ASSERT_TRUE(write_file(path("grey.png"), encode_png_fixture(grey)));
  PngFixture colour = grey;
  colour.colour_type = kPngRgb;
  colour.samples = png_fixture_pattern(8, 8, 3, 8);
  const std::vector<std::uint8_t> whole = encode_png_fixture(colour);
  ASSERT_TRUE(write_file(path("cut.png"),
                         std::vector<std::uint8_t>(whole.begin(), whole.begin() + whole.size() / 2)));
  ASSERT_EQ(mkdir(path("folder.jpg").c_str(), 0755), 0);
  struct Case {
    const char* picture;
    std::string err;
    bool err_is_prefix;  // perror's error text follows
  };
  const Case cases[] = {
      {"grey.png", kTruecolorRefusal, true},
      {"cut.png", "embossa: cut.png: can't read the PNG picture: the file ends too early\n", false},
      {"folder.jpg", "Empty input file\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    ChildProcess child;
    ASSERT_TRUE(start_process(command({c.picture}), dir_, "", &child));
    std::string why;
    const unsigned long dialog = wait_for_window(kErrorTitle, &child, &why);
    ASSERT_NE(dialog, 0u) << why << "; stderr: " << child_stderr(child);
    const std::string err = child_stderr(child);
    if (c.err_is_prefix)
      EXPECT_EQ(err.substr(0, c.err.size()), c.err);
    else
      EXPECT_EQ(err, c.err);
    ASSERT_TRUE(focus_next(dialog));
    EXPECT_TRUE(wait_for_selection(std::string("Embossa can't show ") + c.picture));
    ASSERT_TRUE(focus_next(dialog));
    EXPECT_TRUE(wait_for_selection(err.substr(0, err.size() - 1)));
    EXPECT_FALSE(has_ended(child)) << "the viewer ended with its dialog open";
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", std::to_string(dialog), "key", "Escape"}));
    const bool ended = wait_for_exit(&child, kWaitSeconds);
    stop_process(&child);
    ASSERT_TRUE(ended) << "the viewer is still running";
    EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == kStatusNoPicture)
        << describe_status(child.status);
    EXPECT_EQ(child_stdout(child), "");
    EXPECT_EQ(child_stderr(child), err) << "the dialog added to the console";
  }
}

// Run from another folder, named by a relative path: the capture and the
// recording go beside the picture, and the console names their whole paths.
TEST_F(DesktopMode, CapturesAndRecordingsGoBesideThePicture) {
  ASSERT_TRUE(open_desktop(path("work"), std::string("../pics/") + kPicture));
  ASSERT_TRUE(press_key(viewer_, "Return"));
  ASSERT_TRUE(wait_for_output(viewer_.process, "Image Captured as "));
  ASSERT_TRUE(press_key(viewer_, "r"));
  ASSERT_TRUE(press_left(viewer_, 300, 200));
  pause_ms(300);
  ASSERT_TRUE(move_pointer(viewer_, 340, 220));
  pause_ms(300);
  ASSERT_TRUE(release_left(viewer_));
  ASSERT_TRUE(press_key(viewer_, "r"));
  const std::string saved = "Recording saved as " + pics_ + "/capture100.mp4 (";
  EXPECT_TRUE(wait_for_output(viewer_.process, saved)) << child_stderr(viewer_.process);
  const std::string out = child_stdout(viewer_.process);
  EXPECT_EQ(out.rfind("Image Captured as " + pics_ + "/capture100.jpeg\n", 0), 0u) << out;
  EXPECT_NE(out.find(saved), std::string::npos) << out;
  EXPECT_TRUE(file_exists(pics_ + "/capture100.mp4"));
  EXPECT_TRUE(file_exists(pics_ + "/capture100.path"));
  EXPECT_EQ(files_under(path("work")), std::vector<std::string>{});
}

// A picture folder that can't be written sends captures to the Pictures
// folder, or, without one, to the home folder. root may write anywhere, so
// then the viewer runs as nobody.
TEST_F(DesktopMode, UnwritablePictureFolderSendsCapturesToPicturesOrHome) {
  std::vector<std::string> as_user;
  if (geteuid() == 0) {
    as_user = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    for (const std::string& folder : {home_, home_ + "/.config", home_ + "/Bilder"})
      ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(chmod(path("pics").c_str(), 0555), 0);
  struct Case {
    const char* what;
    bool pictures_folder;
    std::string lands_in;
  };
  const Case cases[] = {
      {"Pictures folder", true, home_ + "/Bilder"},
      {"home folder", false, home_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Named in user-dirs.dirs but gone.
    if (!c.pictures_folder) {
      ASSERT_EQ(rename((home_ + "/Bilder").c_str(), (home_ + "/gone").c_str()), 0);
    }
    ASSERT_TRUE(open_desktop(path("work"), path("pics/") + kPicture, as_user));
    ASSERT_TRUE(press_key(viewer_, "Return"));
    const std::string capture = c.lands_in + "/capture100.jpeg";
    EXPECT_TRUE(wait_for_output(viewer_.process, "\n"));
    EXPECT_EQ(child_stdout(viewer_.process), "Image Captured as " + capture + "\n");
    EXPECT_TRUE(file_exists(capture));
    EXPECT_FALSE(file_exists(path("pics/capture100.jpeg")));
    close_viewer(&viewer_);
  }
}

// What the window manager reads: the class, the title in UTF-8 beside the
// title freeglut sets, and the icon in every size the program finds from
// its own folder: the build tree's, an install's, or none for a program
// copied away from both, which then says nothing about it.
TEST_F(DesktopMode, WindowTellsTheWindowManagerItsClassNameAndIcon) {
  ASSERT_TRUE(write_string(path(kPicture), read_string(path("sample.jpg"))));
  ASSERT_TRUE(install_build_tree(path("stage"), "/usr"));
  ASSERT_EQ(mkdir(path("alone").c_str(), 0755), 0);
  ASSERT_TRUE(copy_program(EMBOSSA_BIN, path("alone/embossa")));
  struct Case {
    const char* what;
    std::string program;
    bool icon;
  };
  const Case cases[] = {
      {"build tree", EMBOSSA_BIN, true},
      {"installed", path("stage/usr/bin/embossa"), true},
      {"copied alone", path("alone/embossa"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    viewer_.program = c.program;
    const std::string title = std::string(kPicture) + " - Embossa";
    ASSERT_TRUE(open_viewer(dir_, {kPicture}, "", title, sample_.width, sample_.height, &viewer_));
    EXPECT_EQ(window_name(viewer_.window), title);  // the title as it always was
    ChildProcess xprop;
    ASSERT_TRUE(run_to_end({"env", "LC_ALL=C.UTF-8", "xprop", "-len", "4000000", "-id",
                            std::to_string(viewer_.window), "WM_CLASS", "_NET_WM_NAME",
                            "_NET_WM_ICON"},
                           dir_, kWaitSeconds, &xprop));
    const std::string said = child_stdout(xprop);
    EXPECT_NE(said.find("WM_CLASS(STRING) = \"embossa\", \"Embossa\"\n"), std::string::npos)
        << said.substr(0, 400);
    EXPECT_NE(said.find("_NET_WM_NAME(UTF8_STRING) = \"" + title + "\"\n"), std::string::npos)
        << said.substr(0, 400);
    for (const char* size : {"Icon (48 x 48):", "Icon (128 x 128):", "Icon (256 x 256):"})
      EXPECT_EQ(said.find(size) != std::string::npos, c.icon) << size;
    if (!c.icon) {
      EXPECT_NE(said.find("_NET_WM_ICON:  not found."), std::string::npos) << said;
    }
    EXPECT_EQ(child_stderr(viewer_.process), "");
    close_viewer(&viewer_);
  }
}

// freeglut asks for the map before the class is set: where a window manager
// takes the map requests, the window is asked for again once it has its
// class, so that the window manager takes it on as Embossa's.
TEST_F(DesktopMode, WindowManagerMeetsTheClassAtTheMapRequest) {
  MapWatcher watcher;
  ASSERT_TRUE(watcher.start());
  ASSERT_TRUE(open_sample());
  const std::vector<std::string> classes = watcher.classes();
  ASSERT_FALSE(classes.empty());
  EXPECT_EQ(classes.back(), "embossa/Embossa");
}
