// What the programs say, word for word, where tests of more than one file
// expect the same text.
#pragma once

#include <string>

// The console prompt for a picture when the command line names none.
inline constexpr char kPathPrompt[] =
    "You didn't specify an image file. The source image must be in JPEG format.\n"
    "Please enter the filename: ";

// Start-up's refusal of a picture that is not RGB, as the console shows it.
inline constexpr char kTruecolorRefusal[] =
    "Sorry embossa currently handles only truecolor images\n: ";

// The report of a palette file that can't be read, as the programs print it
// when there is no palette file; the grey ramp stands in.
inline const std::string kPaletteMissingReport =
    "Palette file could not be loaded.\nCreating a default palette.\n"
    ": No such file or directory\n";

// The first line of the viewer's --help.
inline constexpr char kViewerUsageLine[] = "usage: embossa [OPTION]... [--] [PICTURE]\n";

// The overlay after restoring the defaults, from the D key or the menu.
inline constexpr char kDefaultsLoaded[] = "Defaults Loaded.";

// The overlay after a capture whose working directory has gone.
inline constexpr char kCaptureFailedNoFolder[] =
    "Capture failed: capture100.jpeg: can't create the file: No such file or directory";

// The information ticker for the window fixture (window_fixture.h): its
// 4 x 3 picture in a 640 x 480 window on the recorder's 1600 x 1200 screen.
inline constexpr char kWindowFixtureInfo[] =
    "          Dimension(in pixels):: Source: 4*3, Window: 640*480, Monitor: 1600*1200";
