// fontconfig keeps its configuration until exit and cannot be finished safely while fonts it
// listed are still referenced by static objects; its blocks are not leaks of ours.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
#endif
