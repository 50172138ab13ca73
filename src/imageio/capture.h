// Saving the last rendered relief under the next free capture file name.
#pragma once

#include <climits>
#include <cstddef>

#include "base/failure.h"
#include "base/picture.h"
#include "base/settings.h"

// Room for a folder, "/capture", any number, an extension of up to 8
// characters and the zero.
constexpr int kCaptureNameMax = PATH_MAX + 32;

// A capture's name is "capture", its number as "%3d" and the format's
// extension (".jpeg", ".bmp" or ".png"). Captures go into folder, or into the
// working directory when folder is null or empty; there the names are bare
// ("capture100.jpeg"), in a folder they are paths ("FOLDER/capture100.jpeg").

// Claims one number for a capture made of several files, one per extension
// (".webp", ".path"): the first number from 100 on under which every name is
// free, each claimed by creating it exclusively and empty, so no existing
// file is ever replaced. Fills names[i] for extensions[i] and *number and
// returns true; returns false when a name can't be created for a reason
// other than being taken. Nothing stays claimed then, *number is the one
// that failed, names[0] its first name, and the reason is the system's
// error alone, for the caller to name the capture: the errno of the call
// that failed, ENAMETOOLONG for a name too long for kCaptureNameMax.
bool claim_capture_names(const char* folder, const char* const* extensions, int count,
                         char (*names)[kCaptureNameMax], int* number, Failure* why);

// What a capture is written as.
struct CaptureSettings {
  int format = kCaptureJpeg;                 // a CaptureFormat
  int quality = kJpegQualityRange.start;     // JPEG quality 0..100
};

// Writes relief in folder, under the first number from 100 on whose name no
// file has; numbers are counted per extension. An existing
// file is never replaced: the name is claimed by exclusive creation before
// the writer fills it. Fills *number and name (kCaptureNameMax bytes) with
// the name used or tried, and returns true when the file was written; false
// with the reason otherwise, no capture file left behind.
bool capture_image(const Picture& relief, const CaptureSettings& settings, const char* folder,
                   int* number, char* name, Failure* why);
