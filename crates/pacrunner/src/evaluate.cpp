/*
 * Runs one request inside a Duktape heap and turns script errors into text for the caller.
 * evaluate makes the heap and enters run through a protected call; run registers the native
 * functions, loads the prelude and then the script, and calls the script's function. The outcome
 * comes back through a Job, because the protected call hands run a single pointer and returns only
 * a status.
 */
#include "jvr_pacrunner/evaluate.hpp"

#include <unistd.h>

#include <memory>
#include <string_view>

#include <duktape.h>

#include "heap.hpp"
#include "output.hpp"
#include "prelude.hpp"
#include "resolve.hpp"

namespace jvr_pacrunner {
namespace {

using jvr_engine::pac::wire::Tag;

constexpr const char* kMyIpKey = "myIp";

struct Job {
  const jvr_engine::pac::wire::Request* request = nullptr;
  std::string answer;
  bool has_function = true;
};

// The view points into the engine's own memory and holds only while the value stays on the stack,
// so callers copy it at once. A value that is not a string gives an empty view.
std::string_view string_at(duk_context* ctx, duk_idx_t index) {
  duk_size_t n = 0;
  const char* s = duk_get_lstring(ctx, index, &n);
  return s == nullptr ? std::string_view() : std::string_view(s, n);
}

// The program that started us hears of each look-up, so that waiting for the resolver does not
// eat the script's time.
duk_ret_t native_resolve(duk_context* ctx) {
  std::string host;
  if (duk_get_top(ctx) > 0) {
    duk_to_string(ctx, 0);
    host = std::string(string_at(ctx, 0));
  }
  send(Tag::LookupStarted);
  const std::string address = first_ipv4(host);
  send(Tag::LookupEnded);
  duk_push_lstring(ctx, address.data(), address.size());
  return 1;
}

duk_ret_t native_my_ip(duk_context* ctx) {
  duk_push_global_stash(ctx);
  duk_get_prop_string(ctx, -1, kMyIpKey);
  return 1;
}

// Compiles the source as global code, so its functions become globals, and leaves the stack as it
// was: the compile consumes the name, and the call replaces the function with its result, which is
// popped.
void run_global(duk_context* ctx, std::string_view source, const char* name) {
  duk_push_string(ctx, name);
  duk_compile_lstring_filename(ctx, 0, source.data(), source.size());
  duk_call(ctx, 0);
  duk_pop(ctx);
}

duk_ret_t run(duk_context* ctx, void* udata) {
  auto& job = *static_cast<Job*>(udata);
  const auto& request = *job.request;

  duk_push_global_stash(ctx);
  duk_push_lstring(ctx, request.my_ip.data(), request.my_ip.size());
  duk_put_prop_string(ctx, -2, kMyIpKey);
  duk_pop(ctx);
  duk_push_c_function(ctx, native_resolve, DUK_VARARGS);
  duk_put_global_string(ctx, "__jvrResolve");
  duk_push_c_function(ctx, native_my_ip, 0);
  duk_put_global_string(ctx, "__jvrMyIp");

  // The prelude goes first, so the script can call its functions while loading and may redefine
  // them.
  run_global(ctx, prelude(), "prelude");
  run_global(ctx, request.script, "script");

  duk_get_global_string(ctx, "FindProxyForURL");
  if (!duk_is_function(ctx, -1)) {
    job.has_function = false;
    return 0;
  }
  duk_push_lstring(ctx, request.address.data(), request.address.size());
  duk_push_lstring(ctx, request.host.data(), request.host.size());
  duk_call(ctx, 2);
  duk_to_string(ctx, -1);
  job.answer = std::string(string_at(ctx, -1));
  return 0;
}

// Errors outside any protected call: nothing sensible is left to do but tell the parent.
void fatal(void*, const char* message) {
  const std::string text = std::string("the script engine failed: ") + message;
  send(Tag::Error, text);
  ::_exit(70);
}

struct HeapCloser {
  void operator()(duk_context* ctx) const { duk_destroy_heap(ctx); }
};

}  // namespace

std::expected<std::string, std::string> evaluate(const jvr_engine::pac::wire::Request& request,
                                                 std::size_t heap_limit) {
  // Declared before ctx so that it is destroyed after it: destroying the engine heap still calls
  // release on this object.
  CountingHeap heap(heap_limit);
  const std::unique_ptr<duk_context, HeapCloser> ctx(duk_create_heap(
      &CountingHeap::allocate, &CountingHeap::reallocate, &CountingHeap::release, &heap, &fatal));
  if (!ctx) return std::unexpected("the script engine could not be started");

  Job job{&request, {}, true};
  if (duk_safe_call(ctx.get(), &run, &job, 0, 1) != DUK_EXEC_SUCCESS) {
    // Outside the protected call, a plain conversion that threw would end in fatal.
    std::string text(duk_safe_to_string(ctx.get(), -1));
    if (heap.refused()) {
      text = "the script needed more than " + std::to_string(heap_limit >> 20) +
             " MiB of memory (" + text + ")";
    }
    return std::unexpected(std::move(text));
  }
  if (!job.has_function) return std::unexpected("the script has no FindProxyForURL");
  return std::move(job.answer);
}

}  // namespace jvr_pacrunner
