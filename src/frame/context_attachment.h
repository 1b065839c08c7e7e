#pragma once
// What one program hands the next in memory beside the shared context, of a type the
// layer that makes and reads it defines: the frame carries it (copied with the context,
// compared with it) and never looks inside. It is no part of the context's text form, so
// a context read from text has none and an outside program between two programs leaves
// none.

#include <memory>
#include <typeinfo>
#include <utility>

namespace kps {

class ContextAttachment {
 public:
  ContextAttachment() = default;
  ContextAttachment(const ContextAttachment& other)
      : held_(other.held_ ? other.held_->clone() : nullptr) {}
  ContextAttachment& operator=(const ContextAttachment& other) {
    if (this != &other) held_ = other.held_ ? other.held_->clone() : nullptr;
    return *this;
  }
  ContextAttachment(ContextAttachment&&) noexcept = default;
  ContextAttachment& operator=(ContextAttachment&&) noexcept = default;

  bool empty() const { return held_ == nullptr; }
  void clear() { held_.reset(); }
  // `value` (copyable and comparable) becomes the attachment, in place of any before.
  template <typename T>
  void put(T value) {
    held_ = std::make_unique<Of<T>>(std::move(value));
  }
  // The attachment when it is a T, else nullptr.
  template <typename T>
  const T* get() const {
    auto* of = dynamic_cast<const Of<T>*>(held_.get());
    return of != nullptr ? &of->value : nullptr;
  }
  // The attachment moved out when it is a T (the context is left with none), else a T
  // made by default (the attachment stays).
  template <typename T>
  T take() {
    auto* of = dynamic_cast<Of<T>*>(held_.get());
    if (of == nullptr) return T();
    T value = std::move(of->value);
    held_.reset();
    return value;
  }

  bool operator==(const ContextAttachment& other) const {
    if (!held_ || !other.held_) return !held_ && !other.held_;
    return held_->equals(*other.held_);
  }

 private:
  struct Held {
    virtual ~Held() = default;
    virtual std::unique_ptr<Held> clone() const = 0;
    virtual bool equals(const Held& other) const = 0;
  };
  template <typename T>
  struct Of final : Held {
    explicit Of(T v) : value(std::move(v)) {}
    std::unique_ptr<Held> clone() const override { return std::make_unique<Of>(value); }
    bool equals(const Held& other) const override {
      auto* of = dynamic_cast<const Of*>(&other);
      return of != nullptr && of->value == value;
    }
    T value;
  };
  std::unique_ptr<Held> held_;
};

}  // namespace kps
