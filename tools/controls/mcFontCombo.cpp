#include "tools/controls/mcFontCombo.h"

#include "tools/controls/mcCanvas.h"

#include <QApplication>
#include <QPainter>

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
    static TImageList *Glyphs = [] {
        auto *List = new TImageList(12, 12, qApp);
        List->Add(TrueTypeGlyph());
        List->Add(PrinterGlyph());
        List->SetBlendColor(QColor()); // the palette's highlight
        return List;
    }();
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
    if (IsDroppedDown())
        SetHintWindowClass(FSavedHintClass);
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
    const qsizetype Index = FRecentFonts.indexOf(Name);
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
    if (!DoAddFont(Name, Kind, Info) || Name.isEmpty())
        return;
    TmcTreeNode *Node = Items()->Add(nullptr, Name);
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
    Items()->BeginUpdate();
    Items()->Clear();
    for (const TmcFontFamilyInfo &Info : FFontSource())
        AddFontNode(Info);
    if (Sorted())
        FTreeView->AlphaSort();
    Items()->EndUpdate();
    if (Busy)
        QApplication::restoreOverrideCursor();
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
    LoadIfNeeded();
    return TmcCustomTreeCombo::KeyPress(Char);
}

void TmcCustomFontCombo::DropDown()
{
    LoadIfNeeded();
    TmcCustomTreeCombo::DropDown();
    FSavedHintClass = THintManager::Instance().HintWindowClass();
    SetHintWindowClass(&TmcToolTip::Create);
}

void TmcCustomFontCombo::CloseUp(bool Select)
{
    TmcCustomTreeCombo::CloseUp(Select);
    THintManager::Instance().CancelHint(); // the preview belongs to the open list
    SetHintWindowClass(FSavedHintClass);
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
    if (Class != Manager.HintWindowClass() && FImmediateHints) {
        if (Class == &TmcToolTip::Create) {
            FSavedHintPause = Manager.HintPause();
            Manager.SetHintPause(0);
        } else {
            Manager.SetHintPause(FSavedHintPause);
        }
    }
    Manager.SetHintWindowClass(Class);
}

void TmcCustomFontCombo::TreeMouseMove(const QPoint &Pos)
{
    if (!FShowFontHint)
        return;
    const bool Inside = QRect(0, 0, FTreeView->width(), FTreeView->height()).contains(Pos);
    FHintPos = FTreeView->viewport()->mapToGlobal(Pos);
    FMouseInTree = Inside;
    SetHintWindowClass(Inside ? &TmcToolTip::Create : FSavedHintClass);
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
    DoGenerateFontHint(Node->Text(), Hint, Font);
    FTreeHint = Hint;
    // The hint shows where the pointer rests over the list.
    if (FMouseInTree && IsDroppedDown())
        Manager.ActivateHint(FTreeView->viewport(), Hint, FHintPos);
}
