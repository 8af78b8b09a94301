#pragma once
// The immediate-mode GUI: wrappers over Dear ImGui for code that draws in GuiStep.
//
// Each device has its own library context (one font atlas shared by all). The pass opens the
// device's frame just before the GuiStep hooks and closes it right after, so the wrappers work
// only inside GuiStep: called anywhere else they do nothing (and log once per device). What a
// wrapper opens it closes at the end of the pass if the caller did not, so the library never
// sees an unbalanced frame.
//
// GUI coordinates are pixels from the top-left of the screen (GUIUtility converts); the mouse
// is the first touch, or the mouse when nothing touches. Keys come from the device keyboard:
// KeyDown sees a key pressed this frame until a caller consumes it with UseKey, after which no
// later caller or widget sees it (a consumed Tab never types into a field).

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/keys.h"

namespace engine {
class Device;
}

namespace engine::render {
class Texture;
}

namespace engine::ui {

// A named look: buttons take the style they name, text fields "textfield", labels "label".
struct GUIStyle {
  Color textColor = Color::white;
  bool stretchWidth = false;
};

struct GUISkin {
  std::string name;
  std::map<std::string, GUIStyle, std::less<>> styles;
  // The named style, or null.
  const GUIStyle* Find(std::string_view style) const;
};

// One thing the last pass drew, in GUI coordinates.
struct GUIDrawItem {
  enum class Kind { Area, Label, Button, TextField, Texture };
  Kind kind = Kind::Label;
  Rect rect;
  std::string text;   // label or button text, field name
  std::string style;  // the skin style it was drawn in (none for areas and textures)
  std::weak_ptr<render::Texture> texture;
  Color tint = Color::white;  // GUI colour times the tint, alpha clamped to [0, 1]
};

struct GUI {
  // The colour everything drawn after it is tinted with (stored unclamped).
  static Color color();
  static void SetColor(Color color);
  static std::shared_ptr<const GUISkin> skin();
  static void SetSkin(std::shared_ptr<const GUISkin> skin);

  // Focuses the text field of that name when it is next drawn.
  static void FocusControl(std::string_view name);
  // The name of the text field being edited, or empty.
  static std::string GetNameOfFocusedControl();
  // No field takes typed text until one is focused again.
  static void RemoveKeyboardFocus();

  // The key went down this frame and no one consumed it. Tab also counts when typed as a
  // character.
  static bool KeyDown(input::KeyCode key);
  static void UseKey(input::KeyCode key);

  // A texture in a rect, tinted by the GUI colour and `tint`.
  static void DrawTexture(Rect rect, const std::shared_ptr<render::Texture>& texture, Color tint = Color::white);
  // Text at a rect in the skin's "label" colour.
  static void Label(Rect rect, std::string_view text);

  // The pointer in GUI coordinates, and whether the primary button went down this frame.
  static Vector2 pointerPosition();
  static bool primaryButtonDown();

  // True inside the device's GUI pass.
  static bool inPass();
  // What the device's last pass drew; kept until its next pass ends (the next pass fills the
  // same list in place, so read it between passes).
  static const std::vector<GUIDrawItem>& drawData(Device& device);
};

struct GUILayout {
  static void BeginArea(Rect rect);
  static void EndArea();
  static void BeginHorizontal();
  static void EndHorizontal();
  // A single-line field bound to `text` that fills the row's free width; returns the text.
  // It takes the skin's "textfield" text colour.
  static std::string TextField(std::string_view name, std::string& text);
  // A button as wide as its text (or the row's free width when the style stretches); true on
  // the frame it is clicked.
  static bool Button(std::string_view text, std::string_view style = "button");
  // Text in the skin's "label" colour.
  static void Label(std::string_view text);
};

struct GUIUtility {
  // Screen pixels (bottom-left origin) to GUI pixels (top-left origin) and back.
  static Vector2 ScreenToGUIPoint(Vector2 screen);
  static Vector2 GUIToScreenPoint(Vector2 gui);
  static Rect ScreenToGUIRect(Rect screen);
};

// Makes the device's GUI context and its pass now.
void InstallGui(Device& device);

// The library's frame opens at a device's first wrapper call and then at the start of every
// pass. Testing: with `on` it opens at the start of every pass from the next one, used or not,
// the reference the late opening is compared with.
void SetGuiLibraryEveryPass(Device& device, bool on);

}  // namespace engine::ui
