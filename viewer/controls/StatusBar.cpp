/*
 * Draws a status bar made of typed panels (text, lock keys, clocks, gauges, glyphs) and keeps the
 * changing ones current. RegisterMonitoring ties a panel to one of three sources: the
 * application-wide key filter, the keyboard-monitor library, or one QTimer that the timed panels
 * of a collection share. News from a source leads to Redraw, which repaints the panel's rectangle
 * at once; paintEvent then has the panel draw itself. The sources keep plain pointers, so a panel
 * unregisters before its type changes and before it is destroyed. A change counter in the
 * collection tells the paint and hint code that a handler has altered the panels.
 */
#include "StatusBar.h"

#include "HoldDeletion.h"

#include "platform/keyboard/KeyboardMonitor.h"
#include "platform/keyboard/LockKeys.h"

#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>

namespace {

// Timer periods in milliseconds. A collection has one timer and runs it at the shortest period its
// timed panels need, so an endless gauge beside a clock makes both tick every 50 ms.
constexpr int IndeterminateInterval = 50;
constexpr int DateInterval = 60000;
constexpr int TimeInterval = 1000;
// Posted to a bar when the application is activated or deactivated, to redraw its lock panels.
constexpr QEvent::Type LockRefreshEvent = static_cast<QEvent::Type>(QEvent::User + 0xE6);
// The virtual keys the keyboard-monitor library reports.
constexpr std::uint32_t VK_NUMLOCK = 144;
constexpr std::uint32_t VK_SCROLL = 145;
// Pixels between neighbouring panels. PanelRect and sizeHint both add it, and must agree for the
// hint to match the layout.
constexpr int PanelSpacing = 2;
constexpr int PanelTop = 2;

// Called for the three lock types alone, so the default case means Scroll Lock. The spaces are
// part of the text that FitWidth measures and leave a margin around the word.
QString LockWord(TmvStatusPanelType Type)
{
    switch (Type) {
    case TmvStatusPanelType::sptCapsLock:
        return QStringLiteral(" CAPS ");
    case TmvStatusPanelType::sptNumLock:
        return QStringLiteral(" NUM ");
    default:
        return QStringLiteral(" SCROLL ");
    }
}

// Callers have already established a lock type, so the default stands for Scroll Lock and not for
// an unknown panel.
TLockKey LockKeyOf(TmvStatusPanelType Type)
{
    switch (Type) {
    case TmvStatusPanelType::sptCapsLock:
        return TLockKey::CapsLock;
    case TmvStatusPanelType::sptNumLock:
        return TLockKey::NumLock;
    default:
        return TLockKey::ScrollLock;
    }
}

// The event filter passes in one of the three lock keys, so here the default is Caps Lock.
TmvStatusPanelType PanelTypeOfKey(int Key)
{
    switch (Key) {
    case Qt::Key_NumLock:
        return TmvStatusPanelType::sptNumLock;
    case Qt::Key_ScrollLock:
        return TmvStatusPanelType::sptScrollLock;
    default:
        return TmvStatusPanelType::sptCapsLock;
    }
}

// Shortens a path in its middle, keeping its last component, the way file names are shown.
QString PathEllipsis(const QFontMetrics &Metrics, const QString &Text, int Width)
{
    if (Metrics.horizontalAdvance(Text) <= Width)
        return Text;
    // The last component starts at its slash. For "/srv/data/notes.txt" the slash is at 9, so Last
    // is "/notes.txt" and Head is "/srv/data".
    const qsizetype Slash = Text.lastIndexOf('/');
    // With no slash, or just the leading one, there is no head to shorten, so the end of the text
    // is cut instead.
    if (Slash <= 0)
        return Metrics.elidedText(Text, Qt::ElideRight, Width);
    const QString Last = Text.mid(Slash);
    QString Head = Text.left(Slash);
    const QString Dots = QStringLiteral("...");
    // Takes one character at a time off the head until the result fits: "/srv/dat.../notes.txt",
    // then "/srv/da.../notes.txt", and at the last ".../notes.txt" when the head is empty.
    while (!Head.isEmpty()) {
        Head.chop(1);
        const QString Candidate = Head + Dots + Last;
        if (Metrics.horizontalAdvance(Candidate) <= Width)
            return Candidate;
    }
    // Even the dots and the last component are too wide, so the name itself loses its end.
    return Metrics.elidedText(Dots + Last, Qt::ElideRight, Width);
}

// Scales and rounds to the nearest integer for non-negative input: 55 * 50 / 100 is (2750 + 50) /
// 100 = 28. The product is taken in 64 bits so it can't overflow an int; Denominator must not be
// zero.
int MulDiv(int Number, int Numerator, int Denominator)
{
    const long long Product = static_cast<long long>(Number) * Numerator;
    return static_cast<int>((Product + Denominator / 2) / Denominator);
}

} // namespace

// The system's long time format without the time zone, which the clock panel and the file list never show.
QString LongTimeFormat()
{
    QString Format = QLocale::system().timeFormat(QLocale::LongFormat);
    // Also takes the white space before the zone marker, so "HH:mm:ss t" becomes "HH:mm:ss". A
    // marker at the front leaves a space behind, which the final trim removes.
    static const QRegularExpression Zone(QStringLiteral("\\s*t+"));
    Format.remove(Zone);
    return Format.trimmed();
}

// The application-wide key watch behind the lock-key panels: one filter serves every bar.
class TKeyboardHook : public QObject
{
public:
    // Created at the first call and destroyed at process exit, when the destructor checks that the
    // registrations balance.
    static TKeyboardHook &State()
    {
        static TKeyboardHook Instance;
        return Instance;
    }

    // Not owned. A panel enters through Hook and must leave through Unhook before it is destroyed;
    // its destructor sees to that.
    std::vector<TmvStatusPanel *> HookedPanels;
    // Bars with at least one hooked lock panel. They add and remove themselves in AddLockPanel and
    // RemoveLockPanel, and are told when the application gains or loses activation.
    std::vector<TmvStatusBar *> HookedBars;
    // Set when the application is deactivated, since lock keys pressed elsewhere never pass this
    // filter. The next key press that reaches a window clears it and redraws all hooked panels
    // instead of one kind.
    bool RefreshAllLockPanels = false;
    // Timed panels registered over all collections. It serves just the balance check in the
    // destructor.
    int TimerRegistrations = 0;
    // True while the filter sits on the application object, which is from the first hooked panel
    // to the last.
    bool Installed = false;

    void Hook(TmvStatusPanel *Panel)
    {
        // Without an application object there is nothing to filter; Installed then stays false and
        // a later Hook tries again. Hooking a panel twice leaves one entry.
        if (!Installed && QCoreApplication::instance()) {
            QCoreApplication::instance()->installEventFilter(this);
            Installed = true;
        }
        if (std::find(HookedPanels.begin(), HookedPanels.end(), Panel) == HookedPanels.end())
            HookedPanels.push_back(Panel);
    }

