// SANE's test backend reads in a thread of its own and, when a scan ends, cancels that thread
// asynchronously: caught inside malloc or free, it leaves the allocator's lock taken and the next
// scan of the test program hangs for good. The test programs that scan make every cancellation
// deferred, so the reader ends at its next pipe write instead of in the middle of an allocation.
#include <dlfcn.h>
#include <pthread.h>

extern "C" int pthread_setcanceltype(int, int *Old)
{
    using TSetCancelType = int (*)(int, int *);
    static const auto Real = reinterpret_cast<TSetCancelType>(dlsym(RTLD_NEXT, "pthread_setcanceltype"));
    return Real(PTHREAD_CANCEL_DEFERRED, Old);
}
