// The commands that the keys and the pop-up menus share, each acknowledged by
// its overlay message, and the ticker texts they scroll.
#pragma once

#include <cstddef>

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
void format_info(char* out, std::size_t size);

void command_capture();
[[noreturn]] void command_quit();
void command_load_palette(int index);         // a digit 0..9, or -1 for the next
// The stepped settings move by steps (+1 or -1) of their range's step.
void command_step_transparency(int steps);
void command_step_damping(int steps);
void refuse_damping();                        // the answer while the light map is on
void command_step_quality(int steps);
void command_set_capture_format(int format);  // a CaptureFormat
void command_toggle_full_screen();
void command_toggle_glass();
void command_toggle_light_map();
void command_toggle_persistence(const OnOffTexts& texts);
void command_toggle_info();                   // the general-information ticker
void command_toggle_about();
void command_toggle_help();
void restore_defaults();  // every setting but quality and full screen back to its start