    void Unhook(TmvStatusPanel *Panel)
    {
        std::erase(HookedPanels, Panel);
        if (HookedPanels.empty() && Installed) {
            // At shutdown the application object may be gone before the last panel, and its filter
            // list with it; only the flag is left to clear.
            if (QCoreApplication::instance())
                QCoreApplication::instance()->removeEventFilter(this);
            Installed = false;
        }
    }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        // A key reaches its window first and is then passed on to widgets; take it once.
        if (Event->type() == QEvent::KeyPress && Watched->isWindowType()) {
            const auto *Key = static_cast<QKeyEvent *>(Event);
            // A pending refresh is spent on whichever key comes first. If that is a lock key, its
            // panels are among those redrawn, so the narrower branch is not needed.
            if (RefreshAllLockPanels) {
                RefreshAllLockPanels = false;
                RedrawHooked([](TmvStatusPanel *) { return true; });
            } else if (!Key->isAutoRepeat() &&
                       (Key->key() == Qt::Key_CapsLock || Key->key() == Qt::Key_NumLock ||
                        Key->key() == Qt::Key_ScrollLock)) {
                const TmvStatusPanelType Type = PanelTypeOfKey(Key->key());
                RedrawHooked([Type](TmvStatusPanel *Panel) { return Panel->PanelType() == Type; });
            }
        } else if (Event->type() == QEvent::ApplicationStateChange &&
                   Watched == QCoreApplication::instance()) {
            const bool Active = static_cast<QApplicationStateChangeEvent *>(Event)->applicationState() ==
                                Qt::ApplicationActive;
            for (TmvStatusBar *Bar : HookedBars) {
                if (Bar->UseMonitorDLL())
                    continue;
                if (!Active)
                    RefreshAllLockPanels = true;
                // Posted, not drawn here, so the redraw waits for the event loop and Qt drops the
                // event if the bar is destroyed first. The event queue owns the new QEvent.
                QCoreApplication::postEvent(Bar, new QEvent(LockRefreshEvent));
            }
        }
        // The filter just watches; each event goes on to its receiver.
        return false;
    }

private:
    TKeyboardHook() = default;
    ~TKeyboardHook() override
    {
        Q_ASSERT_X(!Installed, "TmvStatusBar", "TmvStatusBar: Keyboard hook still installed");
        Q_ASSERT_X(TimerRegistrations == 0, "TmvStatusBar", "TmvStatusBar: Unbalanced timer registrations");
        KeyboardMonitor::UnloadKeyboardMonitor();
    }

    template <typename Predicate> void RedrawHooked(Predicate Wanted)
    {
        const std::vector<TmvStatusPanel *> Panels = HookedPanels;
        for (TmvStatusPanel *Panel : Panels) {
            if (Wanted(Panel))
                Panel->Redraw();
        }
    }
};

// ---------------------------------------------------------------------------------------------

TmvGaugeAttrs::TmvGaugeAttrs(TmvStatusPanel *Owner)
    : Owner(Owner), ColorValue(QApplication::palette().color(QPalette::Highlight)),
      TextColorValue(QApplication::palette().color(QPalette::HighlightedText))
{
}

void TmvGaugeAttrs::SetStyle(TmvGaugeStyle Value)
{
    if (StyleValue == Value)
        return;
    // A gauge that isn't enabled holds no timer registration, so its style can change freely;
    // EnabledChanged registers it later.
    const bool Gauge = Owner->PanelType() == TmvStatusPanelType::sptGauge && Owner->Enabled();
    // Leaves the timer under the old style and joins it under the new one below, because a percent
    // gauge needs no timer. Going from percent to an endless style only registers, and the way
    // back only unregisters.
    if (Gauge && Owner->IsIndeterminateGauge())
        Owner->UnregisterMonitoring();
    StyleValue = Value;
    Owner->Redraw();
    if (Gauge && Owner->IsIndeterminateGauge())
        Owner->RegisterMonitoring();
}

void TmvGaugeAttrs::SetPosition(int Value)
{
    // Keeps the position a percentage: 130 is stored as 100 and -5 as 0. DrawPercentGauge relies
    // on this to keep the filled part within the panel.
    Value = std::clamp(Value, 0, 100);
    if (PositionValue == Value)
        return;
    PositionValue = Value;
    Owner->Redraw();
}

void TmvGaugeAttrs::SetSpeed(int Value)
{
    // Zero and negative speeds are ignored, because the sign of Step carries the direction and a
    // zero step would stop the gauge.
    if (Value != SpeedValue && Value > 0)
        SpeedValue = Value;
    // Keeps the present direction: with Step at -3, a new speed of 5 makes it -5.
    Owner->Step = Owner->Step < 0 ? -SpeedValue : SpeedValue;
}

void TmvGaugeAttrs::SetColor(const QColor &Value)
{
    ColorValue = Value;
    // The ramp was blended towards the old colour. An empty image makes the next drawing of the
    // gradient style build it again.
    Owner->GradientBitmap = QImage();
    Owner->Redraw();
}

void TmvGaugeAttrs::SetTextColor(const QColor &Value)
{
    TextColorValue = Value;
    Owner->Redraw();
}

// Takes over position and style only; speed and colours stay as they are here. SetGaugeAttrs on
// the panel copies all five.
void TmvGaugeAttrs::Assign(const TmvGaugeAttrs &Source)
{
    SetPosition(Source.Position());
    SetStyle(Source.Style());
}

// ---------------------------------------------------------------------------------------------

TmvStatusPanel::TmvStatusPanel(TmvStatusPanels *Collection) : Owner(Collection)
{
    // Index, SetIndex and the timer registration use Owner without testing it, so a panel without
    // a collection is refused at once.
    if (!Collection)
        throw std::invalid_argument("TmvStatusPanel owner must be TmvStatusPanels");
    Gauge = std::make_unique<TmvGaugeAttrs>(this);
}

TmvStatusPanel::~TmvStatusPanel()
{
    // The key filter, the bar and the timer list hold plain pointers to this panel, which must be
    // gone before its memory is.
    UnregisterMonitoring();
}

TmvStatusBar *TmvStatusPanel::Bar() const
{
    // Null when the collection was made without a bar. Panels can still be held and copied there,
    // but are not drawn or fitted.
    return Owner ? Owner->Bar() : nullptr;
}

int TmvStatusPanel::Index() const
{
    return Owner->IndexOf(this);
}

void TmvStatusPanel::SetIndex(int Value)
{
    Owner->Move(Index(), Value);
}

bool TmvStatusPanel::Enabled() const
{
    // The effective state: the panel's own flag and the bar's. QWidget::isEnabled also takes in
    // disabled parents, so disabling the whole window stops the monitoring of its panels.
    const TmvStatusBar *StatusBar = Bar();
    return EnabledValue && (!StatusBar || StatusBar->isEnabled());
}

bool TmvStatusPanel::IsLockKey() const
{
    return Type == TmvStatusPanelType::sptCapsLock || Type == TmvStatusPanelType::sptNumLock ||
           Type == TmvStatusPanelType::sptScrollLock;
}

bool TmvStatusPanel::IsDateTime() const
{
    return Type == TmvStatusPanelType::sptDate || Type == TmvStatusPanelType::sptTime ||
           Type == TmvStatusPanelType::sptDateTime;
}

bool TmvStatusPanel::IsIndeterminateGauge() const
{
    return Type == TmvStatusPanelType::sptGauge && Gauge->Style() != TmvGaugeStyle::gsPercent;
}

void TmvStatusPanel::RegisterMonitoring()
{
    // A second registration would count this panel twice as a user of its source, while
    // UnregisterMonitoring gives back just one.
    if (Monitor != TMonitor::None)
        return;
    TmvStatusBar *StatusBar = Bar();
    if (IsLockKey() && StatusBar) {
        // If the library can't be loaded, AddMonitorUser returns false and the panel falls back to
        // the key filter.
        if (StatusBar->UseMonitorDLL() && StatusBar->AddMonitorUser()) {
            // The library sends notifications of its own accord, so the state is read once here to
            // have something right to draw until the first one arrives.
            KeyOnValue = LockKeyOn(LockKeyOf(Type));
            Monitor = TMonitor::Library;
        } else {
            TKeyboardHook::State().Hook(this);
            StatusBar->AddLockPanel(this);
            Monitor = TMonitor::Hook;
        }
    } else if (IsDateTime() || IsIndeterminateGauge()) {
        Owner->RegisterTimedPanel(this);
        Monitor = TMonitor::Timer;
    }
}

