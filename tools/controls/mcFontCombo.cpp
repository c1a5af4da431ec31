#include "tools/controls/mcFontCombo.h"

#include "tools/controls/mcCanvas.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>

#include <algorithm>

std::vector<TmcFontFamilyInfo> SystemFontFamilies()
{
    std::vector<TmcFontFamilyInfo> Families;
    for (const QString &Family : QFontDatabase::families()) {
        TmcFontFamilyInfo Info;
        Info.Family = Family;
        Info.Scalable = QFontDatabase::isScalable(Family);
        Info.SmoothlyScalable = QFontDatabase::isSmoothlyScalable(Family);
        Info.BitmapScalable = QFontDatabase::isBitmapScalable(Family);
        Info.FixedPitch = QFontDatabase::isFixedPitch(Family);
        Info.Private = QFontDatabase::isPrivateFamily(Family);
        Info.WritingSystems = QFontDatabase::writingSystems(Family);
        Families.push_back(std::move(Info));
    }
    return Families;
}

namespace {

// 12 x 12 pictures on a transparent ground: two overlapping letters T for an outline font, a small
// printer for a printer font.
QImage TrueTypeGlyph()
{
    QImage Image(12, 12, QImage::Format_ARGB32);
    Image.fill(Qt::transparent);
    QPainter P(&Image);
    P.fillRect(0, 1, 7, 2, QColor(128, 128, 128));
    P.fillRect(3, 1, 2, 8, QColor(128, 128, 128));
    P.fillRect(4, 4, 8, 2, QColor(0, 0, 0));
    P.fillRect(7, 4, 2, 8, QColor(0, 0, 0));
    return Image;
}

QImage PrinterGlyph()
{
    QImage Image(12, 12, QImage::Format_ARGB32);
    Image.fill(Qt::transparent);
    QPainter P(&Image);
    P.fillRect(3, 0, 6, 4, Qt::white);
    P.setPen(Qt::black);
    P.drawRect(3, 0, 5, 4);
    P.fillRect(0, 4, 12, 5, QColor(128, 128, 128));
    P.drawRect(0, 4, 11, 5);
    P.fillRect(3, 9, 6, 3, Qt::white);
    P.drawRect(3, 9, 5, 2);
    return Image;
}

} // namespace

const TImageList *FontGlyphs()
{
    // The application owns the list; once it is gone (with the application, or deleted), the next
    // use makes a new one instead of handing out a freed one.
    static QPointer<TImageList> Glyphs;
    if (!Glyphs) {
        Glyphs = new TImageList(12, 12, qApp);
        Glyphs->Add(TrueTypeGlyph());
        Glyphs->Add(PrinterGlyph());
        Glyphs->SetBlendColor(QColor()); // the palette's highlight
    }
    return Glyphs;
}

// ---- TmcFontPopupTreeView

TmcFontPopupTreeView::TmcFontPopupTreeView(TmcCustomTreeCombo *Combo, QWidget *Parent)
    : TmcPopupTreeView(Combo, Parent)
{
    Items()->CreateNode = [](TmcTreeNodes *Owner) { return std::make_unique<TmcFontPopupNode>(Owner); };
}

void TmcFontPopupTreeView::PaintNode(TmcTreeNode *Node, QRect Rect, TmcItemStates State)
{
    TmcPopupTreeView::PaintNode(Node, Rect, State);
    const auto *FontCombo = static_cast<const TmcCustomFontCombo *>(Combo());
    if (FontCombo->RecentFonts().isEmpty() || !Canvas())
        return;
    auto IsRecent = [](const TmcTreeNode *N) {
        const auto *F = dynamic_cast<const TmcFontPopupNode *>(N);
        return F && F->IsRecent();
    };
    const QRect Row = Control()->ItemRect(Node);
    int Y = -1;
    if (IsRecent(Node) && Node->GetNext() && !IsRecent(Node->GetNext()))
        Y = Row.top() + Row.height() - 2; // under the last recent font
    else if (!IsRecent(Node) && Node->GetPrev() && IsRecent(Node->GetPrev()))
        Y = Row.top(); // over the first ordinary font
    if (Y < 0)
        return;
    QPainter &P = Canvas()->Painter();
    P.save();
    P.setPen(palette().color(QPalette::Dark));
    P.drawLine(0, Y, width(), Y);
    P.restore();
}

