// Every handler the tree combo and the font combo publish (and the text's own signal, which owners
// listen to), given a body that deletes the node in question, clears or rebuilds the list, or destroys
// the combo (a box that lets its window close), while the user's input that raised it is at work.
#include "WindowClosing.h"
#include "common/FusionStyle.h"
#include "common/UserInput.h"

#include "platform/screen/ScreenInfo.h"
#include "tools/controls/mcFontCombo.h"

#include <QPointer>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// What a handler does to the combo when it runs; each case of the table is run with each of these.
enum class TMutation { DeleteNode, Clear, Rebuild, Destroy };

const char *Name(TMutation M)
{
    switch (M) {
    case TMutation::DeleteNode:
        return "delete the node";
    case TMutation::Clear:
        return "clear";
    case TMutation::Rebuild:
        return "rebuild";
    case TMutation::Destroy:
        return "destroy";
    }
    return "";
}

// A fixed font source, so the font combo lists the same four families whatever fonts the machine
// has.
std::vector<TmcFontFamilyInfo> FewFonts()
{
    std::vector<TmcFontFamilyInfo> Fonts;
    for (const char *Name : {"Alpha", "Beta", "Gamma", "Delta"}) {
        TmcFontFamilyInfo Info;
        Info.Family = Name;
        Info.SmoothlyScalable = true;
        Fonts.push_back(Info);
    }
    return Fonts;
}

// Holds one window with one combo and carries out the chosen mutation when a hooked handler calls
// Mutate. The members are public because the hooks and actions reach them through a ComboHandlers
// reference, which protected access would refuse.
class ComboHandlers : public ::testing::Test
{
public:
    // Declared before Override, which is built on it, so that it also outlives it.
    TFakeScreenInfo Screen{24, 16};
    TScreenInfoOverride Override{Screen};
    // Guarded pointers: both turn null when the window takes the combo with it, which is how the
    // actions and the test learn that it has gone.
    QPointer<QWidget> Window;
    QPointer<TmcCustomTreeCombo> Combo;
    TMutation Mutation = TMutation::DeleteNode;
    // True once the mutation has run. The test also sets it by hand to disarm the handlers.
    bool Fired = false;
    bool Font = false;

    // The pointer is null if a Destroy run has already removed the window, and deleting null does
    // nothing.
    ~ComboHandlers() override { delete Window.data(); }

    void Build(bool FontCombo)
    {
        // The window left by the previous run goes first, and its combo with it, so no hook
        // survives into the next case.
        delete Window.data();
        Fired = false;
        Font = FontCombo;
        Window = new QWidget;
        Window->setStyle(Fusion());
        Window->setGeometry(100, 100, 300, 200);
        if (FontCombo) {
            auto *F = new TmcFontCombo(Window);
            // Set before the combo is activated and used, so that the list is loaded from
            // FewFonts.
            F->SetFontSource(&FewFonts);
            Combo = F;
        } else {
            Combo = new TmcCustomTreeCombo(Window);
            Fill();
        }
        Combo->setStyle(Fusion());
        Combo->setGeometry(10, 10, 150, 21);
        UserInput::Activate(Combo, true);
    }
    void Fill()
    {
        // Five nodes in all, one of them a child: CheckSelectableMayNotDeleteOrClear counts on
        // that number, and on "alpha one" coming right after "alpha".
        TmcTreeNodes *Items = Combo->Items();
        TmcTreeNode *A = Items->Add(nullptr, "alpha");
        Items->AddChild(A, "alpha one");
        Items->Add(nullptr, "beta");
        Items->Add(nullptr, "gamma");
        Items->Add(nullptr, "delta");
    }

    // Runs the chosen mutation once. Given is the node the handler was told about, or null where
    // it was told of none.
    void Mutate(TmcTreeNode *Given)
    {
        if (Fired)
            return;
        // Set before the mutation, since deleting or clearing can raise the same handler again and
        // would otherwise recurse.
        Fired = true;
        switch (Mutation) {
        case TMutation::DeleteNode:
            // Without a given node the selected one is deleted. With neither, nothing is deleted,
            // though the handler still counts as fired.
            if (TmcTreeNode *N = Given ? Given : Combo->TreeView()->Selected())
                N->Delete();
            break;
        case TMutation::Clear:
            Combo->Items()->Clear();
            break;
        case TMutation::Rebuild:
            // The nodes are replaced while the input that raised the handler is still being
            // handled, so node pointers held from before are dead.
            Combo->Items()->Clear();
            if (Font)
                for (const TmcFontFamilyInfo &Info : FewFonts())
                    Combo->Items()->Add(nullptr, Info.Family);
            else
                Fill();
            break;
        case TMutation::Destroy:
            // Window and Combo are null when this returns, while the caller's code further up the
            // stack belongs to the destroyed combo.
            RunBoxWhileClosing(Window);
            break;
        }
    }

