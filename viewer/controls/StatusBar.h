#pragma once
// The status bar of the program's windows: typed panels for plain text, lock-key indicators,
// a ticking date and time, text shortened with an ellipsis, a picture, a progress gauge (percent
// or an endless busy animation) and owner-drawn panels. Each panel paints into an off-screen
// pixmap that is copied in one step, so the 50 ms gauge and the 1 s clock do not flicker.

#include "Alignment.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QStatusBar>

#include <functional>
#include <memory>
#include <vector>

class QTimer;
class TmvStatusBar;
class TmvStatusPanel;
class TmvStatusPanels;

enum class TmvStatusPanelType {
    sptNormal,
    sptCapsLock,
    sptNumLock,
    sptScrollLock,
    sptDate,
    sptTime,
    sptDateTime,
    sptEllipsisText,
    sptEllipsisPath,
    sptGlyph,
    sptGauge,
    sptOwnerDraw,
};

enum class TmvGaugeStyle { gsPercent, gsIndeterminate, gsIndeterminate2 };
enum class TStatusPanelBevel { pbNone, pbLowered, pbRaised };

using TmvDrawPanelEvent = std::function<void(TmvStatusBar *, TmvStatusPanel *, QPainter &, const QRect &)>;
using TmvPanelHintTextEvent = std::function<void(TmvStatusBar *, TmvStatusPanel *, QString &)>;

// The system's long time pattern without its time-zone field.
QString LongTimeFormat();

class TmvGaugeAttrs
{
public:
    explicit TmvGaugeAttrs(TmvStatusPanel *Owner);

    TmvGaugeStyle Style() const { return StyleValue; }
    void SetStyle(TmvGaugeStyle Value);
    int Position() const { return PositionValue; }
    void SetPosition(int Value);
    int Speed() const { return SpeedValue; }
    void SetSpeed(int Value);
    QColor Color() const { return ColorValue; }
    void SetColor(const QColor &Value);
    QColor TextColor() const { return TextColorValue; }
    void SetTextColor(const QColor &Value);
    // Copies Position and Style; the speed and colours stay this panel's own.
    void Assign(const TmvGaugeAttrs &Source);

private:
    TmvStatusPanel *Owner;
    TmvGaugeStyle StyleValue = TmvGaugeStyle::gsPercent;
    int PositionValue = 0;
    int SpeedValue = 4;
    QColor ColorValue;
    QColor TextColorValue;
};

class TmvStatusPanel
{
public:
    explicit TmvStatusPanel(TmvStatusPanels *Collection);
    virtual ~TmvStatusPanel();
    TmvStatusPanel(const TmvStatusPanel &) = delete;
    TmvStatusPanel &operator=(const TmvStatusPanel &) = delete;

    TmvStatusPanelType PanelType() const { return Type; }
    void SetPanelType(TmvStatusPanelType Value);
    QString Text() const { return TextValue; }
    void SetText(const QString &Value);
    TAlignment Alignment() const { return AlignmentValue; }
    void SetAlignment(TAlignment Value);
    TStatusPanelBevel Bevel() const { return BevelValue; }
    void SetBevel(TStatusPanelBevel Value);
    int Width() const { return WidthValue; }
    void SetWidth(int Value);
    bool AutoFit() const { return AutoFitValue; }
    void SetAutoFit(bool Value);
    // The panel's own flag together with the bar's.
    bool Enabled() const;
    void SetEnabled(bool Value);
    QString DateFormat() const { return DateFormatValue; }
    void SetDateFormat(const QString &Value);
    QString TimeFormat() const { return TimeFormatValue; }
    void SetTimeFormat(const QString &Value);
    // A glyph without alpha is a bitmap whose bottom-left colour is transparent.
    QImage Glyph() const { return GlyphValue; }
    void SetGlyph(const QImage &Value);
    TmvGaugeAttrs &GaugeAttrs() { return *Gauge; }
    void SetGaugeAttrs(const TmvGaugeAttrs &Value);
    QString Hint() const { return HintValue; }
    void SetHint(const QString &Value) { HintValue = Value; }

    TmvDrawPanelEvent OnDrawPanel;
    TmvPanelHintTextEvent OnHintText;
    std::function<void(TmvStatusPanel *)> OnClick;

    int Index() const;
    void SetIndex(int Value);
    TmvStatusPanels *Collection() const { return Owner; }
    TmvStatusBar *Bar() const;
    QString DisplayName() const;
    void Assign(const TmvStatusPanel &Source);
    // Draws the panel on the bar at once, where the bar is on screen.
    void Redraw();
    // The animation state of an indeterminate gauge.
    int GaugeOffset() const { return Offset; }
    int GaugeStep() const { return Step; }
    bool KeyOn() const { return KeyOnValue; }

protected:
    friend class TmvStatusBar;
    friend class TmvStatusPanels;
    friend class TmvGaugeAttrs;
    friend class TKeyboardHook;

    virtual void FitWidth();
    virtual void UpdateDateTime();
    virtual void GlyphChanged();
    virtual void PaintPanel(QPainter &Canvas, const QRect &Rect);
    virtual void EnabledChanged();
    virtual QString DoHintText();
    virtual void DrawPanel(QPainter &Canvas, const QRect &Rect);
    virtual void DrawKeyLock(QPainter &Canvas, const QRect &Rect);
    virtual void DrawTextPanel(QPainter &Canvas, const QRect &Rect);
    virtual void DrawGlyph(QPainter &Canvas, const QRect &Rect);
    virtual void DrawPercentGauge(QPainter &Canvas, const QRect &Rect);
    virtual void DrawIndeterminateGauge(QPainter &Canvas, const QRect &Rect);
    virtual void CreateGradientBitmap();
    virtual void DoClick();
    void TimerTick();

private:
    bool IsLockKey() const;
    bool IsDateTime() const;
    bool IsIndeterminateGauge() const;
    void RegisterMonitoring();
    void UnregisterMonitoring();
    void UpdateKeyMonitoring(bool UseMonitor);
    void ResetGauge();
    int TextFlags() const;