// ---- TmcCustomFontCombo

TmcCustomFontCombo::TmcCustomFontCombo(QWidget *Parent)
    : TmcCustomTreeCombo(Parent, [](TmcCustomTreeCombo *Combo, QWidget *Panel) -> TmcPopupTreeView * {
          return new TmcFontPopupTreeView(Combo, Panel);
      })
{
    SetSorted(true);
    FTreeView->OnMouseMove = [this](TmcCustomTreeView *, TmcTreeNode *, Qt::KeyboardModifiers, int X, int Y) {
        TreeMouseMove(QPoint(X, Y));
    };
    FTreeView->OnChange = [this](TmcCustomTreeView *, TmcTreeNode *Node) { TreeChange(Node); };
    SetTreeOptions(tvoHideSelection | tvoRowSelect | tvoShowButtons | tvoToolTips);
    SetStyle(TmcComboStyle::csDropDownList);
    SetImages(FontGlyphs());
}

TmcCustomFontCombo::~TmcCustomFontCombo()
{
    // A combo destroyed with its list open, or by a handler while closing it, still gives the
    // application back its hint class and pause; the tree outlives this part of the combo.
    RestoreHintWindowClass();
    FTreeView->OnMouseMove = nullptr;
    FTreeView->OnChange = nullptr;
}

void TmcCustomFontCombo::SetMaxMRU(int Value)
{
    if (Value == FMaxMRU)
        return;
    FMaxMRU = Value;
    TrimRecentFonts();
}

void TmcCustomFontCombo::SetRecentFonts(const QStringList &Value)
{
    RemoveRecentNodes();
    FRecentFonts = Value;
    AddRecentNodes();
}

void TmcCustomFontCombo::TrimRecentFonts()
{
    if (FMaxMRU == -1 || FRecentFonts.size() <= FMaxMRU)
        return;
    RemoveRecentNodes();
    while (FRecentFonts.size() > std::max(0, FMaxMRU))
        FRecentFonts.removeLast();
    AddRecentNodes();
}

void TmcCustomFontCombo::AddRecentFont(const QString &Name)
{
    RemoveRecentNodes();
    // Font names compare without case, as the font database matches them.
    const auto Found = std::find_if(FRecentFonts.cbegin(), FRecentFonts.cend(), [&Name](const QString &Recent) {
        return Recent.compare(Name, Qt::CaseInsensitive) == 0;
    });
    const qsizetype Index = Found == FRecentFonts.cend() ? -1 : Found - FRecentFonts.cbegin();
    if (Index >= 0)
        FRecentFonts.move(Index, 0);
    else
        FRecentFonts.insert(0, Name);
    AddRecentNodes();
    if (Index < 0)
        TrimRecentFonts();
}

int TmcCustomFontCombo::RecentNodeCount() const
{
    int Count = 0;
    for (TmcTreeNode *Node = Items()->GetFirstNode(); Node; Node = Node->GetNextSibling()) {
        const auto *Font = dynamic_cast<TmcFontPopupNode *>(Node);
        if (!Font || !Font->IsRecent())
            break;
        ++Count;
    }
    return Count;
}

void TmcCustomFontCombo::RemoveRecentNodes()
{
    if (TmcTreeNode *Selected = FTreeView->Selected())
        FSavedSelection = Selected->Text();
    while (TmcTreeNode *First = Items()->GetFirstNode()) {
        const auto *Font = dynamic_cast<TmcFontPopupNode *>(First);
        if (!Font || !Font->IsRecent())
            break;
        First->Delete();
    }
}

