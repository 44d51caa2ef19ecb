// A token store in memory, standing in for the keyring.
#pragma once

#include "authentication/token_store.hpp"

#include <mutex>

namespace qs::test {

class MemoryStore : public TokenStore {
 public:
  std::optional<std::string> load() override {
    std::lock_guard lock(mutex_);
    return text_;
  }
  bool save(std::string_view text) override {
    std::lock_guard lock(mutex_);
    text_ = std::string(text);
    return true;
  }
  void erase() override {
    std::lock_guard lock(mutex_);
    text_.reset();
  }

 private:
  std::mutex mutex_;  // guards text_
  std::optional<std::string> text_;
};

}  // namespace qs::test
