/*
 * Names threads through pthreads, cut to 15 bytes because Linux refuses names over 16 bytes, the
 * ending zero included.
 */
#include "jvr_platform/thread_name.hpp"

#include <pthread.h>

#include <string>

namespace jvr_platform {

void set_current_thread_name(std::string_view name) {
  std::string cut(name.substr(0, 15));
  pthread_setname_np(pthread_self(), cut.c_str());
}

void set_thread_name(std::jthread& thread, std::string_view name) {
  std::string cut(name.substr(0, 15));
  pthread_setname_np(thread.native_handle(), cut.c_str());
}

}  // namespace jvr_platform
