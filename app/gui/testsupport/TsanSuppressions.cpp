// The thread sanitizer of the TSan build reads these. Qt is not built with
// the sanitizer: its painting hands large fills and image conversions to a
// thread pool of its own, synchronised by locks the sanitizer cannot see, so
// the memory those threads allocate, copy and free looks raced. Leave Qt's
// own calls out; everything of ours stays checked. Two more of that kind:
// - GLib's slice allocator, under Qt's event loops, frees on one thread what
//   it made on another;
// - a functor queued to the GUI thread with QMetaObject::invokeMethod is made
//   on the calling thread and run on the GUI thread once Qt's event queue,
//   whose lock the sanitizer cannot see, has handed it over: a race whose
//   earlier access lies inside invokeMethod is that hand-over.
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n"
           "called_from_lib:libglib-2.0.so.0\n"
           "race:invokeMethod\n";
}