// Goes by Monitor, which records the source actually joined, and not by the type or the bar's
// setting. It therefore works after UseMonitorDLL has changed, and a second call does nothing.
void TmvStatusPanel::UnregisterMonitoring()
{
    TmvStatusBar *StatusBar = Bar();
    switch (Monitor) {
    case TMonitor::Hook:
        TKeyboardHook::State().Unhook(this);
        if (StatusBar)
            StatusBar->RemoveLockPanel(this);
        break;
    case TMonitor::Library:
        if (StatusBar)
            StatusBar->RemoveMonitorUser();
        break;
    case TMonitor::Timer:
        Owner->UnregisterTimedPanel(this);
        break;
    case TMonitor::None:
        break;
    }
    Monitor = TMonitor::None;
}

// Moves a lock panel from one source to the other by leaving and joining again; RegisterMonitoring
// reads the new setting from the bar. Disabled panels have no source and pick the right one when
// they are enabled.
void TmvStatusPanel::UpdateKeyMonitoring(bool)
{
    if (!IsLockKey() || !Enabled())
        return;
    UnregisterMonitoring();
    RegisterMonitoring();
    Redraw();
}

// Puts the moving part back at the left edge, heading right, since a positive step moves right.
void TmvStatusPanel::ResetGauge()
{
    Offset = 0;
    Step = Gauge->Speed();
}

void TmvStatusPanel::SetPanelType(TmvStatusPanelType Value)
{
    if (Type == Value)
        return;
    // Done while Type is still the old one, so no source keeps a panel whose new type doesn't
    // belong to it.
    if (Enabled())
        UnregisterMonitoring();
    Type = Value;
    switch (Type) {
    case TmvStatusPanelType::sptCapsLock:
    case TmvStatusPanelType::sptNumLock:
    case TmvStatusPanelType::sptScrollLock:
        // Replaces whatever text the panel had; the width then follows from the word through
        // AutoFit.
        TextValue = LockWord(Type);
        AutoFitValue = true;
        break;
    case TmvStatusPanelType::sptGlyph:
        AutoFitValue = true;
        break;
    case TmvStatusPanelType::sptEllipsisText:
    case TmvStatusPanelType::sptEllipsisPath:
        AutoFitValue = false;
        // In an ellipsis panel the hint "..." makes DoHintText show the full text, which the panel
        // itself may have cut. A hint set earlier is kept.
        if (HintValue.isEmpty())
            HintValue = QStringLiteral("...");
        break;
    case TmvStatusPanelType::sptGauge:
        AutoFitValue = false;
        AlignmentValue = TAlignment::taCenter;
        if (IsIndeterminateGauge()) {
            // An endless gauge waits for Enabled before it starts moving.
            EnabledValue = false;
            ResetGauge();
        }
        break;
    default:
        AutoFitValue = false;
        break;
    }
    // Asks again, because the gauge case above may have cleared the panel's own flag.
    if (Enabled())
        RegisterMonitoring();
    // Fills in the text now; otherwise a date panel would stay without it until the date next
    // changes.
    if (IsDateTime())
        UpdateDateTime();
    FitWidth();
    Redraw();
}

void TmvStatusPanel::SetText(const QString &Value)
{
    if (TextValue == Value)
        return;
    TextValue = Value;
    Redraw();
    if (AutoFitValue)
        FitWidth();
}

void TmvStatusPanel::SetAlignment(TAlignment Value)
{
    if (AlignmentValue == Value)
        return;
    AlignmentValue = Value;
    Redraw();
}

void TmvStatusPanel::SetBevel(TStatusPanelBevel Value)
{
    if (BevelValue == Value)
        return;
    BevelValue = Value;
    Redraw();
}

void TmvStatusPanel::SetWidth(int Value)
{
    // With AutoFit on, the width belongs to FitWidth and a given width is ignored, not remembered.
    if (AutoFitValue || Value == WidthValue)
        return;
    WidthValue = std::max(0, Value);
    // The old offset may lie beyond the new width, so an endless gauge starts over from the left.
    if (IsIndeterminateGauge())
        ResetGauge();
    if (TmvStatusBar *StatusBar = Bar())
        StatusBar->update();
}

void TmvStatusPanel::SetAutoFit(bool Value)
{
    if (AutoFitValue == Value)
        return;
    AutoFitValue = Value;
    // Switching AutoFit off keeps the last fitted width, because FitWidth then returns without
    // touching it.
    FitWidth();
}

void TmvStatusPanel::SetEnabled(bool Value)
{
    if (EnabledValue == Value)
        return;
    // What counts is the effective state. Under a disabled bar only the flag is stored, with no
    // registration and no redraw; changeEvent acts on it when the bar is enabled.
    const bool Was = Enabled();
    EnabledValue = Value;
    if (Was != Enabled())
        EnabledChanged();
}

void TmvStatusPanel::SetDateFormat(const QString &Value)
{
    if (DateFormatValue == Value)
        return;
    DateFormatValue = Value;
    if (IsDateTime())
        UpdateDateTime();
}

void TmvStatusPanel::SetTimeFormat(const QString &Value)
{
    if (TimeFormatValue == Value)
        return;
    TimeFormatValue = Value;
    if (IsDateTime())
        UpdateDateTime();
}

void TmvStatusPanel::SetGlyph(const QImage &Value)
{
    GlyphValue = Value;
    GlyphChanged();
}

void TmvStatusPanel::SetGaugeAttrs(const TmvGaugeAttrs &Value)
{
    Gauge->SetPosition(Value.Position());
    Gauge->SetSpeed(Value.Speed());
    Gauge->SetColor(Value.Color());
    Gauge->SetTextColor(Value.TextColor());
    // The style comes last because it may start the timer, and speed and colours are then already
    // in place.
    Gauge->SetStyle(Value.Style());
}

QString TmvStatusPanel::DisplayName() const
{
    // Indexed by the value of the type, so the order must follow the enumeration exactly.
    static const char *const Names[] = {"sptNormal",       "sptCapsLock", "sptNumLock",  "sptScrollLock",
                                        "sptDate",         "sptTime",     "sptDateTime", "sptEllipsisText",
                                        "sptEllipsisPath", "sptGlyph",    "sptGauge",    "sptOwnerDraw"};
    if (Type == TmvStatusPanelType::sptNormal || Type == TmvStatusPanelType::sptEllipsisText ||
        Type == TmvStatusPanelType::sptEllipsisPath) {
        if (!TextValue.isEmpty())
            return TextValue;
        return QStringLiteral("TmvStatusPanel");
    }
    return QString::fromLatin1(Names[static_cast<int>(Type)]);
}

