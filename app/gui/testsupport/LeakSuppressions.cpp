// The leak checker of the sanitizer builds reads these: fontconfig keeps its
// caches to the end of the process on purpose, and Qt's font code asks it
// for them. Nothing of ours is left out.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}
