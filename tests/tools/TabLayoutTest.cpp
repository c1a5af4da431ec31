// The tabbed windows of the tools, as a user first sees them: at the size they open with, every tab
// title shows and no control of a page lies over another.
#include "imagelib/formats/StandardFormats.h"
#include "tools/APrefs.h"
#include "tools/Album.h"
#include "tools/PubWizard.h"
#include "tools/SaveThumbnail.h"
#include "tools/ThumbOptions.h"

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

QString NameOf(const QWidget *Widget)
{
    return Widget->objectName().isEmpty() ? QString(Widget->metaObject()->className()) : Widget->objectName();
}

// Widgets that only hold and lay out others: their children are the page's controls too. A
// control's own parts (a spin box's edit, a combo's button) are its business, not the page's.
bool HoldsControls(const QWidget *Widget)
{
    const QMetaObject *Type = Widget->metaObject();
    return Type == &QWidget::staticMetaObject || Type == &QFrame::staticMetaObject ||
           qobject_cast<const QGroupBox *>(Widget) != nullptr;
}

// Every pair of visible sibling controls under Container that intersect, named "a / b".
void FindOverlaps(const QWidget *Container, QStringList &Overlaps)
{
    QList<const QWidget *> Shown;
    for (const QWidget *Child : Container->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (Child->isVisible() && !Child->isWindow())
            Shown << Child;
    for (qsizetype A = 0; A < Shown.size(); ++A)
        for (qsizetype B = A + 1; B < Shown.size(); ++B)
            if (Shown[A]->geometry().intersects(Shown[B]->geometry()))
                Overlaps << NameOf(Shown[A]) + " / " + NameOf(Shown[B]);
    for (const QWidget *Child : Shown)
        if (HoldsControls(Child))
            FindOverlaps(Child, Overlaps);
}

struct TTabbedWindow
{
    const char *Name;
    std::function<QWidget *()> Make; // a window already made, or a new one the test owns
    bool Owned;
};

TEST(TabLayout, EveryTabShowsWholeAndNoControlsOverlap)
{
    RegisterStandardFileFormats();
    CreateAlbumWindows(); // the publishing wizard is one of the album's windows
    const TTabbedWindow Windows[] = {
        {"contact-sheet options", [] { return new TfrmThumbVaneOptions; }, true},
        {"publishing wizard", [] { return static_cast<QWidget *>(frmPubWizard); }, false},
        {"save thumbnails", [] { return new TfrmSaveThumbnail; }, true},
    };
    for (const TTabbedWindow &Case : Windows) {
        QWidget *Window = Case.Make();
        ASSERT_NE(Window, nullptr) << Case.Name;
        std::unique_ptr<QWidget> Owner(Case.Owned ? Window : nullptr);
        Window->show();
        QApplication::processEvents();
        int Pages = 0;
        for (QTabWidget *Tabs : Window->findChildren<QTabWidget *>()) {
            EXPECT_GE(Tabs->tabBar()->width(), Tabs->tabBar()->sizeHint().width())
                << Case.Name << ": the tab titles do not fit the window's width";
            for (int Index = 0; Index < Tabs->count(); ++Index, ++Pages) {
                Tabs->setCurrentIndex(Index);
                QApplication::processEvents();
                QStringList Overlaps;
                FindOverlaps(Tabs->widget(Index), Overlaps);
                EXPECT_TRUE(Overlaps.isEmpty())
                    << Case.Name << ", tab \"" << Tabs->tabText(Index).toStdString()
                    << "\": " << Overlaps.join(", ").toStdString();
            }
        }
        // The wizard's notebook pages are its tabs without titles.
        for (QStackedWidget *Notebook : Window->findChildren<QStackedWidget *>()) {
            if (qobject_cast<QTabWidget *>(Notebook->parentWidget()))
                continue;
            for (int Index = 0; Index < Notebook->count(); ++Index, ++Pages) {
                Notebook->setCurrentIndex(Index);
                QApplication::processEvents();
                QStringList Overlaps;
                FindOverlaps(Notebook->widget(Index), Overlaps);
                EXPECT_TRUE(Overlaps.isEmpty())
                    << Case.Name << ", page " << Index + 1 << ": " << Overlaps.join(", ").toStdString();
            }
        }
        EXPECT_GT(Pages, 0) << Case.Name;
        Window->hide();
    }
    DestroyAlbumWindows();
}

} // namespace
