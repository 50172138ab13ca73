// What an install of the build tree holds, the files under a folder, and
// reliefs rendered by a given embossa-render in a given folder: shared by
// the install and package tests.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e_process.h"

// The files an install puts under its prefix, relative to it, sorted.
std::vector<std::string> installed_files();
// The files (not folders) under root, relative to it, sorted; symbolic
// links count as files.
std::vector<std::string> files_under(const std::string& root);

// Runs `cmake --install` of the build tree with this prefix; into destdir
// when it isn't empty, with no DESTDIR at all otherwise.
::testing::AssertionResult install_build_tree(const std::string& destdir,
                                              const std::string& prefix);

// Runs program (an embossa-render) in folder on picture with options,
// writing a BMP file, and gives back its bytes and what it said on stderr.
::testing::AssertionResult render_bmp(const std::string& program, const std::string& folder,
                                      const std::vector<std::string>& options,
                                      const std::string& picture, std::string* bmp,
                                      std::string* err);

// The last line of text, without its newline.
std::string last_line(const std::string& text);
