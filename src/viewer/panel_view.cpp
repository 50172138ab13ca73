// The keys panel in GLUT's bitmap fonts. Each frame that shows it lays it
// out afresh for the window's size, so a reshape needs nothing more.
#include "viewer/panel_view.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include <GL/freeglut.h>

#include "ui/keys.h"
#include "viewer/textures.h"

struct PanelFont {
  void* font;
  int line_height;  // pixels from one baseline to the next
  int descent;      // pixels the font reaches below its baseline
};

// Largest first: the layout takes the first that fits.
static const PanelFont kPanelFonts[] = {
    {GLUT_BITMAP_HELVETICA_18, 23, 5},
    {GLUT_BITMAP_HELVETICA_12, 16, 3},
    {GLUT_BITMAP_HELVETICA_10, 13, 3},
};
constexpr int kFontCount = sizeof kPanelFonts / sizeof kPanelFonts[0];
constexpr int kMostColumns = 3;

constexpr int kPadding = 12;    // between the panel's edge and its text
constexpr int kMargin = 8;      // between the window's edge and a panel that fits
constexpr int kNameGap = 16;    // between a key's name and what it does
constexpr int kColumnGap = 32;  // between two columns of lines

// The bitmap fonts hold Latin-1 and the lines are UTF-8: the characters
// beyond Latin-1 that the texts use are shown as these.
struct StandIn {
  const char* utf8;
  const char* shown;
};
static const StandIn kStandIns[] = {
    {"\u2013", "-"},    // en dash
    {"\u2014", "-"},    // em dash
    {"\u2026", "..."},  // ellipsis
};

static int sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  return (lead & 0xF8) == 0xF0 ? 4 : 1;
}

// One UTF-8 character at text, of length bytes, as the font shows it.
static std::string font_character(const char* text, int length) {
  const unsigned char lead = static_cast<unsigned char>(text[0]);
  if (length == 1) return lead < 0x80 ? std::string(1, text[0]) : "?";
  if (length == 2 && lead <= 0xC3)
    return std::string(1, static_cast<char>(((lead & 0x03) << 6) | (text[1] & 0x3F)));
  for (const StandIn& stand_in : kStandIns)
    if (std::strncmp(text, stand_in.utf8, length) == 0 &&
        static_cast<int>(std::strlen(stand_in.utf8)) == length)
      return stand_in.shown;
  return "?";
}

static std::string font_text(const char* utf8) {
  std::string shown;
  const int size = static_cast<int>(std::strlen(utf8));
  for (int i = 0; i < size;) {
    int length = sequence_length(static_cast<unsigned char>(utf8[i]));
    if (i + length > size) length = 1;
    shown += font_character(utf8 + i, length);
    i += length;
  }
  return shown;
}

// The panel's texts in the font's characters.
struct PanelTexts {
  std::string title;
  std::vector<std::string> names, does;
};

static PanelTexts panel_texts() {
  PanelTexts texts;
  texts.title = font_text(keys_panel_title);
  for (const PanelLine& line : keys_panel_lines()) {
    texts.names.push_back(font_text(line.name));
    texts.does.push_back(font_text(line.does));
  }
  return texts;
}

static int text_width(void* font, const std::string& text) {
  return glutBitmapLength(font, reinterpret_cast<const unsigned char*>(text.c_str()));
}

static int widest(void* font, const std::vector<std::string>& texts) {
  int most = 0;
  for (const std::string& text : texts) {
    const int width = text_width(font, text);
    if (width > most) most = width;
  }
  return most;
}

// Where the descriptions start within a column, and a column's width.
struct ColumnWidths {
  int name, column;
};

static ColumnWidths column_widths(void* font, const PanelTexts& texts) {
  const int name = widest(font, texts.names) + kNameGap;
  return {name, name + widest(font, texts.does)};
}

// The panel's size in font and columns, its top-left corner left at 0, 0.
static PanelLayout layout_with(const PanelTexts& texts, int font, int columns) {
  const PanelFont& f = kPanelFonts[font];
  const ColumnWidths widths = column_widths(f.font, texts);
  PanelLayout layout;
  layout.font = font;
  layout.columns = columns;
  const int count = static_cast<int>(texts.names.size());
  layout.rows = (count + columns - 1) / columns;
  int width = columns * widths.column + (columns - 1) * kColumnGap;
  const int title = text_width(f.font, texts.title);
  if (title > width) width = title;
  // The title's line, half a line's space, then the rows.
  const int height = (layout.rows + 1) * f.line_height + f.line_height / 2;
  layout.box = {0, -(height + 2 * kPadding) + 1, width + 2 * kPadding - 1, 0};
  return layout;
}