void TmvStatusPanel::Assign(const TmvStatusPanel &Source)
{
    Gauge->Assign(*Source.Gauge);
    SetAlignment(Source.AlignmentValue);
    SetBevel(Source.BevelValue);
    SetGlyph(Source.GlyphValue);
    SetText(Source.TextValue);
    SetDateFormat(Source.DateFormatValue);
    SetTimeFormat(Source.TimeFormatValue);
    SetEnabled(Source.EnabledValue);
    // Width goes before AutoFit: once the copied AutoFit is on, SetWidth would ignore the value.
    SetWidth(Source.WidthValue);
    SetAutoFit(Source.AutoFitValue);
    HintValue = Source.HintValue;
    OnDrawPanel = Source.OnDrawPanel;
    OnHintText = Source.OnHintText;
    // A change of type brings its own settings and overrides some copied values: a lock panel gets
    // its fixed word, and an endless gauge comes out disabled even if the source was running.
    SetPanelType(Source.Type);
}

void TmvStatusPanel::Redraw()
{
    TmvStatusBar *StatusBar = Bar();
    // Changes made between BeginUpdate and EndUpdate aren't drawn singly; the outermost EndUpdate
    // updates the whole bar.
    if (!StatusBar || Owner->Updating() || !StatusBar->isVisible())
        return;
    const int At = Index();
    // repaint draws before it returns, so draw handlers run inside this call. For an endless
    // gauge, that drawing is also what moves it.
    if (At >= 0)
        StatusBar->repaint(StatusBar->PanelRect(At));
}

void TmvStatusPanel::FitWidth()
{
    TmvStatusBar *StatusBar = Bar();
    if (!AutoFitValue || !StatusBar)
        return;
    if (Type == TmvStatusPanelType::sptGlyph) {
        // DrawPanel keeps one pixel free at each side, which leaves one more on either side of the
        // glyph: a 16-pixel glyph makes the panel 20 wide.
        WidthValue = GlyphValue.width() + 4;
    } else {
        // Must be the font that paintEvent sets on its painter, or the fitted width would not
        // match the drawn text.
        const QFontMetrics Metrics(StatusBar->MeasureFont());
        WidthValue = Metrics.horizontalAdvance(TextValue) + 6;
    }
    StatusBar->update();
}

void TmvStatusPanel::UpdateDateTime()
{
    const QString TimePattern = TimeFormatValue.isEmpty() ? LongTimeFormat() : TimeFormatValue;
    const QString DatePattern =
        DateFormatValue.isEmpty() ? QLocale::system().dateFormat(QLocale::ShortFormat) : DateFormatValue;
    QString Pattern;
    switch (Type) {
    case TmvStatusPanelType::sptDate:
        Pattern = DatePattern;
        break;
    case TmvStatusPanelType::sptTime:
        Pattern = TimePattern;
        break;
    default:
        // Both together read time first, then date, whatever the locale's usual order.
        Pattern = TimePattern + ' ' + DatePattern;
        break;
    }
    const QString Formatted = QLocale::system().toString(Owner->Now(), Pattern);
    // The timer may tick more often than the text changes. With a time format of "HH:mm" most
    // ticks end here and draw nothing.
    if (Formatted != TextValue) {
        SetText(Formatted);
        Redraw();
    }
}

void TmvStatusPanel::GlyphChanged()
{
    if (Type != TmvStatusPanelType::sptGlyph)
        return;
    Redraw();
    FitWidth();
}

void TmvStatusPanel::PaintPanel(QPainter &Canvas, const QRect &Rect)
{
    if (Type == TmvStatusPanelType::sptOwnerDraw && OnDrawPanel) {
        // A copy: the handler may delete this panel, and its handler with it.
        const TmvDrawPanelEvent Handler = OnDrawPanel;
        // Draws straight onto the bar's painter with the panel's full rectangle, without the
        // buffer and the free edge that DrawPanel uses.
        Handler(Bar(), this, Canvas, Rect);
        return;
    }
    DrawPanel(Canvas, Rect);
}

// Runs after the effective state has changed, whether through the panel's own flag or the bar's,
// and brings the registration in line with it.
void TmvStatusPanel::EnabledChanged()
{
    if (Enabled())
        RegisterMonitoring();
    else
        UnregisterMonitoring();
    // A gauge that is disabled forgets where it was, so it sets off from the left edge when
    // enabled again.
    if (!Enabled())
        ResetGauge();
    Redraw();
}

QString TmvStatusPanel::DoHintText()
{
    QString Text = HintValue;
    if ((Type == TmvStatusPanelType::sptEllipsisText || Type == TmvStatusPanelType::sptEllipsisPath) &&
        HintValue == QLatin1String("..."))
        Text = TextValue;
    // A copy: the handler may delete this panel, and its handler with it.
    if (const TmvPanelHintTextEvent Handler = OnHintText)
        Handler(Bar(), this, Text);
    // A local string, so it can be returned even when the handler has deleted this panel.
    return Text;
}

int TmvStatusPanel::TextFlags() const
{
    int Flags = Qt::AlignVCenter | Qt::TextSingleLine;
    // An auto-fitted panel is as wide as its text plus a margin, so its text is centred and
    // Alignment has no effect.
    if (AutoFitValue)
        return Flags | Qt::AlignHCenter;
    switch (AlignmentValue) {
    case TAlignment::taRightJustify:
        return Flags | Qt::AlignRight;
    case TAlignment::taCenter:
        return Flags | Qt::AlignHCenter;
    case TAlignment::taLeftJustify:
        break;
    }
    return Flags | Qt::AlignLeft;
}

void TmvStatusPanel::DrawPanel(QPainter &Canvas, const QRect &Rect)
{
    TmvStatusBar *StatusBar = Bar();
    // Leaves a one-pixel frame, in which paintEvent has already drawn the bevel lines.
    const QRect Inner = Rect.adjusted(1, 1, -1, -1);
    if (!StatusBar || Inner.isEmpty())
        return;
    const qreal Ratio = StatusBar->devicePixelRatioF();
    // Sized in device pixels to stay sharp on scaled screens: an inner area of 100 by 18 at ratio
    // 2 gets a buffer of 200 by 36, while the drawing code goes on in logical units.
    QPixmap Buffer(Inner.size() * Ratio);
    Buffer.setDevicePixelRatio(Ratio);
    Buffer.fill(StatusBar->palette().color(QPalette::Window));
    {
        // The inner block ends this painter before the buffer is drawn below; a pixmap shouldn't
        // be read while a painter is still active on it.
        QPainter Painter(&Buffer);
        Painter.setFont(Canvas.font());
        const QRect Area(QPoint(0, 0), Inner.size());
        // A disabled panel shows just the background filled in above, with no text, glyph or
        // gauge.
        if (Enabled()) {
            switch (Type) {
            case TmvStatusPanelType::sptCapsLock:
            case TmvStatusPanelType::sptNumLock:
            case TmvStatusPanelType::sptScrollLock:
                DrawKeyLock(Painter, Area);
                break;
            case TmvStatusPanelType::sptGlyph:
                DrawGlyph(Painter, Area);
                break;
            case TmvStatusPanelType::sptGauge:
                if (IsIndeterminateGauge())
                    DrawIndeterminateGauge(Painter, Area);
                else
                    DrawPercentGauge(Painter, Area);
                break;
            case TmvStatusPanelType::sptOwnerDraw:
                // Without a handler an owner-drawn panel shows nothing, not even its background.
                return;
            default:
                DrawTextPanel(Painter, Area);
                break;
            }
        }
    }
    Canvas.drawPixmap(Inner.topLeft(), Buffer);
}