void TmcCustomFontCombo::AddRecentNodes()
{
    for (qsizetype I = FRecentFonts.size() - 1; I >= 0; --I) {
        const QString &Name = FRecentFonts[I];
        // The glyph of the first node recorded with that name; none for a font no longer installed.
        const int Image = NodeImageIndex(Name);
        auto *Node = static_cast<TmcFontPopupNode *>(Items()->AddFirst(nullptr, Name));
        if (!Node)
            break;
        Node->SetIsRecent(true);
        Node->SetImageIndex(Image);
    }
    if (!FSavedSelection.isEmpty()) {
        TmcTreeNode *Selected = FTreeView->Selected();
        if (!Selected || Selected->Text() != FSavedSelection)
            FTreeView->SetSelected(FTreeView->FindNode(FSavedSelection.toUpper(), false));
        FSavedSelection.clear();
    }
}

TmcTreeNode *TmcCustomFontCombo::GetFirstNode()
{
    const TmcTreeNode *Root = FTreeView->Control()->Root();
    const int Recent = RecentNodeCount();
    return Recent < Root->Count() ? Root->Item(Recent) : nullptr;
}

bool TmcCustomFontCombo::DoAddFont(const QString &FontName, TmcComboFontType Kind, const TmcFontFamilyInfo &Info)
{
    bool Accept = true;
    if (OnAddFont)
        OnAddFont(this, FontName, Kind, Info, Accept);
    return Accept;
}

void TmcCustomFontCombo::AddFontNode(const TmcFontFamilyInfo &Info)
{
    const QString Name = Info.Family;
    // Outline fonts scale smoothly; bitmap fonts are what the other kind stood for.
    const TmcComboFontType Kind = Info.SmoothlyScalable ? TmcComboFontType::mcftTrueType : TmcComboFontType::mcftOther;
    const QPointer<TmcCustomFontCombo> Self(this);
    const bool Accept = DoAddFont(Name, Kind, Info);
    if (!Self || !Accept || Name.isEmpty())
        return;
    TmcTreeNode *Node = Items()->Add(nullptr, Name);
    if (!Node)
        return; // refused: a handler reloads the list while the tree is walked or cleared
    Node->SetImageIndex(Kind == TmcComboFontType::mcftPrinter ? 1 : Kind == TmcComboFontType::mcftTrueType ? 0 : -1);
}

