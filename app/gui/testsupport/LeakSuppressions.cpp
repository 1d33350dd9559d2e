// The leak checker of the sanitizer builds reads these: fontconfig keeps its
// caches to the end of the process on purpose, and Qt's font code asks it
// for them; the desktop's message bus library, which Qt's X11 platform
// meets, keeps a buffer to the end of the process. Nothing of ours is left
// out.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\nleak:libdbus-1.so\n";
}
