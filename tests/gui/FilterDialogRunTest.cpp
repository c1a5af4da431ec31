// Filter dialog runs driven as a user would: the controls update the labels and the filter, the
// preview settles on the filtered source copy, the form's size, and the preview threads' late
// results (after a newer run started, after the form closed), which must be freed unseen.
#include "ViewTestSupport.h"
#include "imagelib/gui/FilterDialogs.h"
#include "imagelib/gui/FilterPreview.h"
#include "imagelib/gui/FilterTrackBar.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

namespace {

// A screen whose text is laid out at 100 dots per inch, so the form keeps the design's pixels.
class TExactScreen
{
public:
    TExactScreen() : FInfo(24, TQtScreenInfo().HorzScrollBarHeight(), 2.2, 100), FOverride(FInfo) {}

private:
    TFakeScreenInfo FInfo;
    TScreenInfoOverride FOverride;
};

bool RunPreview(TPreviewFilterDialog &Dialog, const TPixelGraphic *Picture,
                const std::function<void(TFilterDialogForm &)> &Body)
{
    QTimer::singleShot(0, &Dialog, [&Dialog, Body] {
        ASSERT_NE(Dialog.Form(), nullptr);
        Body(*Dialog.Form());
        if (Dialog.Form())
            Dialog.Form()->reject();
    });
    return Dialog.Execute(Picture);
}

// The first pixel where two pictures differ, or empty when they are alike.
std::string Difference(const TPixelGraphic &Shown, const TPixelGraphic &Expected)
{
    if (Shown.GetWidth() != Expected.GetWidth() || Shown.GetHeight() != Expected.GetHeight())
        return "sizes differ";
    for (int Y = 0; Y < Expected.GetHeight(); ++Y)
        for (int X = 0; X < Expected.GetWidth(); ++X)
            if (Shown.GetPixelColor(X, Y) != Expected.GetPixelColor(X, Y)) {
                std::ostringstream Text;
                Text << "at " << X << ", " << Y << ": " << std::hex << Shown.GetPixelColor(X, Y) << " not "
                     << Expected.GetPixelColor(X, Y);
                return Text.str();
            }
    return {};
}

// A negative that takes its time over the first pixel, so a test can act while a run goes on, and
// counts the filters alive.
std::atomic<int> LiveSlowFilters{0};

class TSlowFilter : public TNegativeFilter
{
public:
    TSlowFilter() { ++LiveSlowFilters; }
    TSlowFilter(const TSlowFilter &Other) : TNegativeFilter(Other) { ++LiveSlowFilters; }
    ~TSlowFilter() override { --LiveSlowFilters; }
    TColor FilterPixel(int X, int Y) override
    {
        if (X == 0 && Y == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return TNegativeFilter::FilterPixel(X, Y);
    }
};

class TSlowFilterDialog : public TPreviewFilterDialog
{
public:
    TSlowFilterDialog() : TPreviewFilterDialog(std::make_unique<TSlowFilter>(), nullptr)
    {
        Desc().Preview = true;
    }
    std::unique_ptr<TPGFilter> CreateFilter() const override { return std::make_unique<TSlowFilter>(); }
    void ApplySettings(TPGFilter &) const override {}

protected:
    void SaveSettings() override {}
    void RestoreSettings() override {}
};

// Counts the result events that reach a form.
class TResultSpy : public QObject
{
public:
    int Count = 0;

protected:
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() == TFilterResultEvent::EventType())
            ++Count;
        return false;
    }
};

