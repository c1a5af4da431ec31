/*
 * Checks the control helpers for class names, name lists, meta-object properties and painting,
 * plus the change signal of TImageList, against small fixtures declared here. The property and
 * class tests read the fixtures' Qt meta-objects, so those types carry the Qt macros and the moc
 * output is included at the end. The painting tests draw into small QImage buffers and compare
 * single pixels, with colours taken from a palette set in the test. The last test changes an image
 * list while its own handler clears or deletes it.
 */
#include "tools/controls/mcCommon.h"
#include "tools/controls/ImageList.h"

#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Q_OBJECT gives each of the two grid classes its own class name. Without it staticMetaObject
// would be the one inherited from the base, and the name lookups below could not tell them apart.
class TCustomGrid : public QWidget
{
    Q_OBJECT
};

class TSheetGrid : public TCustomGrid
{
    Q_OBJECT
};

// The ordinal members start at nonzero values, so a read that really reached the property differs
// from the 0 returned for a missing or non-ordinal one. The two bools stand apart, with a string
// and an enum between them, to show that filtering keeps their order.
class TPropHolder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Count MEMBER Count)
    Q_PROPERTY(bool Shown MEMBER Shown)
    Q_PROPERTY(QString Caption MEMBER Caption)
    Q_PROPERTY(Side Edge MEMBER Edge)
    Q_PROPERTY(bool Locked MEMBER Locked)

public:
    enum Side { sdLeft, sdTop, sdRight };
    Q_ENUM(Side)
    int Count = 7;
    bool Shown = true;
    QString Caption = QStringLiteral("x");
    Side Edge = sdTop;
    bool Locked = false;
};

// A gadget has no QObject base and so no virtual metaObject(), which is why callers pass its
// staticMetaObject together with the address of the instance.
struct TGadgetNode
{
    Q_GADGET
    Q_PROPERTY(bool Selectable MEMBER Selectable)
    Q_PROPERTY(int Level MEMBER Level)

public:
    bool Selectable = true;
    int Level = 2;
};

TEST(McCommon, ClassNamesMatchAncestorsWithoutRegardToCase)
{
    EXPECT_TRUE(IsClassNamed(&TSheetGrid::staticMetaObject, "tcustomgrid"));
    EXPECT_TRUE(IsClassNamed(&TSheetGrid::staticMetaObject, "QWidget"));
    EXPECT_FALSE(IsClassNamed(&TCustomGrid::staticMetaObject, "TSheetGrid"));
    EXPECT_FALSE(IsClassNamed(nullptr, "QObject"));

    TSheetGrid grid;
    QWidget *inside = new QWidget(&grid);
    QWidget plain;
    QWidget *elsewhere = new QWidget(&plain);
    EXPECT_TRUE(IsInGrid(inside));
    EXPECT_FALSE(IsInGrid(elsewhere));
    EXPECT_FALSE(IsInGrid(&plain));
}

TEST(McCommon, FindNameIndexComparesTheNamePartOnly)
{
    // "Arial=3" and "arial=9" differ only in case, so the lookup of "ARIAL" must yield the first,
    // index 0, not 3. "Courier" has no equals sign and counts as a name in full. A prefix, a value
    // or an empty name gives -1.
    const QStringList list{"Arial=3", "Ärger=1", "Courier", "arial=9"};
    struct Case
    {
        const char *Name;
        int Index;
    } cases[] = {{"ARIAL", 0}, {"ärger", 1}, {"courier", 2}, {"Cour", -1}, {"3", -1}, {"", -1}};
    for (const Case &c : cases)
        EXPECT_EQ(FindNameIndex(QString::fromUtf8(c.Name), list), c.Index) << c.Name;
}

