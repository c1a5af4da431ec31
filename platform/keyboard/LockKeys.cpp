/*
 * Tells whether a lock key is on, from an installed reader if there is one, else from the X
 * server's named keyboard indicators. The X11 side is a singleton built by the first query that
 * reaches it, and it keeps its own display connection until exit. When that setup or a query
 * fails, the key reads as off.
 */
#include "LockKeys.h"

#include <QGuiApplication>

#include <dlfcn.h>
#include <mutex>

namespace {

// Just the part of Xlib and XKB that reads a named indicator.
using OpenDisplayFn = void *(*)(const char *);
using CloseDisplayFn = int (*)(void *);
using InternAtomFn = unsigned long (*)(void *, const char *, int);
using GetNamedIndicatorFn = int (*)(void *, unsigned long, int *, int *, void *, int *);

class X11Indicators
{
public:
    static X11Indicators &Instance()
    {
        static X11Indicators Indicators;
        return Indicators;
    }

    bool On(TLockKey Key)
    {
        if (!Display)
            return false;
        // Indexed by TLockKey's value, so the order must follow the enum: NumLock, 1, gives "Num
        // Lock".
        static constexpr const char *Names[] = {"Caps Lock", "Num Lock", "Scroll Lock"};
        const unsigned long Atom = InternAtom(Display, Names[static_cast<int>(Key)], 0);
        int State = 0;
        if (!Atom || !GetNamedIndicator(Display, Atom, nullptr, &State, nullptr, nullptr))
            return false;
        return State != 0;
    }

    ~X11Indicators()
    {
        // The display is closed first because CloseDisplay points into the library that dlclose
        // releases.
        if (Display)
            CloseDisplay(Display);
        if (Library)
            dlclose(Library);
    }

private:
    X11Indicators()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        Library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (!Library)
            return;
        auto Open = reinterpret_cast<OpenDisplayFn>(dlsym(Library, "XOpenDisplay"));
        CloseDisplay = reinterpret_cast<CloseDisplayFn>(dlsym(Library, "XCloseDisplay"));
        InternAtom = reinterpret_cast<InternAtomFn>(dlsym(Library, "XInternAtom"));
        GetNamedIndicator = reinterpret_cast<GetNamedIndicatorFn>(dlsym(Library, "XkbGetNamedIndicator"));
        // Display is set only when all four functions were found, so On tests Display alone before
        // calling through the pointers.
        if (Open && CloseDisplay && InternAtom && GetNamedIndicator)
            Display = Open(nullptr);
    }

    void *Library = nullptr;
    void *Display = nullptr;
    CloseDisplayFn CloseDisplay = nullptr;
    InternAtomFn InternAtom = nullptr;
    GetNamedIndicatorFn GetNamedIndicator = nullptr;
};

std::mutex ReaderLock;
std::function<bool(TLockKey)> &Reader()
{
    static std::function<bool(TLockKey)> Instance;
    return Instance;
}

} // namespace

bool LockKeyOn(TLockKey Key)
{
    {
        const std::lock_guard Guard(ReaderLock);
        // The reader runs with ReaderLock held, and the mutex is not recursive: a reader must not
        // call LockKeyOn or SetLockKeyReader.
        if (Reader())
            return Reader()(Key);
    }
    return X11Indicators::Instance().On(Key);
}

void SetLockKeyReader(std::function<bool(TLockKey)> NewReader)
{
    const std::lock_guard Guard(ReaderLock);
    Reader() = std::move(NewReader);
}
