// Whether this build can start threads. The page's WebAssembly build can't:
// a page gets threads only with cross-origin isolation, which many static
// hosts can't give, so its work runs on the one thread there.
#pragma once

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreadsRun = false;
#else
constexpr bool kThreadsRun = true;
#endif
