#pragma once
// Controls that can sit over a picture (for example on a TPGImage) and let it show through: a label,
// a radio button, a check box, a group box, a panel and a bevel. Qt already composes a child that
// paints no background over its parent and repaints what a moved child uncovers, so "transparent"
// means: no background fill; an opaque control is filled with its Color. Each control still
// invalidates its parent's area (or a transparent parent as a whole) when it changes, so that a
// transparent group box or panel repaints together with the picture under it.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QWidget>

enum class TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum class TBevelStyle { bsLowered, bsRaised };
enum class TPanelBevel { bvNone, bvLowered, bvRaised };

// What the six controls share, so that IsTransparentPGControl and a parent's child loop can reach
// them whatever their Qt class.
class TPGTransparency
{
public:
    virtual ~TPGTransparency() = default;
    virtual bool PGTransparent() const = 0;
    // Repaints the control and what lies under it: a transparent parent repaints whole, any other
    // parent only the control's rectangle.
    virtual void Invalidate() = 0;
    // Whether the control is repainting its transparent children, which then need not repaint it.
    bool InvalidatingChildren() const { return FInvalidatingChildren; }

protected:
    bool FInvalidatingChildren = false;
};

// True for one of the six controls that is transparent (a bevel always is); false for any other
// widget, or none.
bool IsTransparentPGControl(const QWidget *Control);

// Sets a flag for the length of a scope, and clears it however the scope is left.
struct TSetWhile
{
    explicit TSetWhile(bool &Flag) : Flag(Flag) { Flag = true; }
    ~TSetWhile() { Flag = false; }
    TSetWhile(const TSetWhile &) = delete;
    TSetWhile &operator=(const TSetWhile &) = delete;
    bool &Flag;
};

// The plumbing each control shares: the parent's repaint with its re-entry guard, and the
// background that Transparent and Color decide.
template <class TBase> class TPGControl : public TBase, public TPGTransparency
{
public:
    explicit TPGControl(QWidget *Parent = nullptr) : TBase(Parent) { ApplyBackground(); }

    bool PGTransparent() const override { return FTransparent; }
    void Invalidate() override;
    // Repaints at the old position first, so that the parent shows what the control uncovers.
    void SetBounds(int Left, int Top, int Width, int Height)
    {
        Invalidate();
        this->setGeometry(Left, Top, Width, Height);
    }

protected:
    // The control's Transparent and Color; the label and the bevel publish no Transparent.
    bool TransparentValue() const { return FTransparent; }
    void SetTransparentValue(bool Value)
    {
        if (Value == FTransparent)
            return;
        FTransparent = Value;
        ApplyBackground();
        Invalidate();
    }
    QColor ColorValue() const { return this->palette().color(this->backgroundRole()); }
    void SetColorValue(const QColor &Value)
    {
        if (Value == ColorValue())
            return;
        QPalette Palette = this->palette();
        Palette.setColor(this->backgroundRole(), Value);
        this->setPalette(Palette);
        Invalidate();
    }
    // The setters' rule: compare, store, repaint.
    template <class T> void Change(T &Field, const T &Value)
    {
        if (Field == Value)
            return;
        Field = Value;
        Invalidate();
    }
    // Group box and panel: their transparent children repaint with them.
    bool FInvalidatesChildren = false;

private:
    void ApplyBackground()
    {
        this->setAutoFillBackground(!FTransparent);
        this->setAttribute(Qt::WA_OpaquePaintEvent, false);
    }

    bool FTransparent = true;
    bool FGuard = false;
};

class TPGLabel : public TPGControl<QLabel>
{
    Q_OBJECT
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
public:
    explicit TPGLabel(QWidget *Parent = nullptr);
    bool Transparent() const { return TransparentValue(); }
    void SetTransparent(bool Value) { SetTransparentValue(Value); }
    QColor Color() const { return ColorValue(); }
    void SetColor(const QColor &Value) { SetColorValue(Value); }
};

class TPGRadioButton : public TPGControl<QRadioButton>
{
    Q_OBJECT
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
public:
    explicit TPGRadioButton(QWidget *Parent = nullptr);
    bool Transparent() const { return TransparentValue(); }
    void SetTransparent(bool Value) { SetTransparentValue(Value); }
    QColor Color() const { return ColorValue(); }
    void SetColor(const QColor &Value) { SetColorValue(Value); }
};

