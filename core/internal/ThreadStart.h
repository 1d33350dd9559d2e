#pragma once
// How ZThread starts a thread, replaceable so that tests can make starting
// fail. Returns 0 and stores the handle, or the system's error number.

using ThreadStartFunction = int (*)(void* (*entry)(void*), void* argument, unsigned long* handle);

// The default starts a joinable thread with the default attributes.
int StartSystemThread(void* (*entry)(void*), void* argument, unsigned long* handle);

// What ZThread::Create calls; tests set it and put StartSystemThread back.
extern ThreadStartFunction g_threadStart;
