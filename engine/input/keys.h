#pragma once
// Key codes. Printable keys use their character code (letters lower-case, digits as ASCII);
// the others use the game's fixed numbers. Settings store keys as these numbers, so any int
// converts to a KeyCode, and a code not listed here is still a key that can be held.

namespace engine::input {

enum class KeyCode : int {
  None = 0,
  Backspace = 8,
  Tab = 9,
  Return = 13,
  Escape = 27,
  Space = 32,

  Digit0 = '0', Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,

  A = 'a', B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,

  KeypadEnter = 271,
  ArrowUp = 273,
  ArrowDown = 274,
  ArrowRight = 275,
  ArrowLeft = 276,
  F1 = 282,
  F2 = 283,
  RightShift = 303,
  LeftShift = 304,
  RightControl = 305,
  LeftControl = 306,
  LeftAlt = 308,
};

static_assert(static_cast<int>(KeyCode::Digit9) == 57);
static_assert(static_cast<int>(KeyCode::Z) == 122);

}  // namespace engine::input
