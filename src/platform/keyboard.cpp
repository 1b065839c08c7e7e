/*
 * Splits a key script into single keys, queues them and hands them out before asking the live
 * source. poll(), wait(), waitFor() and discardTypedAhead() go through take(), which holds the
 * rule of script first, then live source, then KeysExhausted for a wait. pollFor() looks at the
 * queue and the live source itself, because it must leave a key that does not match.
 */
#include "platform/keyboard.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/error.h"
#include "platform/keys.h"
#include "platform/letter_case.h"

namespace kps {
namespace {

// Built once, on the first call. The names are in small letters because the parser lowers a name
// before the lookup: "{F10}" is looked up as "f10" and gives byte 0 and scan code 68.
const std::map<std::string, std::string>& namedKeys() {
  static const std::map<std::string, std::string> keys = [] {
    std::map<std::string, std::string> k = {{"enter", key::kEnter},
                                            {"esc", key::kEsc},
                                            {"tab", key::kTab},
                                            {"bksp", key::kBackspace},
                                            {"up", key::kUp},
                                            {"down", key::kDown},
                                            {"left", key::kLeft},
                                            {"right", key::kRight},
                                            {"pgup", key::kPgUp},
                                            {"pgdn", key::kPgDn},
                                            {"home", key::kHome},
                                            {"end", key::kEnd},
                                            {"ins", key::kIns},
                                            {"del", key::kDel},
                                            {"{", "{"},
                                            {"}", "}"}};
    for (int n = 1; n <= 10; ++n) k["f" + std::to_string(n)] = key::function(n);
    return k;
  }();
  return keys;
}

}  // namespace

std::deque<std::string> parseKeyScript(const std::string& script) {
  if (script.size() > kMaxKeyScriptBytes)
    throw KeyScriptError("key script longer than " + std::to_string(kMaxKeyScriptBytes) +
                         " characters");
  std::deque<std::string> keys;
  size_t i = 0;
  while (i < script.size()) {
    if (script[i] != '{') {
      keys.emplace_back(1, script[i++]);
      continue;
    }
    // "{{}" and "{}}" hold a brace as their name; otherwise the name ends at the next "}".
    size_t close = script.find('}', i + 2);
    if (i + 1 < script.size() && script[i + 1] == '}') close = i + 2;
    // A script that ends in "{}" puts close one past the last character, so it counts as unclosed
    // too.
    if (close == std::string::npos || close >= script.size())
      throw KeyScriptError("unclosed key name in key script at character " + std::to_string(i + 1));
    // For "{Up}" at i = 0, close is 3, the name is the two characters from 1, and reading goes on
    // at 4.
    std::string name = script.substr(i + 1, close - i - 1);
    auto found = namedKeys().find(lowerCase(name));
    if (found == namedKeys().end())
      throw KeyScriptError("unknown key name {" + printable(name) + "} in key script");
    keys.push_back(found->second);
    i = close + 1;
  }
  return keys;
}

// The whole script is parsed before the first key is queued, so a script that throws adds nothing.
void Keyboard::addScript(const std::string& script) {
  for (auto& k : parseKeyScript(script)) script_.push_back(std::move(k));
}

std::optional<std::string> Keyboard::take(std::optional<std::chrono::milliseconds> timeout,
                                          bool isWait) {
  // A scripted key is there at once: the timeout plays no part and the hook before a wait is not
  // called.
  if (!script_.empty()) {
    std::string next = std::move(script_.front());
    script_.pop_front();
    return next;
  }
  if (live_ == nullptr) {
    if (isWait) throw KeysExhausted();
    return std::nullopt;
  }
  if (isWait && beforeWait_) beforeWait_();
  return live_->nextKey(timeout);
}

std::string Keyboard::poll() {
  return take(std::chrono::milliseconds(0), false).value_or(std::string());
}

bool Keyboard::pollFor(const std::string& key, bool live) {
  if (!script_.empty() && script_.front() == key) {
    script_.pop_front();
    return true;
  }
  if (!live || live_ == nullptr) return false;
  std::optional<std::string> typed = live_->nextKey(std::chrono::milliseconds(0));
  if (!typed) return false;
  if (*typed == key) return true;
  // It goes to the back, behind scripted keys still queued, and keys kept this way come out in the
  // order they were typed.
  script_.push_back(std::move(*typed));
  return false;
}

void Keyboard::discardTypedAhead() {
  // The queue is tested first because poll() would take scripted keys before live ones.
  while (script_.empty() && !poll().empty()) {
  }
}

std::string Keyboard::wait() {
  // The live source may come back without a key even with no timeout, so it is asked again;
  // KeysExhausted ends the loop when there is no source.
  for (;;) {
    if (auto k = take(std::nullopt, true)) return *k;
  }
}

// Without a live source an empty script throws KeysExhausted here at once, whatever the timeout.
std::string Keyboard::waitFor(std::chrono::milliseconds timeout) {
  return take(timeout, true).value_or(std::string());
}

}  // namespace kps
