// The commands that the keys and the pop-up menus share, each acknowledged by
// its overlay message, and the ticker texts they scroll.
#pragma once

#include <cstddef>

#include "ui/viewer_state.h"

// Ticker texts; each begins with ten spaces so every pass starts with a gap.
extern const char about_banner[];
extern const char help_text[];

// The two wordings of the persistence messages: keys and menus differ.
struct OnOffTexts {
  const char* turned_on;
  const char* turned_off;
};
extern const OnOffTexts persistence_key_texts;
extern const OnOffTexts persistence_menu_texts;

// Fills out with the general-information text for the sizes of this moment.
void format_info(const ViewerState& s, char* out, std::size_t size);

void command_capture(ViewerState& s);
// Ends the program, status 0, once the recordings are saved and a level
// being prepared is done with.
[[noreturn]] void command_quit(ViewerState& s);
void command_load_palette(ViewerState& s, int index);  // a digit 0..9, or -1 for the next
// The stepped settings move by steps (+1 or -1) of their range's step.
void command_step_transparency(ViewerState& s, int steps);
void command_step_damping(ViewerState& s, int steps);
void refuse_damping(ViewerState& s);  // the answer while the light map is on
void command_step_quality(ViewerState& s, int steps);
void command_set_capture_format(ViewerState& s, int format);  // a CaptureFormat
void command_toggle_full_screen(ViewerState& s);
void command_toggle_glass(ViewerState& s);
void command_toggle_light_map(ViewerState& s);
void command_toggle_persistence(ViewerState& s, const OnOffTexts& texts);
void command_toggle_normal_lit(ViewerState& s);
void command_toggle_white_light(ViewerState& s);
void command_step_light_height(ViewerState& s, int steps);
// The normal, height and AO maps of the level shown, beside the captures:
// capture100_n.png, capture100_h.png and capture100_ao.png under the
// next number free for all three.
void command_save_maps(ViewerState& s);
void command_toggle_info(ViewerState& s);  // the general-information ticker
void command_toggle_about(ViewerState& s);
void command_toggle_help(ViewerState& s);
// Every setting but quality and full screen back to its start.
void restore_defaults(ViewerState& s);
