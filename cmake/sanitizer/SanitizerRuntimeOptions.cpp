// The defaults every program of an address-sanitizer build starts with. The
// runtime reads them before ASAN_OPTIONS, which may still override each one.

// The runtime of clang 14 (Debian 12) takes a thread's block of a loaded
// module's thread-local variables for one of an old C library when the block
// starts 16 bytes into a page, reads the heap's bookkeeping in front of it as
// that block's address and length, and the leak check at the program's end
// then scans from there and dies ("Tracer caught signal 11"). Small blocks of
// a fresh thread start there often: Vorn's end failed this way with every
// step of its walk passed. Without following those calls the runtime finds
// the blocks as what they are, heap chunks reachable from the thread, and
// still scans them for pointers.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