TEST(McCommon, OrdinalPropertiesByName)
{
    TPropHolder h;
    EXPECT_EQ(GetOrdPropByName(&h, "Count"), 7);
    EXPECT_EQ(GetOrdPropByName(&h, "Shown"), 1);
    EXPECT_EQ(GetOrdPropByName(&h, "Edge"), 1);
    EXPECT_EQ(GetOrdPropByName(&h, "Caption"), 0) << "a string is not ordinal";
    EXPECT_EQ(GetOrdPropByName(&h, "Missing"), 0);

    // Writes to the string and to the missing name must leave the object alone: Caption is still
    // "x" afterwards.
    SetOrdPropByName(&h, "Count", 42);
    SetOrdPropByName(&h, "Shown", 0);
    SetOrdPropByName(&h, "Edge", 2);
    SetOrdPropByName(&h, "Caption", 5);
    SetOrdPropByName(&h, "Missing", 5);
    EXPECT_EQ(h.Count, 42);
    EXPECT_FALSE(h.Shown);
    EXPECT_EQ(h.Edge, TPropHolder::sdRight);
    EXPECT_EQ(h.Caption, "x");

    TGadgetNode node;
    EXPECT_EQ(GetOrdPropByName(TGadgetNode::staticMetaObject, &node, "Level"), 2);
    SetOrdPropByName(TGadgetNode::staticMetaObject, &node, "Selectable", 0);
    EXPECT_FALSE(node.Selectable);
}

TEST(McCommon, BooleanPropertyNamesInDeclarationOrder)
{
    QStringList names;
    GetBooleanPropNames(TGadgetNode::staticMetaObject, names);
    EXPECT_EQ(names, QStringList{"Selectable"});
    TPropHolder h;
    // The list is filled beforehand to show that names are appended, not replaced.
    names = {"kept"};
    GetBooleanPropNames(&h, names);
    EXPECT_EQ(names, (QStringList{"kept", "Shown", "Locked"}));
}

// Where the ellipsis dots land: three squares of side (width + 1) / 8 across the middle.
TEST(McCommon, EllipsisDotsSitAcrossTheMiddleAndFollowAPress)
{
    QPalette pal;
    pal.setColor(QPalette::Button, QColor(200, 200, 200));
    struct Case
    {
        TButtonState State;
        bool PaintCopy;
        // Top left corner of the middle dot. A press moves it one pixel right and down, from (7,
        // 8) to (8, 9), with or without PaintCopy.
        int X, Y;
    } cases[] = {{TButtonState::bsUp, false, 7, 8},
                 {TButtonState::bsDown, false, 8, 9},
                 {TButtonState::bsDown, true, 8, 9}};
    for (const Case &c : cases) {
        QImage img(17, 17, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            // The painter ends with this block, before the pixels are read.
            QPainter p(&img);
            DrawEllipsisButton(p, img.rect(), c.State, c.PaintCopy, pal);
        }
        const int s = 2; // (17 + 1) / 8
        // Dots and gaps are both s wide, so corners lie 2 * s apart: for the raised button at x =
        // 3, 7 and 11, each covering two pixels.
        for (const int dx : {-2 * s, 0, 2 * s}) {
            const QPoint tl(c.X + dx, c.Y);
            EXPECT_EQ(img.pixel(tl), qRgb(0, 0, 0)) << "dot at " << tl.x() << "," << tl.y();
            EXPECT_EQ(img.pixel(tl + QPoint(s - 1, s - 1)), qRgb(0, 0, 0));
            EXPECT_NE(img.pixel(tl + QPoint(s, 0)), qRgb(0, 0, 0)) << "dot wider than " << s;
        }
        EXPECT_EQ(img.pixel(8, 3), qRgb(200, 200, 200)) << "the face is filled";
    }
}