void TmvStatusPanel::DrawTextPanel(QPainter &Canvas, const QRect &Rect)
{
    Canvas.setPen(Bar()->palette().color(QPalette::WindowText));
    QRect Area = Rect;
    const int Flags = TextFlags();
    // Keeps right-aligned text one pixel clear of the edge. The area shrinks before the ellipsis
    // is worked out, so cut text fits the narrower space too.
    if (Flags & Qt::AlignRight)
        Area.setRight(Area.right() - 1);
    QString Shown = TextValue;
    const QFontMetrics Metrics(Canvas.font());
    if (Type == TmvStatusPanelType::sptEllipsisText)
        Shown = Metrics.elidedText(TextValue, Qt::ElideRight, Area.width());
    else if (Type == TmvStatusPanelType::sptEllipsisPath)
        Shown = PathEllipsis(Metrics, TextValue, Area.width());
    Canvas.drawText(Area, Flags, Shown);
}

void TmvStatusPanel::DrawKeyLock(QPainter &Canvas, const QRect &Rect)
{
    // A panel on the library draws the state last reported to it. One on the key filter asks the
    // system at each painting, which is why a plain Redraw is enough to bring it up to date.
    const bool On = Monitor == TMonitor::Library ? KeyOnValue : LockKeyOn(LockKeyOf(Type));
    const QPalette &Palette = Bar()->palette();
    const QPen Previous = Canvas.pen();
    Canvas.setPen(On ? Palette.color(QPalette::WindowText)
                     : Palette.color(QPalette::Disabled, QPalette::Text));
    Canvas.drawText(Rect, TextFlags(), TextValue);
    Canvas.setPen(Previous);
}

void TmvStatusPanel::DrawGlyph(QPainter &Canvas, const QRect &Rect)
{
    if (GlyphValue.isNull())
        return;
    int X = Rect.left();
    // AutoFit centres the glyph whatever the alignment. On the right, QRect::right() is the last
    // pixel inside, hence the + 1: a 16-pixel glyph in a 20-pixel area starts at 19 + 1 - 16 = 4.
    if (AlignmentValue == TAlignment::taCenter || AutoFitValue)
        X += (Rect.width() - GlyphValue.width()) / 2;
    else if (AlignmentValue == TAlignment::taRightJustify)
        X = Rect.right() + 1 - GlyphValue.width();
    // A glyph taller than the panel gets a negative offset and loses about the same at top and
    // bottom.
    const int Y = Rect.top() + (Rect.height() - GlyphValue.height()) / 2;
    if (GlyphValue.hasAlphaChannel()) {
        Canvas.drawImage(X, Y, GlyphValue);
        return;
    }
    // A bitmap takes its bottom-left colour as transparent.
    QPixmap Bitmap = QPixmap::fromImage(GlyphValue);
    Bitmap.setMask(
        Bitmap.createMaskFromColor(QColor(GlyphValue.pixel(0, GlyphValue.height() - 1)), Qt::MaskInColor));
    Canvas.drawPixmap(X, Y, Bitmap);
}

void TmvStatusPanel::DrawPercentGauge(QPainter &Canvas, const QRect &Rect)
{
    const QPalette &Palette = Bar()->palette();
    // A width of 80 at 25 percent gives 20: Done covers columns 0 to 19 and Rest the other 60. As
    // the position stays within 0 to 100, neither part has a negative width.
    const int Filled = MulDiv(Rect.width(), Gauge->Position(), 100);
    const QRect Done(Rect.left(), Rect.top(), Filled, Rect.height());
    const QRect Rest(Rect.left() + Filled, Rect.top(), Rect.width() - Filled, Rect.height());
    Canvas.fillRect(Done, Gauge->Color());
    Canvas.fillRect(Rest, Palette.color(QPalette::Window));
    // Text set on the panel replaces the percentage.
    const QString Text = TextValue.isEmpty() ? QStringLiteral("%1%").arg(Gauge->Position()) : TextValue;
    // Built here and not by TextFlags, so the alignment holds for a gauge even with AutoFit on.
    int Flags = Qt::AlignVCenter | Qt::TextSingleLine;
    Flags |= AlignmentValue == TAlignment::taRightJustify ? Qt::AlignRight
             : AlignmentValue == TAlignment::taCenter     ? Qt::AlignHCenter
                                                          : Qt::AlignLeft;
    // The same text twice, clipped to each part, so it changes colour where the bar ends.
    Canvas.save();
    Canvas.setClipRect(Done);
    Canvas.setPen(Gauge->TextColor());
    Canvas.drawText(Rect, Flags, Text);
    Canvas.setClipRect(Rest);
    Canvas.setPen(Palette.color(QPalette::WindowText));
    Canvas.drawText(Rect, Flags, Text);
    Canvas.restore();
}

void TmvStatusPanel::DrawIndeterminateGauge(QPainter &Canvas, const QRect &Rect)
{
    // A speed near INT_MAX would carry the offset out of the int range. An offset far beyond any
    // panel shows the same (nothing), and half the range keeps the sums below (the left edge,
    // the ball's size) inside it.
    constexpr std::int64_t OffsetLimit = std::numeric_limits<int>::max() / 2;
    // The step is taken while painting, so any repaint of the panel moves the gauge on, not just a
    // timer tick.
    Offset =
        static_cast<int>(std::clamp<std::int64_t>(std::int64_t{Offset} + Step, -OffsetLimit, OffsetLimit));
    const int Speed = Gauge->Speed();
    if (Gauge->Style() == TmvGaugeStyle::gsIndeterminate) {
        const int Height = Rect.height();
        // Takes a third off at top and bottom, so the ball runs in the middle: a height of 18
        // leaves 6, and 20 leaves 8.
        const QRect Band = Rect.adjusted(0, Height / 3, 0, -(Height / 3));
        const int Diameter = Band.height();
        // Turns the ball round at the edges for the next painting; this one still draws it at the
        // present offset. With a width of 100 and a diameter of 6 it turns at offset 93 or beyond.
        if (Step > 0 && Offset + Diameter + 1 >= Rect.width())
            Step = -Speed;
        else if (Step < 0 && Offset <= 1)
            Step = Speed;
        const QRect Ball = QRect(QPoint(Rect.left() + Offset, Band.top()),
                                 QPoint(Rect.left() + Offset + Diameter, Band.bottom()))
                               .adjusted(-1, -1, 1, 1);
        Canvas.save();
        Canvas.setPen(Gauge->Color());
        Canvas.setBrush(Gauge->Color());
        Canvas.drawEllipse(Ball);
        Canvas.restore();
        return;
    }
    if (GradientBitmap.isNull())
        CreateGradientBitmap();
    const int RampWidth = GradientBitmap.width();
    // The ramp leaves the panel almost or wholly before it turns. In a panel 200 wide, the
    // 100-pixel ramp turns at 199 on the right and at -100 on the left.
    if (Step > 0 && Offset + 1 >= Rect.width())
        Step = -Speed;
    else if (Step < 0 && Offset <= -RampWidth)
        Step = Speed;
    const int Left = Rect.left() + Offset;
    // Cuts the ramp off at the right edge: at offset 150 in a panel 200 wide, 50 columns remain.
    // Nothing remains when a large step has carried it past the edge.
    const int Width = std::min(RampWidth, Rect.right() + 1 - Left);
    if (Width <= 0)
        return;
    // Moving left the ramp is mirrored, so its bright end leads both ways.
    const QImage Ramp = Step > 0 ? GradientBitmap : GradientBitmap.mirrored(true, true);
    // Source and target have the same width, so the ramp is cut and not squeezed. Its rows are all
    // alike, so stretching it in height would not show.
    Canvas.drawImage(QRect(Left, Rect.top(), Width, Rect.height()), Ramp,
                     QRect(0, 0, Width, std::min(Ramp.height(), Rect.height())));
}