static int box_width(const PixelBox& box) { return box.x1 - box.x0 + 1; }
static int box_height(const PixelBox& box) { return box.y1 - box.y0 + 1; }

// Moves the panel so that its top-left corner is at x, top (window pixels,
// y up).
static void place(PanelLayout* layout, int x, int top) {
  const int width = box_width(layout->box), height = box_height(layout->box);
  layout->box = {x, top - height + 1, x + width - 1, top};
}

static bool fits_in(const PanelLayout& layout, int window_width, int window_height) {
  return box_width(layout.box) <= window_width - 2 * kMargin &&
         box_height(layout.box) <= window_height - 2 * kMargin;
}

// The smallest font, in as many columns as the window is wide enough for.
static PanelLayout cut_off_layout(const PanelTexts& texts, int window_width) {
  PanelLayout layout = layout_with(texts, kFontCount - 1, 1);
  for (int columns = 2; columns <= kMostColumns; ++columns) {
    const PanelLayout wider = layout_with(texts, kFontCount - 1, columns);
    if (box_width(wider.box) <= window_width) layout = wider;
  }
  return layout;
}

static PanelLayout layout_for(const PanelTexts& texts, int window_width, int window_height) {
  for (int font = 0; font < kFontCount; ++font)
    for (int columns = 1; columns <= kMostColumns; ++columns) {
      PanelLayout layout = layout_with(texts, font, columns);
      if (!fits_in(layout, window_width, window_height)) continue;
      layout.fits = 1;
      place(&layout, (window_width - box_width(layout.box)) / 2,
            window_height - 1 - (window_height - box_height(layout.box)) / 2);
      return layout;
    }
  PanelLayout layout = cut_off_layout(texts, window_width);
  place(&layout, 0, window_height - 1);
  return layout;
}

PanelLayout keys_panel_layout(int window_width, int window_height) {
  return layout_for(panel_texts(), window_width, window_height);
}

static void draw_text(void* font, int x, int y, const std::string& text) {
  glRasterPos2i(x, y);
  for (char c : text) glutBitmapCharacter(font, static_cast<unsigned char>(c));
}

static void draw_box(const PixelBox& box) {
  glColor3ub(24, 24, 28);
  glRecti(box.x0, box.y0, box.x1 + 1, box.y1 + 1);
  glColor3ub(150, 150, 160);
  glBegin(GL_LINE_LOOP);
  glVertex2f(box.x0 + 0.5f, box.y0 + 0.5f);
  glVertex2f(box.x1 + 0.5f, box.y0 + 0.5f);
  glVertex2f(box.x1 + 0.5f, box.y1 + 0.5f);
  glVertex2f(box.x0 + 0.5f, box.y1 + 0.5f);
  glEnd();
}

// A line whose start lies outside the window is not drawn at all (its
// raster position is invalid): the rows of a panel cut off at the bottom go.
static void draw_lines(const PanelTexts& texts, const PanelLayout& layout) {
  const PanelFont& f = kPanelFonts[layout.font];
  const ColumnWidths widths = column_widths(f.font, texts);
  const int left = layout.box.x0 + kPadding;
  const int first_baseline = layout.box.y1 - kPadding - f.line_height + f.descent;
  glColor3ub(255, 255, 255);
  draw_text(f.font, left, first_baseline, texts.title);
  const int rows_top = first_baseline - f.line_height - f.line_height / 2;
  for (std::size_t i = 0; i < texts.names.size(); ++i) {
    const int column = static_cast<int>(i) / layout.rows, row = static_cast<int>(i) % layout.rows;
    const int x = left + column * (widths.column + kColumnGap);
    const int y = rows_top - row * f.line_height;
    glColor3ub(255, 210, 90);
    draw_text(f.font, x, y, texts.names[i]);
    glColor3ub(235, 235, 235);
    draw_text(f.font, x + widths.name, y, texts.does[i]);
  }
}

void draw_keys_panel(const ViewerState& s) {
  if (!s.keys_panel) return;
  const PanelTexts texts = panel_texts();
  const PanelLayout layout = layout_for(texts, s.window_width, s.window_height);
  push_pixel_projection(s);
  draw_box(layout.box);
  draw_lines(texts, layout);
  pop_pixel_projection();
}