TEST(FilterDialogRun, SliderMoveUpdatesLabelFilterAndPreview)
{
    TExactScreen Screen;
    TRGBFilterDialog Dialog;
    const auto Picture = MakePicture(300, 200, PatternColor);
    RunPreview(Dialog, Picture.get(), [&](TFilterDialogForm &Form) {
        TFilterTrackBar *Red = Form.Sliders[0].TrackBar;
        Red->setFocus();
        QTest::keyClick(Red, Qt::Key_Right);
        EXPECT_EQ(Form.Sliders[0].Value->text(), "+1%");
        EXPECT_EQ(Dialog.Red(), 1);
        EXPECT_EQ(Dialog.GetFilter().Tables[0][0], 2);
        QTest::keyClick(Red, Qt::Key_PageUp);
        EXPECT_EQ(Form.Sliders[0].Value->text(), "+11%");
        // Each change restarts the wait; nothing is computed while the slider moves.
        EXPECT_TRUE(Form.RestartTimer().isActive());
        Form.Sliders[2].TrackBar->setValue(-30);
        EXPECT_EQ(Form.Sliders[2].Value->text(), "-30%");

        TRGBFilter Last;
        Dialog.ApplySettings(Last);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Form.SourceReady(); }, 5000));
        TPixelGraphic Expected;
        Expected.ApplyFilter(Last, *Form.SourceCopy());
        // 300 x 200 scaled into the preview's client area.
        const int Client = Form.Preview->width() - 2 * Form.Preview->frameWidth();
        EXPECT_EQ(Expected.GetWidth(), Client);
        EXPECT_EQ(Expected.GetHeight(), int(std::nearbyint(200.0 * Client / 300)));
        std::string Why = "nothing shown";
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const TPixelGraphic *Shown = Form.Preview->PeekPixelGraphic();
                Why = Shown ? Difference(*Shown, Expected) : "nothing shown";
                return Why.empty() && !Form.RestartTimer().isActive() && !Form.ResultThreadRunning();
            },
            5000))
            << Why;
    });
}

TEST(FilterDialogRun, FormSizes)
{
    TExactScreen Screen;
    TGrayScaleFilterDialog Gray;
    Gray.setProperty("ProgressClockVisible", true);
    Gray.setProperty("ProgressClockLineColor", QColor(Qt::red));
    Gray.SetPalette8BitSys24BitGraphic(pBlackWhite);
    RunPreview(Gray, nullptr, [](TFilterDialogForm &Form) {
        // The preview view takes the dialog's settings.
        EXPECT_TRUE(Form.Preview->ProgressClockVisible());
        EXPECT_EQ(Form.Preview->ProgressClockLineColor(), QColor(Qt::red));
        EXPECT_EQ(Form.Preview->Palette8BitSys24BitGraphic(), pBlackWhite);
        EXPECT_EQ(Form.Preview->Palette8BitSys8BitGraphic(), pOptimized252Sys16);
        EXPECT_TRUE(Form.Preview->KeepOldPaintPixelGraphic());
        EXPECT_TRUE(Form.Preview->Center());
        EXPECT_EQ(Form.width(), 220);
        EXPECT_EQ(Form.height(), 233);
        EXPECT_EQ(Form.Preview->geometry(), QRect(40, 12, 140, 140));
        EXPECT_TRUE(Form.CheckBox->isChecked());
        EXPECT_EQ(Form.windowTitle(), "Grayscale Filter");
    });
    TContourFilterDialog Contour;
    QTimer::singleShot(0, &Contour, [&Contour] {
        TFilterDialogForm &Form = *Contour.Form();
        EXPECT_EQ(Form.Radio1->geometry().topLeft(), QPoint(91, 115));
        EXPECT_EQ(Form.Radio1->text(), "White");
        EXPECT_TRUE(Form.Radio1->isChecked());
        EXPECT_EQ(Form.Sliders[2].Caption->text(), "");
        EXPECT_EQ(Form.Preview, nullptr);
        Form.reject();
    });
    Contour.Execute();

    // At 96 dots per inch the design's layout shrinks by 0.96.
    TFakeScreenInfo Screen96(24, 16, 2.2, 96);
    TScreenInfoOverride Override(Screen96);
    TRGBFilterDialog RGB;
    RGB.SetRed(-100);
    RunPreview(RGB, nullptr, [](TFilterDialogForm &Form) {
        EXPECT_EQ(Form.width(), 438);
        EXPECT_EQ(Form.height(), 198);
        EXPECT_EQ(Form.Sliders[0].TrackBar->geometry(), QRect(23, 10, 230, 30));
        Form.Sliders[1].TrackBar->setValue(100);
        // Texts wider than the design's widths in this face are condensed, not clipped.
        for (const QLabel *Label : {Form.Sliders[0].Value, Form.Sliders[1].Value, Form.Sliders[2].Scales[2]})
            EXPECT_LE(QFontMetrics(Label->font()).horizontalAdvance(Label->text()), Label->width())
                << Label->text().toStdString();
    });
    TBCGFilterDialog BCG;
    RunPreview(BCG, nullptr, [](TFilterDialogForm &Form) {
        const QLabel *Caption = Form.Sliders[0].Caption;
        EXPECT_EQ(Caption->text(), "Brightness");
        EXPECT_LE(QFontMetrics(Caption->font()).horizontalAdvance(Caption->text()), Caption->width());
    });
}