void TmvStatusPanel::CreateGradientBitmap()
{
    const QColor Start = Bar()->palette().color(QPalette::Window);
    const QColor End = Gauge->Color();
    // Kept until SetColor empties it. The height is the bar's, and at least 1 so that the image
    // isn't null when the bar has no height.
    GradientBitmap = QImage(100, std::max(1, Bar()->height()), QImage::Format_RGB32);
    for (int Column = 0; Column < 100; ++Column) {
        // Blends linearly from the window colour at column 0 to the gauge colour at column 99.
        // From 240 to 40, column 50 gives 240 - 10000 / 99 = 139.
        const auto Mix = [Column](int From, int To) { return From + (To - From) * Column / 99; };
        const QRgb Pixel =
            qRgb(Mix(Start.red(), End.red()), Mix(Start.green(), End.green()), Mix(Start.blue(), End.blue()));
        for (int Row = 0; Row < GradientBitmap.height(); ++Row)
            GradientBitmap.setPixel(Column, Row, Pixel);
    }
}

void TmvStatusPanel::DoClick()
{
    // A copy: the handler may delete this panel, and its handler with it.
    if (const std::function<void(TmvStatusPanel *)> Handler = OnClick)
        Handler(this);
}

// A clock is drawn again only when its text has changed. An endless gauge needs a redraw each
// time, as drawing is what moves it.
void TmvStatusPanel::TimerTick()
{
    if (IsDateTime())
        UpdateDateTime();
    else if (IsIndeterminateGauge())
        Redraw();
}

// ---------------------------------------------------------------------------------------------

TmvStatusPanels::TmvStatusPanels(TmvStatusBar *Bar) : Owner(Bar) {}

TmvStatusPanels::~TmvStatusPanels()
{
    // Done in the body, while the lists and the timer still exist, because each panel unregisters
    // from them as it is destroyed.
    Clear();
}

TmvStatusPanel *TmvStatusPanels::GetItem(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw std::out_of_range(QStringLiteral("List index out of bounds (%1)").arg(Index).toStdString());
    return Items[static_cast<std::size_t>(Index)].get();
}

TmvStatusPanel *TmvStatusPanels::Add()
{
    // Add, Delete and Move each raise this count. Code that runs a handler compares the count
    // before and after, and stops using its indexes and panels if it differs.
    ++ChangeCount;
    Items.push_back(std::make_unique<TmvStatusPanel>(this));
    if (Owner) {
        Owner->updateGeometry();
        Owner->update();
    }
    return Items.back().get();
}

void TmvStatusPanels::Delete(int Index)
{
    // Called for its range check: a bad index throws before anything has changed.
    GetItem(Index);
    ++ChangeCount;
    // The panel unregisters while it is still in the list.
    Items[static_cast<std::size_t>(Index)].reset();
    Items.erase(Items.begin() + Index);
    if (Owner)
        Owner->update();
}

void TmvStatusPanels::Clear()
{
    // Deletes from the end, so no remaining panel has to shift. Going through Delete keeps the
    // change count and the unregistering right for each one.
    while (!Items.empty())
        Delete(Count() - 1);
}

void TmvStatusPanels::Move(int From, int To)
{
    GetItem(From);
    // The target is brought into range, while a bad source index throws. Moving to 99 in a list of
    // three means moving to the end.
    To = std::clamp(To, 0, Count() - 1);
    if (From == To)
        return;
    ++ChangeCount;
    std::unique_ptr<TmvStatusPanel> Panel = std::move(Items[static_cast<std::size_t>(From)]);
    // Removing first makes To the final position: moving A from 0 to 2 in A, B, C leaves B, C, and
    // inserting at 2 gives B, C, A.
    Items.erase(Items.begin() + From);
    Items.insert(Items.begin() + To, std::move(Panel));
    if (Owner)
        Owner->update();
}

int TmvStatusPanels::IndexOf(const TmvStatusPanel *Panel) const
{
    for (std::size_t Index = 0; Index < Items.size(); ++Index) {
        if (Items[Index].get() == Panel)
            return static_cast<int>(Index);
    }
    return -1;
}

void TmvStatusPanels::Assign(const TmvStatusPanels &Source)
{
    // Clearing the target would otherwise empty the source before it was copied.
    if (&Source == this)
        return;
    BeginUpdate();
    Clear();
    for (int Index = 0; Index < Source.Count(); ++Index)
        Add()->Assign(*Source.GetItem(Index));
    EndUpdate();
}

void TmvStatusPanels::EndUpdate()
{
    // Updates can be nested and only the outermost end redraws. A call without a matching
    // BeginUpdate does nothing.
    if (UpdateCount > 0 && --UpdateCount == 0 && Owner)
        Owner->update();
}

void TmvStatusPanels::RegisterTimedPanel(TmvStatusPanel *Panel)
{
    // The timer exists only while there are timed panels. LastDate starts at today so the first
    // tick doesn't count as a new day.
    if (!TimerObject) {
        TimerObject = new QTimer(Owner);
        LastDate = Now().date();
        QObject::connect(TimerObject, &QTimer::timeout, TimerObject, [this] { TimerTick(); });
    }
    // A panel listed twice would be ticked twice and would upset the registration count.
    if (std::find(TimedPanels.begin(), TimedPanels.end(), Panel) != TimedPanels.end())
        return;
    TimedPanels.push_back(Panel);
    ++TKeyboardHook::State().TimerRegistrations;
    // The first panel sets the period, and later ones can only shorten it: a date panel starts at
    // 60000, a clock beside it brings it to 1000, and an endless gauge to 50.
    const bool Only = TimedPanels.size() == 1;
    switch (Panel->PanelType()) {
    case TmvStatusPanelType::sptDate:
        if (Only)
            TimerObject->setInterval(DateInterval);
        break;
    case TmvStatusPanelType::sptTime:
    case TmvStatusPanelType::sptDateTime:
        if (Only || TimerObject->interval() > TimeInterval)
            TimerObject->setInterval(TimeInterval);
        break;
    default:
        TimerObject->setInterval(IndeterminateInterval);
        break;
    }
    TimerObject->start();
}

void TmvStatusPanels::UnregisterTimedPanel(TmvStatusPanel *Panel)
{
    const auto Found = std::find(TimedPanels.begin(), TimedPanels.end(), Panel);
    if (Found != TimedPanels.end()) {
        TimedPanels.erase(Found);
        --TKeyboardHook::State().TimerRegistrations;
    }
    if (!TimerObject)
        return;
    // The timer goes with its last panel; the next registration makes a new one.
    if (TimedPanels.empty()) {
        delete TimerObject;
        TimerObject = nullptr;
        return;
    }
    // Finds the period afresh for the panels that are left. A gauge ends the search, as nothing is
    // faster. If the last gauge goes and a clock and a date panel stay, the timer slows from 50 to
    // 1000.
    int Interval = DateInterval;
    for (const TmvStatusPanel *Timed : TimedPanels) {
        if (Timed->IsIndeterminateGauge()) {
            Interval = IndeterminateInterval;
            break;
        }
        if (Timed->PanelType() == TmvStatusPanelType::sptTime ||
            Timed->PanelType() == TmvStatusPanelType::sptDateTime)
            Interval = TimeInterval;
    }
    TimerObject->setInterval(Interval);
}

