// The font combo's hold on process-wide state and its own lifetime: the hint class and pause it
// switches come back however its drop-down ends, handlers that destroy it stop it at once, and
// hostile font lists (none, all refused, huge) neither crash nor hang it.
#include "tools/controls/mcFontCombo.h"
#include "platform/screen/ScreenInfo.h"

#include "common/FusionStyle.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

std::vector<TmcFontFamilyInfo> Fonts(std::initializer_list<const char *> Names)
{
    std::vector<TmcFontFamilyInfo> List;
    for (const char *Name : Names) {
        TmcFontFamilyInfo Info;
        Info.Family = Name;
        List.push_back(Info);
    }
    return List;
}

std::vector<TmcFontFamilyInfo> FewFonts()
{
    return Fonts({"Arial", "Comic", "Georgia", "Times"});
}

// Runs a nested event loop that deletes the combo, as a box whose window closes meanwhile would.
void DeleteInNestedLoop(QPointer<TmcFontCombo> &Combo)
{
    QTimer::singleShot(0, [&Combo] { delete Combo.data(); });
    QEventLoop Loop;
    QTimer::singleShot(30, &Loop, &QEventLoop::quit);
    Loop.exec();
}

class FontComboLife : public ::testing::Test
{
protected:
    TFakeScreenInfo Screen{24, 16};
    TScreenInfoOverride Override{Screen};
    QWidget Window;
    QPointer<TmcFontCombo> Combo;
    THintManager &Hints = THintManager::Instance();
    const THintWindowClass Plain = Hints.HintWindowClass();
    const int Pause = Hints.HintPause();

    void SetUp() override
    {
        ASSERT_NE(Plain, &TmcToolTip::Create) << "an earlier test left the tool tip switched on";
        Window.setStyle(Fusion());
        Window.setGeometry(100, 100, 300, 200);
        Combo = new TmcFontCombo(&Window);
        Combo->setStyle(Fusion());
        Combo->setGeometry(10, 10, 177, 21);
        Combo->SetFontSource(&FewFonts);
        Combo->SetImmediateHints(true);
        Window.show();
    }
    void TearDown() override
    {
        // Whatever a test did, the next one starts with the application's own hint settings.
        Hints.SetHintWindowClass(Plain);
        Hints.SetHintPause(Pause);
    }
    void ExpectHintsRestored(const char *Where)
    {
        EXPECT_EQ(Hints.HintWindowClass(), Plain) << Where;
        EXPECT_EQ(Hints.HintPause(), Pause) << Where;
        EXPECT_EQ(Hints.HintWindow(), nullptr) << Where;
    }
};

TEST_F(FontComboLife, AHandlerThatDestroysTheComboStopsItAndGivesBackTheHintSettings)
{
    enum Where { InDropDown, InCloseUp, InAddFont };
    for (const Where W : {InDropDown, InCloseUp, InAddFont}) {
        delete Combo.data();
        {
            Combo = new TmcFontCombo(&Window);
            Combo->SetFontSource(&FewFonts);
            Combo->SetImmediateHints(true);
            Combo->show();
        }
        const auto Destroy = [this] { DeleteInNestedLoop(Combo); };
        switch (W) {
        case InDropDown:
            QObject::connect(Combo.data(), &TmcCustomCombo::DroppingDown, Destroy);
            Combo->DropDown();
            break;
        case InCloseUp:
            Combo->DropDown();
            ASSERT_TRUE(Combo->IsDroppedDown());
            QTest::keyClick(Combo.data(), Qt::Key_Down);
            QObject::connect(Combo.data(), &TmcCustomCombo::ClosedUp, Destroy);
            Combo->CloseUp(true);
            break;
        case InAddFont:
            Combo->OnAddFont = [&](TmcCustomFontCombo *, const QString &, TmcComboFontType, const TmcFontFamilyInfo &,
                                   bool &) { Destroy(); };
            Combo->DropDown();
            break;
        }
        EXPECT_TRUE(Combo.isNull()) << W;
        ExpectHintsRestored(std::to_string(W).c_str());
    }
}

