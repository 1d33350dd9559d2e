// A module loaded at run time whose block of thread-local variables is 16
// bytes: each thread that touches it gets its own block from the heap.

extern "C" {

thread_local void* g_threadBlock[2];

__attribute__((visibility("default"))) void* ThreadBlockOfThisThread()
{
    return g_threadBlock;
}

// Keeps a pointer in this thread's block, and nowhere else, until it is
// taken back.
__attribute__((visibility("default"))) void HoldInThisThread(void* held)
{
    g_threadBlock[0] = held;
}

__attribute__((visibility("default"))) void* TakeHeldOfThisThread()
{
    void* held = g_threadBlock[0];
    g_threadBlock[0] = nullptr;
    return held;
}
}
