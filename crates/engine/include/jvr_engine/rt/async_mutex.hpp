#pragma once
// A mutex that a task awaits instead of blocking its thread; other threads may only try it.
// Include only where asynchronous code is written: this header brings Asio with it.

#include <asio/awaitable.hpp>
#include <memory>
#include <optional>

namespace jvr_engine::rt {

class AsyncMutex {
 public:
  // Held until destroyed or moved from; the next waiter then takes the mutex.
  class Guard {
   public:
    Guard(Guard&& other) noexcept;
    Guard& operator=(Guard&& other) noexcept;
    ~Guard();

   private:
    friend class AsyncMutex;
    struct Token;
    explicit Guard(std::shared_ptr<Token> token) : token_(std::move(token)) {}
    void release();
    std::shared_ptr<Token> token_;
  };

  AsyncMutex();
  ~AsyncMutex();
  AsyncMutex(const AsyncMutex&) = delete;
  AsyncMutex& operator=(const AsyncMutex&) = delete;

  // Waits for the mutex; waiters take it in turn.
  asio::awaitable<Guard> lock();
  // The mutex when it is free now; never waits.
  std::optional<Guard> try_lock();

 private:
  std::shared_ptr<Guard::Token> token_;
};

}  // namespace jvr_engine::rt