void TmvStatusPanels::TimerTick()
{
    const QDate Today = Now().date();
    // Date panels are refreshed on a new day only, however fast the timer runs for others. When
    // they are alone, the new date can appear up to a minute after midnight.
    const bool DateChanged = Today != LastDate;
    if (DateChanged)
        LastDate = Today;
    const std::vector<TmvStatusPanel *> Panels = TimedPanels;
    for (TmvStatusPanel *Panel : Panels) {
        if (Panel->PanelType() != TmvStatusPanelType::sptDate || DateChanged)
            Panel->TimerTick();
    }
}

// ---------------------------------------------------------------------------------------------

TmvStatusBar::TmvStatusBar(QWidget *Parent)
    : QStatusBar(Parent), PanelList(std::make_unique<TmvStatusPanels>(this))
{
    MeasureFontValue = font();
    setMouseTracking(false);
}

TmvStatusBar::~TmvStatusBar()
{
    // Stops changeEvent from reaching for the panel list, which is about to go.
    Destroying = true;
    // The panels go while the bar's own members are still alive, because unregistering calls back
    // into its lock-panel list and monitor count.
    PanelList.reset();
    Q_ASSERT_X(LockPanels.empty(), "TmvStatusBar", "Unbalanced MainWinHook registrations");
    std::erase(TKeyboardHook::State().HookedBars, this);
}

void TmvStatusBar::SetUseMonitorDLL(bool Value)
{
    if (MonitorDLL == Value)
        return;
    MonitorDLL = Value;
    // If the library can't be loaded, the setting falls back to off and the panels stay with the
    // key filter.
    if (Value && !KeyboardMonitor::MonitorLoaded() && !KeyboardMonitor::LoadKeyboardMonitor())
        MonitorDLL = false;
    for (int Index = 0; Index < PanelList->Count(); ++Index)
        PanelList->GetItem(Index)->UpdateKeyMonitoring(MonitorDLL);
}

QRect TmvStatusBar::PanelRect(int Index) const
{
    if (Index < 0 || Index >= PanelList->Count())
        return {};
    int Left = 0;
    for (int At = 0; At < Index; ++At)
        Left += PanelList->GetItem(At)->Width() + PanelSpacing;
    // The last panel runs to the bar's right edge whatever its own width. With widths of 50 and 80
    // in a bar 300 wide, the second starts at 52 and is 248 wide.
    const int Right = Index == PanelList->Count() - 1 ? width() : Left + PanelList->GetItem(Index)->Width();
    // A panel of no width, or a last one that would start beyond the bar's edge, gets an empty
    // rectangle, which is neither painted nor hit by the mouse.
    if (Right <= Left)
        return {};
    return QRect(Left, PanelTop, Right - Left, height() - PanelTop);
}

int TmvStatusBar::PanelAt(QPoint Position) const
{
    for (int Index = 0; Index < PanelList->Count(); ++Index) {
        if (PanelRect(Index).contains(Position))
            return Index;
    }
    // The gaps between panels and the strip above them belong to no panel.
    return -1;
}

QString TmvStatusBar::HintAt(QPoint Position, QRect *Rect)
{
    const int Index = PanelAt(Position);
    if (Index >= 0) {
        const QPointer<TmvStatusBar> Self(this);
        const int Changes = PanelList->Changes();
        const QString Text = PanelList->GetItem(Index)->DoHintText();
        // The hint handler may have destroyed the bar or changed its panels: the text stands, and
        // so does a rectangle that still belongs to the panel.
        if (!Self || PanelList->Changes() != Changes)
            return Text;
        if (!Text.isEmpty()) {
            if (Rect)
                *Rect = PanelRect(Index);
            return Text;
        }
    }
    // Moving over panels without hints keeps one hint: the bar's own, between the nearest
    // panels on either side that have one.
    QRect Area = rect();
    // Each later match overwrites the earlier one, so the nearest panel with a hint wins; the loop
    // below does the same from the right. If such panels cover 0 to 49 and 134 onwards, position
    // 90 gives the area 50 to 133.
    for (int Left = 0; Left < PanelList->Count(); ++Left) {
        const QRect Panel = PanelRect(Left);
        if (Panel.right() < Position.x() && !PanelList->GetItem(Left)->Hint().isEmpty())
            Area.setLeft(Panel.right() + 1);
    }
    for (int Right = PanelList->Count() - 1; Right >= 0; --Right) {
        const QRect Panel = PanelRect(Right);
        if (Panel.left() > Position.x() && !PanelList->GetItem(Right)->Hint().isEmpty())
            Area.setRight(Panel.left() - 1);
    }
    if (Rect)
        *Rect = Area;
    return toolTip();
}

void TmvStatusBar::MonitorNotification(std::uint32_t Key, std::uint32_t State)
{
    // A key that is neither Num Lock nor Scroll Lock counts as Caps Lock.
    const TmvStatusPanelType Type = Key == VK_NUMLOCK  ? TmvStatusPanelType::sptNumLock
                                    : Key == VK_SCROLL ? TmvStatusPanelType::sptScrollLock
                                                       : TmvStatusPanelType::sptCapsLock;
    for (int Index = 0; Index < PanelList->Count(); ++Index) {
        TmvStatusPanel *Panel = PanelList->GetItem(Index);
        if (Panel->PanelType() == Type) {
            // The lowest bit of the state says whether the lock is on. It is stored before the
            // redraw, since DrawKeyLock reads it from there.
            Panel->KeyOnValue = State & 1;
            Panel->Redraw();
        }
    }
}

QSize TmvStatusBar::sizeHint() const
{
    int Width = 0;
    for (int Index = 0; Index < PanelList->Count(); ++Index)
        Width += PanelList->GetItem(Index)->Width() + PanelSpacing;
    return {std::max(Width, 100), std::max(20, fontMetrics().height() + 8)};
}

QSize TmvStatusBar::minimumSizeHint() const
{
    // No minimum width, so the panels never keep a window from being made narrower; those on the
    // right are then cut off.
    return {0, sizeHint().height()};
}

void TmvStatusBar::paintEvent(QPaintEvent *Event)
{
    // Held from the first handler on: a box in it may let the window close.
    std::optional<THoldDeletion> Hold;
    const int Changes = PanelList->Changes();
    QPainter Painter(this);
    Painter.fillRect(Event->rect(), palette().color(QPalette::Window));
    Painter.setFont(MeasureFontValue);
    for (int Index = 0; Index < PanelList->Count(); ++Index) {
        const QRect Rect = PanelRect(Index);
        // Panels outside the damaged area are left alone, so redrawing one panel doesn't also move
        // a gauge elsewhere in the bar.
        if (Rect.isEmpty() || !Event->rect().intersects(Rect))
            continue;
        TmvStatusPanel *Panel = PanelList->GetItem(Index);
        // A lowered panel is dark at the top and left and light at the bottom and right; a raised
        // one is the reverse. The lines lie in the one-pixel frame that DrawPanel leaves free.
        if (Panel->Bevel() != TStatusPanelBevel::pbNone) {
            const bool Lowered = Panel->Bevel() == TStatusPanelBevel::pbLowered;
            const QColor Dark = palette().color(QPalette::Dark);
            const QColor Light = palette().color(QPalette::Light);
            Painter.setPen(Lowered ? Dark : Light);
            Painter.drawLine(Rect.topLeft(), Rect.topRight());
            Painter.drawLine(Rect.topLeft(), Rect.bottomLeft());
            Painter.setPen(Lowered ? Light : Dark);
            Painter.drawLine(Rect.bottomLeft(), Rect.bottomRight());
            Painter.drawLine(Rect.topRight(), Rect.bottomRight());
        }
        // Handlers may delete panels or clear the bar: the paint stops and starts again.
        if (const TmvDrawPanelEvent Handler = OnDrawPanel) {
            if (!Hold)
                Hold.emplace(this);
            Handler(this, Panel, Painter, Rect);
            if (PanelList->Changes() != Changes)
                break;
        }
        if (!Hold && Panel->PanelType() == TmvStatusPanelType::sptOwnerDraw && Panel->OnDrawPanel)
            Hold.emplace(this);
        Panel->PaintPanel(Painter, Rect);
        if (PanelList->Changes() != Changes)
            break;
    }
    if (PanelList->Changes() != Changes)
        update();
}