    QWidget *Viewport() const { return Combo->TreeView()->viewport(); }
    QPoint RowOf(const char *Text) const
    {
        TmcTreeNode *N = Combo->TreeView()->FindNode(QString(Text).toUpper(), false);
        // A node that is not found gives a point near the top left corner, so the action still has
        // a place to click or move to.
        return N ? Combo->TreeView()->Control()->ItemRect(N).center() : QPoint(5, 5);
    }
};

// One row of the table: Hook attaches Mutate to a handler of a newly built combo, then Act gives
// the input that should raise it.
struct TComboCase
{
    const char *Name;
    bool FontCombo;
    std::function<void(ComboHandlers &)> Hook;
    std::function<void(ComboHandlers &)> Act;
};

TEST_F(ComboHandlers, EveryHandlerMayDeleteANodeClearOrDestroyTheCombo)
{
    using T = ComboHandlers;
    const auto OnText = [](T &F) {
        QObject::connect(F.Combo.data(), &QLineEdit::textChanged, [&F] { F.Mutate(nullptr); });
    };
    const auto OnSelection = [](T &F) {
        QObject::connect(F.Combo.data(), &TmcCustomTreeCombo::SelectionChange, [&F] { F.Mutate(nullptr); });
    };
    const auto OnCloseUp = [](T &F) {
        // The selected node is read when the signal comes, not when the hook is attached. If it is
        // null, Mutate falls back to the tree's own selection.
        QObject::connect(F.Combo.data(), &TmcCustomCombo::ClosedUp,
                         [&F] { F.Mutate(F.Combo->SelectedNode()); });
    };
    const auto OnDropDown = [](T &F) {
        QObject::connect(F.Combo.data(), &TmcCustomCombo::DroppingDown, [&F] { F.Mutate(nullptr); });
    };
    const auto Down = [](T &F) { UserInput::Key(F.Combo, Qt::Key_Down); };
    const auto Letter = [](T &F) { UserInput::Text(F.Combo, "g"); };
    const auto Open = [](T &F) { UserInput::Key(F.Combo, Qt::Key_Down, Qt::AltModifier); };
    const auto ClickNode = [Open](T &F) {
        Open(F);
        // Opening may itself have run the mutation, so the combo is checked for being alive and
        // open before its list is touched.
        if (F.Combo && F.Combo->IsDroppedDown())
            UserInput::Click(F.Viewport(), F.RowOf(F.Font ? "Gamma" : "gamma"));
    };
    const auto OpenThenDown = [Open](T &F) {
        F.Combo->SetStyle(TmcComboStyle::csDropDown);
        Open(F);
        if (F.Combo)
            UserInput::Key(F.Combo, Qt::Key_Down);
    };
    const TComboCase Cases[] = {
        {"text changed, Down", false, OnText, Down},
        {"text changed, a letter", false, OnText, Letter},
        {"text changed, a click in the list", false, OnText, ClickNode},
        {"selection change, Down", false, OnSelection, Down},
        {"selection change, Down while open", false, OnSelection, OpenThenDown},
        {"selection change, a letter", false, OnSelection, Letter},
        {"drop-down", false, OnDropDown, Open},
        {"close-up, a click in the list", false, OnCloseUp, ClickNode},
        {"popup OnChange, Down", false,
         [](T &F) {
             // Here the node to delete is the very one the tree is reporting, not one looked up
             // afterwards.
             F.Combo->TreeView()->OnChange = [&F](TmcCustomTreeView *, TmcTreeNode *N) { F.Mutate(N); };
         },
         Down},
        {"popup OnChange, hovering the list", false,
         [](T &F) {
             F.Combo->TreeView()->OnChange = [&F](TmcCustomTreeView *, TmcTreeNode *N) { F.Mutate(N); };
         },
         [Open](T &F) {
             Open(F);
             if (F.Combo && F.Combo->IsDroppedDown()) {
                 // Two moves over different rows, so that the pointer passes from one node to
                 // another.
                 UserInput::Move(F.Viewport(), F.RowOf("beta"));
                 UserInput::Move(F.Viewport(), F.RowOf("delta"));
             }
         }},
        {"font: text changed, Down", true, OnText,
         [Open](T &F) {
             // The fonts load with the first drop-down or typed letter, not with an arrow key.
             Open(F);
             // Escape closes the list again, so that Down acts on a closed combo whose fonts are
             // loaded.
             UserInput::Key(F.Combo, Qt::Key_Escape);
             UserInput::Key(F.Combo, Qt::Key_Down);
         }},
        {"font: text changed, a letter", true, OnText, Letter},
        {"font: selection change, a click in the list", true, OnSelection, ClickNode},
        {"font: close-up, a click in the list", true, OnCloseUp, ClickNode},
        {"font: drop-down", true, OnDropDown, Open},
        {"font: OnAddFont", true,
         [](T &F) {
             // The cast holds because these rows have FontCombo set, for which Build creates a
             // TmcFontCombo.
             static_cast<TmcFontCombo *>(F.Combo.data())->OnAddFont =
                 [&F](TmcCustomFontCombo *, const QString &, TmcComboFontType, const TmcFontFamilyInfo &,
                      bool &) {
                     // While the list has no node yet there is nothing to delete, so Mutate is
                     // left unfired until a later font finds a first node.
                     if (TmcTreeNode *First = F.Combo->Items()->GetFirstNode())
                         F.Mutate(First);
                 };
         },
         Open},
        {"font: OnGenerateFontHint, Down", true,
         [](T &F) {
             static_cast<TmcFontCombo *>(F.Combo.data())->OnGenerateFontHint =
                 [&F](TmcCustomFontCombo *, const QString &, QString &, QFont &) { F.Mutate(nullptr); };
         },
         [Open](T &F) {
             Open(F);
             if (F.Combo)
                 UserInput::Key(F.Combo, Qt::Key_Down);
         }},
    };
    // Seventeen cases with four mutations each make 68 runs, each on a new window and combo.
    for (const TComboCase &Case : Cases)
        for (const TMutation M :
             {TMutation::DeleteNode, TMutation::Clear, TMutation::Rebuild, TMutation::Destroy}) {
            const std::string Where = std::string(Case.Name) + ", " + Name(M);
            Build(Case.FontCombo);
            Mutation = M;
            Case.Hook(*this);
            Case.Act(*this);
            // Lets queued calls and deferred deletions run before the outcome is judged.
            QTest::qWait(20);
            // Without this a run whose input never raised the handler would pass while proving
            // nothing.
            EXPECT_TRUE(Fired) << Where;
            if (M == TMutation::Destroy) {
                EXPECT_TRUE(Window.isNull()) << Where;
                // The mouse watch is shared by the whole class, so one left behind would outlive
                // the combo it serves.
                EXPECT_EQ(TmcCustomCombo::ComboMouseHook(), nullptr) << Where;
                continue;
            }
            // An assertion rather than an expectation, as the lines below use the combo.
            ASSERT_FALSE(Combo.isNull()) << Where;
            // The combo still answers: it opens, moves and closes.
            Fired = true;
            if (Combo->IsDroppedDown())
                UserInput::Key(Combo, Qt::Key_Escape);
            UserInput::Key(Combo, Qt::Key_Down, Qt::AltModifier);
            UserInput::Key(Combo, Qt::Key_Down);
            UserInput::Key(Combo, Qt::Key_Return);
            EXPECT_FALSE(Combo->IsDroppedDown()) << Where;
            // Nothing may be selected, for instance in an emptied list; then there is no node to
            // compare the text with.
            if (TmcTreeNode *Chosen = Combo->TreeView()->Selected()) {
                EXPECT_EQ(Combo->text(), Chosen->Text()) << Where;
            }
        }
}

// Asked whether a node may be chosen while the list is walked, a handler may not take nodes away.
TEST_F(ComboHandlers, CheckSelectableMayNotDeleteOrClear)
{
    // Both attempts must have no effect: the five nodes stay, and two Downs step from "alpha" to
    // its child "alpha one" as if the handler had done nothing.
    for (const bool Clear : {false, true}) {
        Build(false);
        Combo->OnCheckSelectable = [&](TmcCustomTreeCombo *Sender, TmcTreeNode *Node, bool &) {
            if (Clear)
                Sender->Items()->Clear();
            else
                Node->Delete();
        };
        UserInput::Key(Combo, Qt::Key_Down);
        UserInput::Key(Combo, Qt::Key_Down);
        EXPECT_EQ(Combo->Items()->Count(), 5) << Clear;
        EXPECT_EQ(Combo->text(), "alpha one") << Clear;
    }
}

} // namespace