void TmcCustomFontCombo::Reload(bool RecentOnly)
{
    if (RecentOnly) {
        RemoveRecentNodes();
        AddRecentNodes();
        return;
    }
    const bool Busy = hasFocus();
    if (Busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    // The hourglass goes whatever an OnAddFont handler does, even destroying the combo.
    const auto Restore = qScopeGuard([Busy] {
        if (Busy)
            QApplication::restoreOverrideCursor();
    });
    const QPointer<TmcCustomFontCombo> Self(this);
    Items()->BeginUpdate();
    Items()->Clear();
    for (const TmcFontFamilyInfo &Info : FFontSource()) {
        AddFontNode(Info);
        if (!Self)
            return;
    }
    if (Sorted())
        FTreeView->AlphaSort();
    Items()->EndUpdate();
    AddRecentNodes();
}

void TmcCustomFontCombo::LoadIfNeeded()
{
    // Only recent copies, or nothing, are there before the first load.
    if (FRecentFonts.size() >= Items()->Count())
        Reload(false);
}

void TmcCustomFontCombo::showEvent(QShowEvent *Event)
{
    TmcCustomTreeCombo::showEvent(Event);
    if (FPreLoad && !FPreLoaded) {
        FPreLoaded = true;
        Reload(false);
    }
}

bool TmcCustomFontCombo::KeyPress(const QString &Char)
{
    const QPointer<TmcCustomFontCombo> Self(this);
    LoadIfNeeded();
    if (!Self)
        return true;
    return TmcCustomTreeCombo::KeyPress(Char);
}

void TmcCustomFontCombo::DropDown()
{
    // OnAddFont and the drop-down's handlers may destroy the combo.
    const QPointer<TmcCustomFontCombo> Self(this);
    LoadIfNeeded();
    if (!Self)
        return;
    TmcCustomTreeCombo::DropDown();
    if (!Self)
        return;
    // Dropped down again before closing, the class to go back to is still the one saved first.
    if (!FSavedHintClass) {
        FSavedHintClass = THintManager::Instance().HintWindowClass();
        FMouseInTree = false; // known once the pointer moves
    }
    SetHintWindowClass(&TmcToolTip::Create);
}

void TmcCustomFontCombo::RestoreHintWindowClass()
{
    if (!FSavedHintClass)
        return;
    THintManager::Instance().CancelHint(); // the preview belongs to the open list
    SetHintWindowClass(FSavedHintClass);
    FSavedHintClass = nullptr;
}

void TmcCustomFontCombo::CloseUp(bool Select)
{
    const QPointer<TmcCustomFontCombo> Self(this);
    TmcCustomTreeCombo::CloseUp(Select);
    if (!Self)
        return; // the destructor gave the hint settings back
    RestoreHintWindowClass();
    if (Select && FMaxMRU != -1 && FTreeView->Selected()) {
        const QString Chosen = text();
        AddRecentFont(Chosen);
        FTreeView->SetSelected(FTreeView->FindNode(Chosen.toUpper(), false));
    }
}

void TmcCustomFontCombo::SetHintWindowClass(THintWindowClass Class)
{
    if (!Class)
        return;
    THintManager &Manager = THintManager::Instance();
    if (Class != Manager.HintWindowClass()) {
        // Only a pause this combo took is given back, so switching ImmediateHints while the list
        // is open neither leaves the pause at 0 nor puts one in that was never saved.
        if (Class == &TmcToolTip::Create) {
            if (FImmediateHints) {
                FSavedHintPause = Manager.HintPause();
                FHintPauseSaved = true;
                Manager.SetHintPause(0);
            }
        } else if (FHintPauseSaved) {
            Manager.SetHintPause(FSavedHintPause);
            FHintPauseSaved = false;
        }
    }
    Manager.SetHintWindowClass(Class);
}

void TmcCustomFontCombo::TreeMouseMove(const QPoint &Pos)
{
    // Only the combo whose list is open switches the application's hint class.
    if (!FShowFontHint || !FSavedHintClass)
        return;
    const bool Inside = QRect(0, 0, FTreeView->width(), FTreeView->height()).contains(Pos);
    const bool Entered = Inside && !FMouseInTree;
    FHintPos = FTreeView->viewport()->mapToGlobal(Pos);
    FMouseInTree = Inside;
    SetHintWindowClass(Inside ? &TmcToolTip::Create : FSavedHintClass);
    // Coming onto the list previews the selected font, as any control's hint shows when the pointer
    // comes onto it; a move that selects another font replaces it at once.
    if (Entered && FTreeView->Selected() && !FTreeHint.isEmpty())
        THintManager::Instance().ActivateHint(FTreeView->viewport(), FTreeHint, FHintPos);
}

void TmcCustomFontCombo::DoGenerateFontHint(const QString &FontName, QString &Hint, QFont &Font)
{
    if (OnGenerateFontHint)
        OnGenerateFontHint(this, FontName, Hint, Font);
}

void TmcCustomFontCombo::TreeChange(TmcTreeNode *Node)
{
    if (!FShowFontHint || !Node)
        return;
    THintManager &Manager = THintManager::Instance();
    Manager.CancelHint();
    QString Hint = Node->Text();
    QFont &Font = HintFont();
    Font.setFamily(Node->Text());
    Font.setPointSize(12);
    // The handler may delete the node, clear the list or take the combo away.
    const QPointer<TmcCustomFontCombo> Self(this);
    DoGenerateFontHint(Node->Text(), Hint, Font);
    if (!Self)
        return;
    FTreeHint = Hint;
    // The hint shows where the pointer rests over the list.
    if (FMouseInTree && IsDroppedDown())
        Manager.ActivateHint(FTreeView->viewport(), Hint, FHintPos);
}
