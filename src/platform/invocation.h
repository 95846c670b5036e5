#pragma once
// One call of a named command from a page, and the one-shot channel through which it is answered.
#include <functional>
#include <memory>
#include <string>

#include "common/json.h"
#include "common/result.h"

namespace tessary {

class ReplyChannel {
 public:
  using Sink = std::function<void(Result<Json>)>;
  ReplyChannel() = default;
  explicit ReplyChannel(Sink sink) : sink_(std::make_shared<Sink>(std::move(sink))) {}
  // Sends the value or the error text; only the first call of a channel is delivered.
  void send(Result<Json> result) {
    if (!sink_ || !*sink_) return;
    auto sink = std::move(*sink_);
    *sink_ = nullptr;
    sink(std::move(result));
  }
  bool open() const { return sink_ && *sink_; }

 private:
  std::shared_ptr<Sink> sink_;
};

struct Invocation {
  std::string command;
  Json args = Json::object();
  std::string window_label;
  ReplyChannel reply;
};

}  // namespace tessary
