#pragma once
// In-place field input: a form field edited where it stands, with a cursor that moves
// within the field and an insert state, the way the definition editor's forms are edited.
//
// A display pass only prints the prompt at P and returns an empty entry. Otherwise the
// entry (the initial entry padded with the fill character, byte 250 "·", or cut to the
// width; its spaces shown as fill characters too) stands right after the prompt in the
// title colours, with the cursor on position c (from 1). The insert state starts off on
// every field (the Ins key switches it); the cursor shows it: scan lines 5-9 with insert
// on, the usual underline with it off. Keys:
//   "?" in a field wider than 30: the caller's lookup runs; the three characters it
//     returns go in at c (inserted or overwriting) and c moves three places on;
//   the exit key: the entry is the exit key, returned at once as the field stands;
//   Esc: the whole field becomes fill characters and c = 1;
//   Right / Left: c moves within the field;
//   Backspace and Up: c - 1; at c = 1 the input ends with the upward flag;
//   Down and Enter: the input ends;
//   "?" as the first key of a field of width 30 or less: the entry is "?" (a lookup);
//   Delete: the character at c goes, a fill character comes in at the end;
//   a printable character (space to "~", a-z as A-Z, space as the fill character) goes in
//     at c and c moves on; past the last position the input ends by itself.
// On ending (but for the exit key) the fill characters become spaces, trailing spaces go,
// and the entry is printed at the field padded with spaces, in the normal colours; the
// cursor is hidden.

#include <functional>
#include <string>

namespace kps {

class Runtime;

inline constexpr char kInPlaceFill = '\xFA';  // ·
inline constexpr int kLookupFieldWidth = 30;  // wider fields offer the caller's lookup

struct InPlaceRequest {
  std::string prompt{};
  std::string entry{};  // the initial entry
  int width = 1;
  int position = 0;  // P of the prompt, see fieldPosition()
  bool displayPass = false;
  // "?" in a field wider than 30: what to put in at the cursor (empty: nothing).
  std::function<std::string()> lookup{};
};

struct InPlaceResult {
  std::string entry{};  // ExitKey when the exit key was pressed; "?" for a lookup
  bool upward = false;
  bool exitKey = false;
};

InPlaceResult editInPlace(Runtime& runtime, const InPlaceRequest& request);

}  // namespace kps