bool TmvStatusBar::event(QEvent *Event)
{
    if (Event->type() == LockRefreshEvent) {
        RefreshLockPanels();
        return true;
    }
    if (Event->type() == QEvent::ToolTip) {
        auto *Help = static_cast<QHelpEvent *>(Event);
        QRect Rect;
        const QPointer<TmvStatusBar> Self(this);
        const QString Text = HintAt(Help->pos(), &Rect);
        if (!Self)
            return true;
        // Qt hides the tip once the mouse leaves Rect. The rectangle stays empty when a hint
        // handler changed the panels, and then sets no such limit.
        if (Text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(Help->globalPos(), Text, this, Rect);
        return true;
    }
    // The event still goes on to the base class below.
    if (Event->type() == QEvent::WinIdChange)
        FollowNativeWindow();
    return QStatusBar::event(Event);
}

void TmvStatusBar::changeEvent(QEvent *Event)
{
    // Qt sends this after the enabled state has changed, so EnabledChanged already sees the new
    // value.
    if (Event->type() == QEvent::EnabledChange && !Destroying) {
        for (int Index = 0; Index < PanelList->Count(); ++Index) {
            TmvStatusPanel *Panel = PanelList->GetItem(Index);
            // Only panels whose own flag is on change their effective state with the bar.
            if (Panel->EnabledValue)
                Panel->EnabledChanged();
        }
    } else if (Event->type() == QEvent::FontChange) {
        // Measuring and painting share this copy, so it is renewed before the panels are fitted.
        MeasureFontValue = font();
        FitAll();
    }
    QStatusBar::changeEvent(Event);
}

void TmvStatusBar::mouseReleaseEvent(QMouseEvent *Event)
{
    // A click counts when the left button is released over the bar. The panel under the mouse, if
    // there is one, hears of it before the bar's own signal is sent.
    if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint())) {
        const int Index = PanelAt(Event->position().toPoint());
        // Either handler may destroy the bar.
        const QPointer<TmvStatusBar> Self(this);
        if (Index >= 0)
            PanelList->GetItem(Index)->DoClick();
        if (!Self)
            return;
        emit Click();
        if (!Self)
            return;
    }
    QStatusBar::mouseReleaseEvent(Event);
}

bool TmvStatusBar::nativeEvent(const QByteArray &EventType, void *Message, qintptr *Result)
{
    // The monitor library's notifications are X11 client messages of the type it handed out.
    if (MonitorMessageId != 0 && EventType == "xcb_generic_event_t" && Message) {
        // Follows the 32-byte layout of an X11 client message: 12 bytes of header and type, then
        // five 32-bit values. The order and size of the fields must not change.
        struct ClientMessage
        {
            std::uint8_t ResponseType;
            std::uint8_t Format;
            std::uint16_t Sequence;
            std::uint32_t Window;
            std::uint32_t Type;
            std::uint32_t Data[5];
        };
        const auto *Client = static_cast<const ClientMessage *>(Message);
        constexpr std::uint8_t XcbClientMessage = 33;
        // The top bit of the response type marks an event sent by another client, so it is masked
        // off: 161 & 0x7F is 33. Returning true keeps the message from Qt.
        if ((Client->ResponseType & 0x7F) == XcbClientMessage && Client->Type == MonitorMessageId) {
            MonitorNotification(Client->Data[0], Client->Data[1]);
            return true;
        }
    }
    return QStatusBar::nativeEvent(EventType, Message, Result);
}

void TmvStatusBar::AddLockPanel(TmvStatusPanel *Panel)
{
    // The first lock panel enters the bar in the list that hears of activation changes, and
    // removing the last one takes it out again.
    if (LockPanels.empty()) {
        std::vector<TmvStatusBar *> &Bars = TKeyboardHook::State().HookedBars;
        if (std::find(Bars.begin(), Bars.end(), this) == Bars.end())
            Bars.push_back(this);
    }
    LockPanels.push_back(Panel);
}

void TmvStatusBar::RemoveLockPanel(TmvStatusPanel *Panel)
{
    const auto Found = std::find(LockPanels.begin(), LockPanels.end(), Panel);
    Q_ASSERT_X(Found != LockPanels.end(), "TmvStatusBar", "Unbalanced MainWinHook registrations");
    if (Found != LockPanels.end())
        LockPanels.erase(Found);
    if (LockPanels.empty())
        std::erase(TKeyboardHook::State().HookedBars, this);
}

bool TmvStatusBar::AddMonitorUser()
{
    // The library is loaded and the window registered for the first panel only; later ones just
    // raise the count. On failure the count stays at zero, so the caller must not call
    // RemoveMonitorUser.
    if (MonitorUsers == 0) {
        if (!KeyboardMonitor::MonitorLoaded() && !KeyboardMonitor::LoadKeyboardMonitor())
            return false;
        // winId makes the native window if there is none yet. FollowNativeWindow ignores a window
        // change from that, because no user has been counted so far.
        MonitorWindow = static_cast<std::uint32_t>(winId());
        MonitorMessageId = KeyboardMonitor::RegisterKeyboardHook(MonitorWindow);
    }
    ++MonitorUsers;
    return true;
}

void TmvStatusBar::RemoveMonitorUser()
{
    // Only the last user to leave goes on to release the library.
    if (MonitorUsers == 0 || --MonitorUsers > 0)
        return;
    // The window must be taken off the library's list before the library is unloaded.
    if (KeyboardMonitor::MonitorLoaded() && MonitorWindow != 0)
        KeyboardMonitor::DeregisterKeyboardHook(MonitorWindow);
    KeyboardMonitor::UnloadKeyboardMonitor();
    MonitorMessageId = 0;
    MonitorWindow = 0;
}

// Qt makes a widget's native window again on new window flags or a new parent; the library
// must not keep writing to the old one, and the new one must hear the keys.
void TmvStatusBar::FollowNativeWindow()
{
    // Unlike winId, this never creates a window; it is 0 while the old one is gone and the new one
    // isn't there yet.
    const auto Window = static_cast<std::uint32_t>(internalWinId());
    if (MonitorUsers == 0 || !KeyboardMonitor::MonitorLoaded() || Window == MonitorWindow)
        return;
    if (MonitorWindow != 0)
        KeyboardMonitor::DeregisterKeyboardHook(MonitorWindow);
    MonitorWindow = Window;
    // With no window the message type becomes 0, which switches off the check in nativeEvent until
    // a new window is registered.
    MonitorMessageId = Window != 0 ? KeyboardMonitor::RegisterKeyboardHook(Window) : 0;
}

void TmvStatusBar::RefreshLockPanels()
{
    const std::vector<TmvStatusPanel *> Panels = LockPanels;
    for (TmvStatusPanel *Panel : Panels)
        Panel->Redraw();
}

// Panels without AutoFit keep their width, since FitWidth returns at once for them.
void TmvStatusBar::FitAll()
{
    for (int Index = 0; Index < PanelList->Count(); ++Index)
        PanelList->GetItem(Index)->FitWidth();
}
