// The transparent controls: what counts as one, a label showing the picture of the view it sits on,
// opaque controls filled with their colour, and the repaints a change asks of the parent.
#include "imagelib/gui/PGControls.h"
#include "ViewTestSupport.h"

#include <QPaintEvent>

#include <gtest/gtest.h>

namespace {

constexpr TColor kRed = RGB(255, 0, 0);
constexpr TColor kBlue = RGB(0, 0, 255);
const QColor kParentColor(255, 0, 255);
const QColor kOwnColor(0, 160, 0);

// Counts the paint events of a widget and collects the region they cover.
class TPaintSpy : public QObject
{
public:
    explicit TPaintSpy(QWidget *Widget) { Widget->installEventFilter(this); }
    int Count = 0;
    QRegion Region;

protected:
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() == QEvent::Paint) {
            ++Count;
            Region += static_cast<QPaintEvent *>(Event)->region();
        }
        return false;
    }
};

// A shown parent filled with a colour of its own.
std::unique_ptr<QWidget> MakeParent()
{
    auto Parent = std::make_unique<QWidget>();
    QPalette Palette = Parent->palette();
    Palette.setColor(QPalette::Window, kParentColor);
    Parent->setPalette(Palette);
    Parent->setAutoFillBackground(true);
    Parent->resize(200, 100);
    Parent->show();
    (void)QTest::qWaitForWindowExposed(Parent.get());
    return Parent;
}

TEST(PGControls, IsTransparentPGControl)
{
    QLabel Plain;
    TPGLabel Label;
    TPGLabel OpaqueLabel;
    OpaqueLabel.SetTransparent(false);
    TPGCheckBox Check;
    TPGCheckBox OpaqueCheck;
    OpaqueCheck.SetTransparent(false);
    TPGRadioButton Radio;
    TPGGroupBox Group;
    TPGPanel Panel;
    TPGBevel Bevel;
    const struct
    {
        const char *What;
        const QWidget *Control;
        bool Expected;
    } Cases[] = {
        {"a plain label", &Plain, false}, {"no control", nullptr, false},
        {"a label", &Label, true},        {"a label made opaque", &OpaqueLabel, false},
        {"a check box", &Check, true},    {"a check box made opaque", &OpaqueCheck, false},
        {"a radio button", &Radio, true}, {"a group box", &Group, true},
        {"a panel", &Panel, true},        {"a bevel", &Bevel, true},
    };
    for (const auto &Case : Cases)
        EXPECT_EQ(IsTransparentPGControl(Case.Control), Case.Expected) << Case.What;
}

TEST(PGControls, LabelOverAViewShowsThePictureAroundItsText)
{
    TTestScreen Screen(24);
    auto View = MakeShownView(120, 80);
    View->SetUseThread(false);
    View->SetPixelGraphic(MakeSolid(120, 80, kRed));
    auto *Label = new TPGLabel(View.get());
    Label->setText(QStringLiteral("A"));
    Label->SetBounds(10, 10, 90, 30);
    Label->show();

    const auto Check = [&](TColor Expected) {
        const QImage Image = View->grab().toImage();
        // Far right of the label, where the short text does not reach, the picture shows.
        EXPECT_EQ(GrabbedColor(Image, 95, 25), Expected);
        // The text itself is drawn over it.
        bool TextDrawn = false;
        for (int Y = 10; Y < 40 && !TextDrawn; ++Y)
            for (int X = 10; X < 40 && !TextDrawn; ++X)
                TextDrawn = GrabbedColor(Image, X, Y) != Expected;
        EXPECT_TRUE(TextDrawn);
    };
    Check(kRed);
    // A new picture repaints under the label.
    View->SetPixelGraphic(MakeSolid(120, 80, kBlue));
    Check(kBlue);
}

