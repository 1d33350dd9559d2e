// The leak checker of the sanitizer builds reads these. OpenSceneGraph keeps
// its plugin and display-setting registries to the end of the process on
// purpose; nothing of ours is left out.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libOpenThreads\nleak:libosg.so\nleak:libosgUtil.so\n";
}
