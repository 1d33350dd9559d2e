// A module loaded at run time whose block of thread-local variables is 16
// bytes: each thread that touches it gets its own block from the heap.

extern "C" {

thread_local char g_threadBlock[16];

__attribute__((visibility("default"))) void* ThreadBlockOfThisThread()
{
    return g_threadBlock;
}
}
