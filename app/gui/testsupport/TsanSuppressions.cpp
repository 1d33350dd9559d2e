// The thread sanitizer of the TSan build reads these. Qt is not built with
// the sanitizer: its painting hands large fills and image conversions to a
// thread pool of its own, synchronised by locks the sanitizer cannot see, so
// the memory those threads allocate, copy and free looks raced. Leave Qt's
// own calls out; everything of ours stays checked.
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n";
}