    TmvStatusPanels *Owner;
    TmvStatusPanelType Type = TmvStatusPanelType::sptNormal;
    QString TextValue;
    TAlignment AlignmentValue = TAlignment::taLeftJustify;
    TStatusPanelBevel BevelValue = TStatusPanelBevel::pbLowered;
    int WidthValue = 50;
    bool AutoFitValue = false;
    bool EnabledValue = true;
    QString DateFormatValue;
    QString TimeFormatValue;
    QImage GlyphValue;
    std::unique_ptr<TmvGaugeAttrs> Gauge;
    QString HintValue;

    bool KeyOnValue = false;
    int Offset = 0;
    int Step = 1;
    QImage GradientBitmap;
    // Which mechanism the panel is registered with, so every registration is undone once.
    enum class TMonitor { None, Hook, Library, Timer } Monitor = TMonitor::None;
};

class TmvStatusPanels
{
public:
    explicit TmvStatusPanels(TmvStatusBar *Bar);
    ~TmvStatusPanels();

    TmvStatusBar *Bar() const { return Owner; }
    int Count() const { return static_cast<int>(Items.size()); }
    // An index outside the list throws std::out_of_range.
    TmvStatusPanel *GetItem(int Index) const;
    TmvStatusPanel *operator[](int Index) const { return GetItem(Index); }
    TmvStatusPanel *Add();
    void Delete(int Index);
    void Clear();
    void Move(int From, int To);
    int IndexOf(const TmvStatusPanel *Panel) const;
    void Assign(const TmvStatusPanels &Source);
    void BeginUpdate() { ++UpdateCount; }
    void EndUpdate();
    bool Updating() const { return UpdateCount > 0; }
    // Advances whenever a panel is added, deleted or moved.
    int Changes() const { return ChangeCount; }

    void RegisterTimedPanel(TmvStatusPanel *Panel);
    void UnregisterTimedPanel(TmvStatusPanel *Panel);
    void TimerTick();
    QTimer *Timer() const { return TimerObject; }

    // Where the date and time panels read the time; tests set a clock of their own.
    std::function<QDateTime()> Clock;
    QDateTime Now() const { return Clock ? Clock() : QDateTime::currentDateTime(); }

private:
    TmvStatusBar *Owner;
    std::vector<std::unique_ptr<TmvStatusPanel>> Items;
    QTimer *TimerObject = nullptr;
    std::vector<TmvStatusPanel *> TimedPanels;
    QDate LastDate;
    int UpdateCount = 0;
    int ChangeCount = 0;
};

// What handlers may do. OnClick, Click and OnHintText may delete panels (their own too), clear the
// bar or destroy it (say, through a box that lets its window close): the click or the hint stops
// where the bar has gone. The OnDrawPanel handlers of the bar and of owner-drawn panels run while
// the bar paints: they may delete panels or clear the bar (that paint stops and the bar paints again),
// and a box they run may let the window close, but the bar and its window go only once the paint is
// over, as their deferred deletion is held back meanwhile. Nor may they delete the bar or its window
// directly: no widget can go in the middle of its own paint.
class TmvStatusBar : public QStatusBar
{
    Q_OBJECT

public:
    explicit TmvStatusBar(QWidget *Parent = nullptr);
    ~TmvStatusBar() override;

    TmvStatusPanels &Panels() { return *PanelList; }
    void SetPanels(const TmvStatusPanels &Value) { PanelList->Assign(Value); }
    bool UseMonitorDLL() const { return MonitorDLL; }
    void SetUseMonitorDLL(bool Value);
    QString Version() const { return QStringLiteral("TmvStatusBar v1.0"); }
    TmvDrawPanelEvent OnDrawPanel;

    // The rectangle of a panel; the last panel reaches the right edge.
    QRect PanelRect(int Index) const;
    int PanelAt(QPoint Position) const;
    // The hint shown at a point and the rectangle in which it stays.
    QString HintAt(QPoint Position, QRect *Rect);
    QFont MeasureFont() const { return MeasureFontValue; }
    // A message from the keyboard-monitor library: the key and its toggle state in bit 0.
    void MonitorNotification(std::uint32_t Key, std::uint32_t State);
    std::uint32_t MonitorMessage() const { return MonitorMessageId; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // OnClick of the bar, after the clicked panel's own.
    void Click();

protected:
    void paintEvent(QPaintEvent *Event) override;
    bool event(QEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    bool nativeEvent(const QByteArray &EventType, void *Message, qintptr *Result) override;

private:
    friend class TmvStatusPanel;
    friend class TKeyboardHook;

    void AddLockPanel(TmvStatusPanel *Panel);
    void RemoveLockPanel(TmvStatusPanel *Panel);
    bool AddMonitorUser();
    void RemoveMonitorUser();
    void FollowNativeWindow();
    void RefreshLockPanels();
    void FitAll();

    std::unique_ptr<TmvStatusPanels> PanelList;
    bool MonitorDLL = false;
    QFont MeasureFontValue;
    std::vector<TmvStatusPanel *> LockPanels;
    int MonitorUsers = 0;
    std::uint32_t MonitorMessageId = 0;
    std::uint32_t MonitorWindow = 0;
    bool Destroying = false;
};