TEST_F(FontComboLife, TheHintSettingsComeBackHoweverTheDropDownEnds)
{
    // Dropped down twice before closing, as two queued drop-downs from quick presses do.
    Combo->DropDown();
    Combo->DropDown();
    EXPECT_EQ(Hints.HintWindowClass(), &TmcToolTip::Create);
    EXPECT_EQ(Hints.HintPause(), 0);
    Combo->CloseUp(false);
    ExpectHintsRestored("dropped down twice");

    // ImmediateHints switched while the list is open: the pause the drop-down took comes back,
    // and no pause the combo never saved is put in its place.
    for (const bool From : {true, false}) {
        Combo->SetImmediateHints(From);
        Combo->DropDown();
        Combo->SetImmediateHints(!From);
        Combo->CloseUp(false);
        ExpectHintsRestored(From ? "switched off while open" : "switched on while open");
    }

    // The window hidden while the list is open.
    Window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
    Combo->setFocus();
    ASSERT_TRUE(Combo->hasFocus());
    Combo->DropDown();
    Window.hide();
    QCoreApplication::processEvents();
    EXPECT_FALSE(Combo->IsDroppedDown());
    EXPECT_FALSE(Combo->PopupPanel()->isVisible());
    ExpectHintsRestored("window hidden");
    Window.show();

    // Destroyed while the list is open and its preview shows.
    Combo->SetImmediateHints(true);
    Combo->DropDown();
    Hints.ActivateHint(Combo->TreeView()->viewport(), "Times", QPoint(150, 150));
    ASSERT_NE(Hints.HintWindow(), nullptr);
    const QPointer<THintWindow> Tip = Hints.HintWindow();
    delete Combo.data();
    ExpectHintsRestored("destroyed while open");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Tip.isNull());

    // No class at all is refused: the next hint still has a window to show in.
    Hints.SetHintWindowClass(nullptr);
    EXPECT_EQ(Hints.HintWindowClass(), Plain);
    Hints.SetHintPause(0);
    Hints.ActivateHint(&Window, "shown", QPoint(150, 150));
    ASSERT_NE(Hints.HintWindow(), nullptr);
    EXPECT_EQ(Hints.HintWindow()->Text(), "shown");
    Hints.CancelHint();
}

TEST_F(FontComboLife, ChoosingTheRecentCopyNeverShowsAnotherFontOnTheWay)
{
    Combo->SetRecentFonts({"Times", "Comic"});
    Combo->setFocus();
    Combo->DropDown();
    QStringList Seen;
    QObject::connect(Combo.data(), &QLineEdit::textChanged, [&](const QString &T) { Seen << T; });
    // The recent copy of Comic, the second row.
    QTest::keyClick(Combo.data(), Qt::Key_Down);
    QTest::keyClick(Combo.data(), Qt::Key_Down);
    ASSERT_EQ(Combo->text(), "Comic");
    Seen.clear();
    QTest::keyClick(Combo.data(), Qt::Key_Return);
    EXPECT_EQ(Combo->text(), "Comic");
    EXPECT_EQ(Combo->RecentFonts(), QStringList({"Comic", "Times"}));
    EXPECT_TRUE(Seen.isEmpty() || Seen == QStringList{"Comic"}) << Seen.join(',').toStdString();
    EXPECT_EQ(Combo->TreeView()->Selected(), Combo->Items()->GetFirstNode());
}

