#pragma once

#include <span>
#include <string_view>

// A window's stored layout, as the build step that reads its form file
// emits it: the same for every toolkit. Texts are UTF-8; places and sizes are
// pixels at 96 dots per inch.

enum class ControlKind { kEdit, kButton };

enum class TFormBorderStyle { bsSizeable, bsSingle };

// Which buttons the window's frame has.
enum TBorderIcons : unsigned {
  biSystemMenu = 1,
  biMinimize = 2,
  biMaximize = 4,
};

enum class TColor { clWindow, clBtnFace };

struct LayoutRect {
  int left, top, width, height;
};

struct ControlLayout {
  ControlKind kind;
  std::string_view name;
  LayoutRect bounds;
  std::string_view text;      // the edit box's starting text or the button's caption
  std::string_view on_click;  // the name of the form's handler, or empty
  // What assistive technologies call the control, or empty: for an edit box,
  // the prompt that no visible label shows.
  std::string_view accessible_name;
};

struct FormLayout {
  std::string_view class_name;
  std::string_view name;
  int left, top;                    // the window's place on the screen
  int client_width, client_height;  // the room inside its frame
  std::string_view caption;
  std::string_view font_name;
  int font_points;
  TFormBorderStyle border_style;
  unsigned border_icons;  // TBorderIcons
  TColor color;
  std::string_view icon;                    // the icon's file, a Qt resource beside the form file
  std::string_view icon_resource;           // the same icon's name among the Windows resources
  std::span<const ControlLayout> controls;  // in tab order: the first holds the focus at start
};