TEST(McCommon, DisabledImagesAreEmbossedAndBadIndexesDrawNothing)
{
    // A single opaque pixel at (1, 1) makes the emboss easy to trace: disabled, it leaves Dark at
    // (1, 1) and Light one pixel further down and right, at (2, 2). The transparent rest keeps the
    // black ground.
    TImageList list(4, 4);
    QImage dot(4, 4, QImage::Format_ARGB32);
    dot.fill(Qt::transparent);
    dot.setPixel(1, 1, qRgb(255, 0, 0));
    list.Add(dot);
    QPalette pal;
    pal.setColor(QPalette::Light, QColor(250, 250, 250));
    pal.setColor(QPalette::Dark, QColor(90, 90, 90));

    QImage img(6, 6, QImage::Format_RGB32);
    img.fill(Qt::black);
    {
        QPainter p(&img);
        DrawImageListImage(&list, p, 0, 0, 0, TDrawingStyle::dsNormal, false, pal);
        // The list holds only index 0, so index 1 is out of range; this call and the one with a
        // null list must add nothing.
        DrawImageListImage(&list, p, 0, 0, 1, TDrawingStyle::dsNormal, true, pal);
        DrawImageListImage(nullptr, p, 0, 0, 0, TDrawingStyle::dsNormal, true, pal);
    }
    EXPECT_EQ(img.pixel(1, 1), qRgb(90, 90, 90));
    EXPECT_EQ(img.pixel(2, 2), qRgb(250, 250, 250));
    EXPECT_EQ(img.pixel(0, 0), qRgb(0, 0, 0));

    img.fill(Qt::black);
    list.SetBkColor(Qt::blue);
    {
        QPainter p(&img);
        // Drawn at (1, 1), the 4 by 4 image covers 1 to 4 on both axes. Its red pixel lands on (2,
        // 2), the transparent corner shows the blue background, and (5, 5) lies outside and stays
        // black.
        DrawImageListImage(&list, p, 1, 1, 0, TDrawingStyle::dsNormal, true, pal);
    }
    EXPECT_EQ(img.pixel(2, 2), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(1, 1), qRgb(0, 0, 255)) << "the background colour under a normal image";
    EXPECT_EQ(img.pixel(5, 5), qRgb(0, 0, 0));
}

// A Changed handler may empty the list or let it go while the change that raised it is under way.
TEST(McCommon, ImageListChangedHandlersMayClearOrDestroyTheList)
{
    QImage Dot(4, 4, QImage::Format_ARGB32);
    Dot.fill(Qt::red);
    const struct
    {
        const char *Name;
        std::function<int(TImageList &)> Change; // returns what Add returned, or 0
    } Changes[] = {
        {"Add", [&Dot](TImageList &List) { return List.Add(Dot); }},
        {"Clear",
         [](TImageList &List) {
             List.Clear();
             return 0;
         }},
        {"SetBkColor",
         [](TImageList &List) {
             List.SetBkColor(Qt::blue);
             return 0;
         }},
        {"SetBlendColor",
         [](TImageList &List) {
             List.SetBlendColor(Qt::green);
             return 0;
         }},
    };
    for (const auto &Change : Changes) {
        for (const bool Destroy : {false, true}) {
            SCOPED_TRACE(std::string(Change.Name) + (Destroy ? ", destroys the list" : ", clears the list"));
            QPointer<TImageList> List = new TImageList(4, 4);
            List->Add(Dot);
            int Calls = 0;
            // Connected after the first Add, so Calls counts only the change under test and what
            // follows from it.
            QObject::connect(List.data(), &TImageList::Changed, [&] {
                // Only the first call acts. Clearing may raise the signal again from inside the
                // handler, and the later Add must not be emptied by it.
                if (Calls++)
                    return;
                if (Destroy)
                    delete List.data();
                else
                    List->Clear();
            });
            // The reference may dangle once this returns, so the result is taken by value and the
            // list is reached only through the QPointer, which turns null on deletion.
            const int Result = Change.Change(*List);
            EXPECT_GE(Calls, 1);
            // The entry Add made had index 1, whatever the handler did to it afterwards.
            if (std::string(Change.Name) == "Add")
                EXPECT_EQ(Result, 1);
            if (Destroy) {
                EXPECT_TRUE(List.isNull());
                continue;
            }
            ASSERT_FALSE(List.isNull());
            EXPECT_EQ(List->Count(), 0);
            // A cleared list numbers from 0 again and still takes and returns images.
            EXPECT_EQ(List->Add(Dot), 0);
            EXPECT_EQ(List->Image(0).pixelColor(1, 1), QColor(Qt::red));
            delete List.data();
        }
    }
}

} // namespace

#include "mcCommonTest.moc"
