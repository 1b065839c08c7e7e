#pragma once
// The keyboard: keys from a script first, then from a live source (the terminal). A wait
// blocks without using the CPU; a poll returns an empty text at once when no key is there.
// Without a live source, a wait that finds the script used up throws KeysExhausted: the
// headless run cannot go on.

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace kps {

// A live source of keys, such as the terminal front end.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // The next key, waiting at most `timeout` (forever when empty); nullopt when none came.
  virtual std::optional<std::string> nextKey(std::optional<std::chrono::milliseconds> timeout) = 0;
};

struct KeysExhausted : std::runtime_error {
  KeysExhausted() : std::runtime_error("the key script has no more keys") {}
};

struct KeyScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parses the key script notation: characters type themselves, {Enter} {Esc} {Tab} {Bksp}
// {Up} {Down} {Left} {Right} {PgUp} {PgDn} {Home} {End} {Ins} {Del} {F1}..{F10} in any
// letter case, {{} and {}} the braces. Throws KeyScriptError for an unknown name and for a
// script longer than kMaxKeyScriptBytes.
inline constexpr size_t kMaxKeyScriptBytes = 1024 * 1024;
std::deque<std::string> parseKeyScript(const std::string& script);

class Keyboard {
 public:
  explicit Keyboard(KeySource* live = nullptr) : live_(live) {}
  void addScript(const std::string& script);
  void pushKey(const std::string& key) { script_.push_back(key); }
  // Puts a key just read back, so the next read takes it again.
  void unread(const std::string& key) { script_.push_front(key); }
  void setLiveSource(KeySource* live) { live_ = live; }
  // Called before every blocking wait (the front end presents the screen there).
  void setBeforeWait(std::function<void()> hook) { beforeWait_ = std::move(hook); }

  std::string poll();
  // A poll that takes `key` only. A scripted key stays queued for the waits to come unless
  // it is `key`; with `live`, a key waiting at the live source is taken too, and kept for
  // those waits when it is another one. Without `live` no system call is made.
  bool pollFor(const std::string& key, bool live);
  // Drops the keys waiting at the live source (typed ahead); scripted keys are the answers
  // to the prompts to come and stay.
  void discardTypedAhead();
  std::string wait();
  // Waits at most `timeout`; an empty text when no key came. Counts as waiting.
  std::string waitFor(std::chrono::milliseconds timeout);
  size_t scriptedKeysLeft() const { return script_.size(); }

 private:
  std::optional<std::string> take(std::optional<std::chrono::milliseconds> timeout, bool isWait);

  std::deque<std::string> script_;
  KeySource* live_;
  std::function<void()> beforeWait_;
};

}  // namespace kps