TEST(FilterDialogRun, ThinAndEmptyPicturesGetAPreview)
{
    TExactScreen Screen;
    TNegativeFilterDialog Dialog;
    const auto Thin = MakeSolid(5000, 3, RGB(10, 20, 30));
    RunPreview(Dialog, Thin.get(), [](TFilterDialogForm &Form) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return Form.Preview->PeekPixelGraphic() != nullptr; }, 5000));
        const TPixelGraphic *Shown = Form.Preview->PeekPixelGraphic();
        EXPECT_EQ(Shown->GetHeight(), 1);
        EXPECT_EQ(Shown->GetWidth(), Form.Preview->width() - 2 * Form.Preview->frameWidth());
        EXPECT_EQ(Shown->GetPixelColor(0, 0), RGB(245, 235, 225));
    });
    const TPixelGraphic Empty;
    RunPreview(Dialog, &Empty, [](TFilterDialogForm &Form) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return Form.Preview->PeekPixelGraphic() != nullptr; }, 5000));
        EXPECT_EQ(Form.Preview->PeekPixelGraphic()->GetWidth(), 0);
    });
}

TEST(FilterDialogRun, ClosingDuringAResultRunWaitsAndFreesIt)
{
    TExactScreen Screen;
    {
        TSlowFilterDialog Dialog;
        const auto Picture = MakeSolid(50, 50, RGB(1, 2, 3));
        RunPreview(Dialog, Picture.get(), [](TFilterDialogForm &Form) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return Form.ResultThreadRunning(); }, 5000));
            Form.reject();
        });
        // The run's own filter went with its thread before Execute returned; the dialog's stays.
        EXPECT_EQ(LiveSlowFilters.load(), 1);
        EXPECT_EQ(Dialog.Form(), nullptr);
    }
    EXPECT_EQ(LiveSlowFilters.load(), 0);
}

TEST(FilterDialogRun, AResultOfASupersededRunIsNeverShown)
{
    TExactScreen Screen;
    TSlowFilterDialog Dialog;
    const auto Picture = MakeSolid(50, 50, RGB(1, 2, 3));
    RunPreview(Dialog, Picture.get(), [](TFilterDialogForm &Form) {
        TResultSpy Spy;
        Form.installEventFilter(&Spy);
        // A run stopped by a change before it ends frees its result instead of posting it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Form.ResultThreadRunning(); }, 5000));
        Form.RestartPreview();
        Form.WaitForResultThread();
        // The next run ends and posts its result, but a change comes before it is delivered.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Form.ResultThreadRunning(); }, 5000));
        Form.WaitForResultThread();
        Form.RestartPreview();
        QApplication::sendPostedEvents(&Form, TFilterResultEvent::EventType());
        EXPECT_EQ(Spy.Count, 1);
        EXPECT_EQ(Form.Preview->PeekPixelGraphic(), nullptr);
        // The run after the last change is shown.
        EXPECT_TRUE(QTest::qWaitFor([&] { return Form.Preview->PeekPixelGraphic() != nullptr; }, 5000));
        EXPECT_EQ(Spy.Count, 2);
        Form.removeEventFilter(&Spy);
    });
}

TEST(FilterDialogRun, AResultPostedToAClosedFormIsFreed)
{
    TExactScreen Screen;
    TSlowFilterDialog Dialog;
    const auto Picture = MakeSolid(50, 50, RGB(1, 2, 3));
    RunPreview(Dialog, Picture.get(), [](TFilterDialogForm &Form) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return Form.ResultThreadRunning(); }, 5000));
        // The result is waiting in the queue when the form closes; Qt frees it with the form.
        Form.WaitForResultThread();
        Form.reject();
    });
    EXPECT_EQ(LiveSlowFilters.load(), 1);
}

TEST(FilterDialogRun, DestroyingTheDialogWhileItsFormIsUpEndsTheRun)
{
    TExactScreen Screen;
    QPointer<TSlowFilterDialog> Dialog = new TSlowFilterDialog;
    const auto Picture = MakeSolid(50, 50, RGB(1, 2, 3));
    QTimer::singleShot(0, [Dialog] {
        ASSERT_TRUE(QTest::qWaitFor([&] { return Dialog->Form()->ResultThreadRunning(); }, 5000));
        delete Dialog.data();
    });
    EXPECT_FALSE(Dialog->Execute(Picture.get()));
    EXPECT_TRUE(Dialog.isNull());
    EXPECT_EQ(LiveSlowFilters.load(), 0);
}

