#pragma once
// TChangeNotify: watches one folder (and with WatchSubtree the folders in it) for the asked kinds of
// change and calls OnChange on the user-interface thread. The waiting happens on a thread of its
// own over platform/watch; every change of a property restarts the watch.

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>

class TChangeNotifyThread;

// A folder that cannot be watched; the text is the system's own reason.
class EChangeNotify : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

enum class TChangeNotifyFilter { noFileName, noDirName, noAttributes, noSize, noLastWrite, noSecurity };

// A set of TChangeNotifyFilter, one bit per value in declaration order.
class TChangeNotifyFilters
{
public:
    constexpr TChangeNotifyFilters() = default;
    constexpr TChangeNotifyFilters(std::initializer_list<TChangeNotifyFilter> Filters)
    {
        for (const TChangeNotifyFilter Filter : Filters)
            Bits |= 1u << unsigned(Filter);
    }
    constexpr bool Has(TChangeNotifyFilter Filter) const { return Bits & (1u << unsigned(Filter)); }
    constexpr bool operator==(const TChangeNotifyFilters &) const = default;
    // The watch layer's FILE_NOTIFY_CHANGE bits.
    std::uint32_t NotifyBits() const;

private:
    unsigned Bits = 0;
};

class TChangeNotify : public QObject
{
    Q_OBJECT

public:
    explicit TChangeNotify(QObject *Owner = nullptr);
    ~TChangeNotify() override;

    bool GetEnabled() const { return FEnabled; }
    // Raises EChangeNotify when the folder cannot be watched; the watch is then off.
    void SetEnabled(bool Value);
    TChangeNotifyFilters GetWatchFor() const { return FWatchFor; }
    void SetWatchFor(TChangeNotifyFilters Value);
    QString GetPathname() const { return FPathname; }
    void SetPathname(const QString &Value);
    bool GetWatchSubtree() const { return FWatchSubtree; }
    void SetWatchSubtree(bool Value);
    // Whether a watch is running now.
    bool Watching() const { return FThread != nullptr; }

    // Runs on the user-interface thread, once for changes that came together. It may stop,
    // restart or free the watch, and replace or clear itself.
    std::function<void(TChangeNotify *Sender)> OnChange;

    // Stops a running watch and starts one when enabled with a folder.
    void Restart();

private:
    void Stop();
    void Changed();

    bool FEnabled = false;
    TChangeNotifyFilters FWatchFor{TChangeNotifyFilter::noFileName, TChangeNotifyFilter::noDirName,
                                   TChangeNotifyFilter::noAttributes, TChangeNotifyFilter::noSize,
                                   TChangeNotifyFilter::noLastWrite};
    QString FPathname;
    bool FWatchSubtree = false;
    std::unique_ptr<TChangeNotifyThread> FThread;
    // Set while a change is on its way to the user-interface thread, so a burst of changes is
    // handled once rather than queued without bound.
    std::shared_ptr<std::atomic<bool>> FPending;
};