TEST(PGControls, OpaqueControlsAreFilledWithTheirColour)
{
    auto Parent = MakeParent();
    auto *Check = new TPGCheckBox(Parent.get());
    auto *Radio = new TPGRadioButton(Parent.get());
    auto *Group = new TPGGroupBox(Parent.get());
    auto *Panel = new TPGPanel(Parent.get());
    auto *Label = new TPGLabel(Parent.get());
    const struct
    {
        const char *What;
        QWidget *Control;
        std::function<void(bool)> SetTransparent;
        std::function<void(const QColor &)> SetColor;
    } Cases[] = {
        {"check box", Check, [&](bool V) { Check->SetTransparent(V); },
         [&](const QColor &C) { Check->SetColor(C); }},
        {"radio button", Radio, [&](bool V) { Radio->SetTransparent(V); },
         [&](const QColor &C) { Radio->SetColor(C); }},
        {"group box", Group, [&](bool V) { Group->SetTransparent(V); },
         [&](const QColor &C) { Group->SetColor(C); }},
        {"panel", Panel, [&](bool V) { Panel->SetTransparent(V); },
         [&](const QColor &C) { Panel->SetColor(C); }},
        {"label", Label, [&](bool V) { Label->SetTransparent(V); },
         [&](const QColor &C) { Label->SetColor(C); }},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.What);
        Case.Control->setGeometry(20, 20, 120, 50);
        Case.Control->show();
        Case.Control->raise();
        Case.SetColor(kOwnColor);
        // Inside the frames and away from any caption or mark.
        const QPoint Probe(20 + 110, 20 + 40);
        EXPECT_EQ(Parent->grab().toImage().pixelColor(Probe), kParentColor) << "transparent";
        Case.SetTransparent(false);
        EXPECT_EQ(Parent->grab().toImage().pixelColor(Probe), kOwnColor) << "opaque";
        Case.SetTransparent(true);
        EXPECT_EQ(Parent->grab().toImage().pixelColor(Probe), kParentColor) << "transparent again";
        Case.Control->hide();
    }
}

TEST(PGControls, MovingAControlRepaintsWhereItWas)
{
    auto Parent = MakeParent();
    auto *Label = new TPGLabel(Parent.get());
    Label->SetBounds(10, 10, 50, 20);
    Label->show();
    QApplication::processEvents();
    TPaintSpy Spy(Parent.get());
    Label->SetBounds(120, 60, 50, 20);
    QApplication::processEvents();
    EXPECT_TRUE(Spy.Region.contains(QRect(10, 10, 50, 20)));
}

TEST(PGControls, NestedTransparentPanelsRepaintTogetherAndStop)
{
    auto Parent = MakeParent();
    auto *Outer = new TPGPanel(Parent.get());
    Outer->setGeometry(10, 10, 180, 80);
    auto *Inner = new TPGPanel(Outer);
    Inner->setGeometry(10, 10, 100, 50);
    auto *Label = new TPGLabel(Inner);
    Label->setGeometry(5, 5, 40, 20);
    Outer->show();
    QApplication::processEvents();
    TPaintSpy OuterSpy(Outer), InnerSpy(Inner), LabelSpy(Label);
    // The inner panel invalidates the outer one, whose child loop comes back to the inner one
    // and to the label; the guards end it.
    Inner->Invalidate();
    QApplication::processEvents();
    EXPECT_GT(OuterSpy.Count, 0);
    EXPECT_GT(InnerSpy.Count, 0);
    EXPECT_GT(LabelSpy.Count, 0);
    // An opaque outer panel only repaints the inner one's rectangle.
    Outer->SetTransparent(false);
    QApplication::processEvents();
    OuterSpy.Region = {};
    Inner->Invalidate();
    QApplication::processEvents();
    EXPECT_EQ(OuterSpy.Region.boundingRect(), Inner->geometry());
}

// A group box that counts how often it is asked to repaint.
class TCountingGroupBox : public TPGGroupBox
{
public:
    int Count = 0;
    void Invalidate() override
    {
        ++Count;
        TPGGroupBox::Invalidate();
    }
};

TEST(PGControls, ATransparentBoxRepaintsOnceForAChangeAmongManyTransparentChildren)
{
    // Children the box's own loop repaints do not send the box back to its loop: else every
    // sibling would in turn, and a change would cost as many repaints as the children have orders.
    TCountingGroupBox Group;
    std::vector<TPGRadioButton *> Radios;
    for (int I = 0; I < 8; ++I)
        Radios.push_back(new TPGRadioButton(&Group));
    Radios[3]->SetTransparent(false);
    EXPECT_EQ(Group.Count, 1);
    Group.Count = 0;
    Group.Invalidate();
    EXPECT_EQ(Group.Count, 1);
}

} // namespace