TEST(FilterDialogRun, AHostWindowClosedUnderTheFormCancelsTheRun)
{
    TExactScreen Screen;
    auto *Host = new QWidget;
    Host->show();
    QApplication::setActiveWindow(Host);
    TRGBFilterDialog Dialog;
    QTimer::singleShot(0, [&Dialog, Host] {
        EXPECT_EQ(Dialog.Form()->parentWidget(), Host);
        Dialog.Form()->Sliders[0].TrackBar->setValue(50);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Dialog.Form()->SourceReady(); }, 5000));
        delete Host;
    });
    const auto Picture = MakeSolid(50, 50, RGB(1, 2, 3));
    EXPECT_FALSE(Dialog.Execute(Picture.get()));
    EXPECT_EQ(Dialog.Form(), nullptr);
    EXPECT_EQ(Dialog.Red(), 0);
    EXPECT_EQ(Dialog.GetFilter().Tables[0][0], 0);
}

// A window that owns the picture its filter dialog previews, as an editor does, and notes whether
// the preview still read that picture when the window went.
class TPictureHost : public QWidget
{
public:
    TPictureHost() { Picture->SetSizeCleared(3000, 2000, pgbc24); }
    ~TPictureHost() override
    {
        if (const auto *Form = findChild<TFilterDialogForm *>())
            PreviewStillRunning = Form->SourceCopy() != nullptr;
    }
    std::unique_ptr<TPixelGraphic> Picture = std::make_unique<TPixelGraphic>();
    static inline bool PreviewStillRunning = false;
};

TEST(FilterDialogRun, AHostWindowDeletedLaterStopsThePreviewBeforeItsPictureGoes)
{
    TExactScreen Screen;
    for (const bool DialogOnHost : {false, true}) {
        SCOPED_TRACE(DialogOnHost ? "dialog owned by the host" : "dialog of its own");
        auto *Host = new TPictureHost;
        Host->show();
        QApplication::setActiveWindow(Host);
        TRGBFilterDialog Own;
        QPointer<TRGBFilterDialog> Dialog = DialogOnHost ? new TRGBFilterDialog(Host) : &Own;
        TPictureHost::PreviewStillRunning = true;
        // The source thread is still scaling the large picture when the window goes.
        QTimer::singleShot(0, Host, [Host] { Host->deleteLater(); });
        EXPECT_FALSE(Dialog->Execute(Host->Picture.get()));
        EXPECT_FALSE(TPictureHost::PreviewStillRunning);
        EXPECT_EQ(Dialog.isNull(), DialogOnHost);
    }
}

TEST(FilterDialogRun, PalettedPicturesArePreviewedThroughATrueColourCopy)
{
    TExactScreen Screen;
    for (const TPGBitCount Depth : {pgbc1, pgbc4, pgbc8}) {
        const int Colours = 1 << (Depth == pgbc1 ? 1 : Depth == pgbc4 ? 4 : 8);
        // One at its own size, one scaled down.
        for (const int Width : {50, 400}) {
            SCOPED_TRACE(std::to_string(Colours) + " colours, " + std::to_string(Width) + " wide");
            TPixelGraphic Picture;
            Picture.SetSize(Width, 60, Depth);
            Picture.SetPaletteCount(Colours);
            for (int I = 0; I < Colours; ++I)
                Picture.SetPaletteEntry(I, RGB(I * 7 & 255, 255 - I, I * 3 & 255));
            for (int Y = 0; Y < Picture.GetHeight(); ++Y)
                for (int X = 0; X < Width; ++X)
                    Picture.SetPixel(X, Y, (X + Y) % Colours);
            TBCGFilterDialog Dialog;
            Dialog.SetBrightness(20);
            RunPreview(Dialog, &Picture, [&](TFilterDialogForm &Form) {
                Form.Sliders[2].TrackBar->setValue(30);
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] {
                        return Form.Preview->PeekPixelGraphic() && !Form.RestartTimer().isActive() &&
                               !Form.ResultThreadRunning();
                    },
                    5000));
                const TPixelGraphic &Copy = *Form.SourceCopy();
                EXPECT_EQ(Copy.GetBitCount(), pgbc24);
                if (Width == 50) {
                    EXPECT_EQ(Copy.GetPixelColor(3, 4), Picture.GetPixelColor(3, 4));
                }
                TPixelGraphic Expected;
                Expected.ApplyFilter(Dialog.GetFilter(), Copy);
                EXPECT_EQ(Difference(*Form.Preview->PeekPixelGraphic(), Expected), "");
            });
        }
    }
}

} // namespace