TEST_F(FontComboLife, EmptyRefusedAndHugeFontListsNeitherCrashNorHang)
{
    struct Case
    {
        const char *Name;
        TmcFontSource Source;
        bool RefuseAll;
    };
    // Far more families than a well-stocked system has, in reverse order.
    static std::vector<TmcFontFamilyInfo> Huge;
    for (int I = 0; I < 3000; ++I) {
        TmcFontFamilyInfo Info;
        Info.Family = QString("Family %1").arg(2999 - I, 4, 10, QChar('0'));
        Huge.push_back(Info);
    }
    const Case Cases[] = {
        {"none", [] { return std::vector<TmcFontFamilyInfo>{}; }, false},
        {"all refused", &FewFonts, true},
        {"huge", [] { return Huge; }, false},
    };
    for (const Case &C : Cases) {
        Combo->SetFontSource(C.Source);
        Combo->OnAddFont = [&](TmcCustomFontCombo *, const QString &, TmcComboFontType, const TmcFontFamilyInfo &,
                               bool &Accept) { Accept = !C.RefuseAll; };
        Combo->SetRecentFonts({"Gone", "Times"});
        Combo->setText(QString());
        Combo->setFocus();
        QElapsedTimer Clock;
        Clock.start();
        for (Qt::Key Key : {Qt::Key_T, Qt::Key_Down, Qt::Key_End, Qt::Key_Backspace})
            QTest::keyClick(Combo.data(), Key);
        Combo->DropDown();
        for (Qt::Key Key : {Qt::Key_Down, Qt::Key_PageDown, Qt::Key_F, Qt::Key_Up, Qt::Key_Home})
            QTest::keyClick(Combo.data(), Key);
        QTest::keyClick(Combo.data(), Qt::Key_Return);
        EXPECT_FALSE(Combo->IsDroppedDown()) << C.Name;
        EXPECT_LT(Clock.elapsed(), 3 * 60 * 1000) << C.Name; // a hang guard, not a measure
        QStringList Recent = Combo->RecentFonts();
        EXPECT_EQ(Recent.removeDuplicates(), 0) << C.Name;
        ExpectHintsRestored(C.Name);
    }
    // Every font unselectable: keys find nothing to choose and the text stays empty.
    Combo->SetFontSource(&FewFonts);
    Combo->OnAddFont = nullptr;
    Combo->SetRecentFonts({});
    Combo->Reload(false);
    Combo->OnCheckSelectable = [](TmcCustomTreeCombo *, TmcTreeNode *, bool &Selectable) { Selectable = false; };
    Combo->setText(QString());
    for (Qt::Key Key : {Qt::Key_Down, Qt::Key_End, Qt::Key_PageUp, Qt::Key_A})
        QTest::keyClick(Combo.data(), Key);
    EXPECT_EQ(Combo->text(), "");
    Combo->DropDown();
    QTest::keyClick(Combo.data(), Qt::Key_Down);
    QTest::keyClick(Combo.data(), Qt::Key_Return);
    EXPECT_EQ(Combo->text(), "");
    EXPECT_TRUE(Combo->RecentFonts().isEmpty());
}

// The hint manager waits the pause before a first hint, changes a shown one at once, and shows
// nothing for a control destroyed while it waited nor keeps one shown for a control destroyed since.
TEST(HintManager, ShowsAfterThePauseChangesAtOnceAndGoesWithItsControl)
{
    THintManager &Hints = THintManager::Instance();
    const int Pause = Hints.HintPause();
    Hints.SetHintPause(50);
    auto Control = std::make_unique<QWidget>();
    Hints.ActivateHint(Control.get(), "first", QPoint(100, 100));
    EXPECT_EQ(Hints.HintWindow(), nullptr) << "not before the pause";
    ASSERT_TRUE(QTest::qWaitFor([&] { return Hints.HintWindow() != nullptr; }, 1000));
    EXPECT_EQ(Hints.HintWindow()->Text(), "first");
    EXPECT_TRUE(Hints.HintWindow()->isVisible());
    Hints.ActivateHint(Control.get(), "second", QPoint(110, 100));
    ASSERT_NE(Hints.HintWindow(), nullptr);
    EXPECT_EQ(Hints.HintWindow()->Text(), "second") << "a shown hint changes at once";
    Hints.ActivateHint(Control.get(), QString(), QPoint(110, 100));
    EXPECT_EQ(Hints.HintWindow(), nullptr) << "an empty hint closes it";

    Hints.ActivateHint(Control.get(), "late", QPoint(100, 100));
    Control.reset();
    QTest::qWait(120);
    EXPECT_EQ(Hints.HintWindow(), nullptr);

    // A shown hint goes with its control.
    Hints.SetHintPause(0);
    Control = std::make_unique<QWidget>();
    Hints.ActivateHint(Control.get(), "shown", QPoint(100, 100));
    ASSERT_NE(Hints.HintWindow(), nullptr);
    Control.reset();
    EXPECT_EQ(Hints.HintWindow(), nullptr);
    Hints.SetHintPause(Pause);
}

// Destroying the shared glyph list clears it: the next combo gets a new one, not a freed one.
TEST(FontGlyphs, ADestroyedGlyphListIsMadeAnewOnTheNextUse)
{
    delete FontGlyphs();
    const TImageList *Glyphs = FontGlyphs();
    ASSERT_NE(Glyphs, nullptr);
    EXPECT_EQ(Glyphs->Count(), 2);
    EXPECT_EQ(Glyphs->Width(), 12);
    TmcFontCombo Combo;
    EXPECT_EQ(Combo.Images(), Glyphs);
}

} // namespace