class TPGCheckBox : public TPGControl<QCheckBox>
{
    Q_OBJECT
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
public:
    explicit TPGCheckBox(QWidget *Parent = nullptr);
    bool Transparent() const { return TransparentValue(); }
    void SetTransparent(bool Value) { SetTransparentValue(Value); }
    QColor Color() const { return ColorValue(); }
    void SetColor(const QColor &Value) { SetColorValue(Value); }
};

// Paints its own frame: the caption at the top left, an etched line (or a plain one without Ctl3D)
// around the rest.
class TPGGroupBox : public TPGControl<QGroupBox>
{
    Q_OBJECT
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(bool Ctl3D READ Ctl3D WRITE SetCtl3D)
public:
    explicit TPGGroupBox(QWidget *Parent = nullptr);
    bool Transparent() const { return TransparentValue(); }
    void SetTransparent(bool Value) { SetTransparentValue(Value); }
    QColor Color() const { return ColorValue(); }
    void SetColor(const QColor &Value) { SetColorValue(Value); }
    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool Value);

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    bool FCtl3D = true;
};

// A panel: a caption in the middle and up to two bevels with a border between them.
class TPGPanel : public TPGControl<QWidget>
{
    Q_OBJECT
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int BevelWidth READ BevelWidth WRITE SetBevelWidth)
    Q_PROPERTY(int BorderWidth READ BorderWidth WRITE SetBorderWidth)
public:
    explicit TPGPanel(QWidget *Parent = nullptr);
    bool Transparent() const { return TransparentValue(); }
    void SetTransparent(bool Value) { SetTransparentValue(Value); }
    QColor Color() const { return ColorValue(); }
    void SetColor(const QColor &Value) { SetColorValue(Value); }
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value);
    // Left, right or centre (the default).
    Qt::Alignment Alignment() const { return FAlignment; }
    void SetAlignment(Qt::Alignment Value);
    TPanelBevel BevelInner() const { return FBevelInner; }
    void SetBevelInner(TPanelBevel Value);
    TPanelBevel BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TPanelBevel Value);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int Value);
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int Value);

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    QString FCaption;
    Qt::Alignment FAlignment = Qt::AlignHCenter;
    TPanelBevel FBevelInner = TPanelBevel::bvNone, FBevelOuter = TPanelBevel::bvRaised;
    int FBevelWidth = 1, FBorderWidth = 0;
};

// A bevel draws only its lines, so it is always transparent.
class TPGBevel : public TPGControl<QWidget>
{
    Q_OBJECT
public:
    explicit TPGBevel(QWidget *Parent = nullptr);
    TBevelShape Shape() const { return FShape; }
    void SetShape(TBevelShape Value);
    TBevelStyle Style() const { return FStyle; }
    void SetStyle(TBevelStyle Value);

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    TBevelShape FShape = TBevelShape::bsBox;
    TBevelStyle FStyle = TBevelStyle::bsLowered;
};

template <class TBase> void TPGControl<TBase>::Invalidate()
{
    QWidget *Parent = this->parentWidget();
    if (!FGuard && Parent) {
        if (auto *Transparent = dynamic_cast<TPGTransparency *>(Parent);
            Transparent && IsTransparentPGControl(Parent)) {
            // The parent's child loop comes back here; the guard stops it at this control. A parent
            // that is repainting its children already repaints whole: sent back up by each sibling
            // in turn, it would repaint as often as its children can be ordered.
            if (!Transparent->InvalidatingChildren()) {
                TSetWhile Guard{FGuard};
                Transparent->Invalidate();
            }
        } else {
            Parent->update(this->geometry());
        }
    }
    this->update();
    if (FInvalidatesChildren) {
        TSetWhile Looping{this->FInvalidatingChildren};
        for (QObject *Child : this->children())
            if (auto *Widget = qobject_cast<QWidget *>(Child); Widget && IsTransparentPGControl(Widget))
                dynamic_cast<TPGTransparency *>(Widget)->Invalidate();
    }
}
