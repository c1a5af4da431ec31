// Every event handler the tree view publishes, given a body that deletes the node it was handed, clears
// the tree or destroys it (a box that lets the window close), while the user's input that raised it is
// still at work.
#include "WindowClosing.h"
#include "common/UserInput.h"

#include "tools/controls/mcTreeView.h"

#include "platform/shell/ShellFolder.h"

#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

enum class TMutation { DeleteNode, Clear, Destroy };

const char *Name(TMutation M)
{
    switch (M) {
    case TMutation::DeleteNode:
        return "delete the node";
    case TMutation::Clear:
        return "clear";
    case TMutation::Destroy:
        return "destroy";
    }
    return "";
}

QStyle *Fusion()
{
    static std::unique_ptr<QStyle> Style(QStyleFactory::create("Fusion"));
    return Style.get();
}

// A tree in a window of its own (the window is what a box lets close) with a node of each kind.
class TreeHandlers : public ::testing::Test
{
public:
    QPointer<QWidget> Window;
    QPointer<TmcTreeView> Tree;
    TMutation Mutation = TMutation::DeleteNode;
    bool Fired = false;
    bool EveryTime = false;
    QString Deleted;
    ShellEnvironment SavedShell = GetShellEnvironment();

    ~TreeHandlers() override
    {
        delete Window.data();
        SetShellEnvironment(SavedShell);
    }

    void SetUp() override
    {
        ShellEnvironment Quiet = SavedShell;
        Quiet.OpenUrl = [](const QUrl &) { return true; };
        SetShellEnvironment(Quiet);
    }

    void Build()
    {
        delete Window.data();
        Fired = false;
        Deleted.clear();
        Window = new QWidget;
        Window->setStyle(Fusion());
        Window->setGeometry(100, 100, 240, 260);
        Tree = new TmcTreeView(Window);
        Tree->setStyle(Fusion());
        Tree->SetTreeFont(QFont("DejaVu Sans", 9));
        Tree->setGeometry(0, 0, 240, 260);
        Tree->SetOptions(Tree->Options() | tvoAutoURL | tvoEditText);
        TmcTreeNodes *Items = Tree->Items();
        Items->Add(nullptr, "a");
        Items->Add(nullptr, "b");
        TmcTreeNode *P = Items->Add(nullptr, "p");
        Items->AddChild(P, "p1");
        Items->AddChild(P, "p2");
        Items->Add(nullptr, "url")->SetStringData("http://example.invalid/");
        Items->Add(nullptr, "box")->SetCheckboxType(1);
        UserInput::Activate(Tree, true);
        QApplication::processEvents();
    }

    TmcTreeNode *Node(const char *Text) const { return Tree->FindNode(QString(Text).toUpper(), false); }
    // Points of a node's row; a case whose node went fails on the ASSERT, not on a null node.
    TmcTreeNode *Present(const char *Text) const
    {
        TmcTreeNode *N = Node(Text);
        EXPECT_NE(N, nullptr) << Text;
        return N;
    }
    QPoint Label(const char *Text) const
    {
        TmcTreeNode *N = Present(Text);
        return N ? N->DisplayRect(true).center() : QPoint();
    }
    QPoint Button(const char *Text) const
    {
        TmcTreeNode *N = Present(Text);
        return N ? QPoint(Tree->Control()->ButtonCellLeft(N) + 7, N->DisplayRect(false).center().y())
                 : QPoint();
    }
    QPoint Box(const char *Text) const
    {
        TmcTreeNode *N = Present(Text);
        return N ? QPoint(Tree->Control()->StateLeft(N) + 6, N->DisplayRect(false).center().y()) : QPoint();
    }
    QWidget *Port() const { return Tree->viewport(); }

    // The handler's body: once (or every time), on the node it was handed, else on the selected one.
    void Mutate(TmcTreeNode *Given)
    {
        if (Fired && !EveryTime)
            return;
        Fired = true;
        switch (Mutation) {
        case TMutation::DeleteNode:
            if (TmcTreeNode *N = Given ? Given : Tree->Selected()) {
                Deleted = N->Text();
                N->Delete();
            }
            break;
        case TMutation::Clear:
            Tree->Items()->Clear();
            break;
        case TMutation::Destroy:
            RunBoxWhileClosing(Window);
            break;
        }
    }
};

struct THandlerCase
{
    const char *Name;
    std::function<void(TreeHandlers &)> Hook;
    std::function<void(TreeHandlers &)> Act;
    bool EveryTime = false;
};

TEST_F(TreeHandlers, EveryHandlerMayDeleteItsNodeClearOrDestroyTheTree)
{
    using T = TreeHandlers;
    const auto Click = [](const char *Text) {
        return [Text](T &F) { UserInput::Click(F.Port(), F.Label(Text)); };
    };
    const auto ClickButton = [](const char *Text) {
        return [Text](T &F) { UserInput::Click(F.Port(), F.Button(Text)); };
    };
    // Setting the stage raises no mutation.
    const auto Select = [](const char *Text) {
        return [Text](T &F) {
            F.Fired = true;
            F.Tree->SetSelected(F.Node(Text));
            F.Fired = false;
        };
    };
    const auto Then = [](std::function<void(T &)> First, std::function<void(T &)> Second) {
        return [First, Second](T &F) {
            First(F);
            if (F.Tree)
                Second(F);
        };
    };
    const auto Edit = [Select](T &F) {
        Select("a")(F);
        UserInput::Key(F.Tree, Qt::Key_F2);
    };
    const THandlerCase Cases[] = {
        {"OnChanging, a click",
         [](T &F) {
             F.Tree->OnChanging = [&F](TmcCustomTreeView *, TmcTreeNode *N, bool &) { F.Mutate(N); };
         },
         Then(Select("a"), Click("b"))},
        {"OnChange, a click",
         [](T &F) { F.Tree->OnChange = [&F](TmcCustomTreeView *, TmcTreeNode *N) { F.Mutate(N); }; },
         Then(Select("a"), Click("b"))},
        {"OnChange, the Down key",
         [](T &F) { F.Tree->OnChange = [&F](TmcCustomTreeView *, TmcTreeNode *N) { F.Mutate(N); }; },
         Then(Select("a"), [](T &F) { UserInput::Key(F.Tree, Qt::Key_Down); })},
        {"OnChange, the selected node deleted",
         [](T &F) { F.Tree->OnChange = [&F](TmcCustomTreeView *, TmcTreeNode *N) { F.Mutate(N); }; },
         Then(Select("a"), [](T &F) { F.Node("a")->Delete(); })},
        {"OnExpanding, the button",
         [](T &F) {
             F.Tree->OnExpanding = [&F](TmcCustomTreeView *, TmcTreeNode *N, bool &) { F.Mutate(N); };
         },
         ClickButton("p")},
        {"OnExpanded, the button",
         [](T &F) { F.Tree->OnExpanded = [&F](TmcCustomTreeView *, TmcTreeNode *N) { F.Mutate(N); }; },
         ClickButton("p")},
        {"OnExpanded, Expand",
         [](T &F) { F.Tree->OnExpanded = [&F](TmcCustomTreeView *, TmcTreeNode *N) { F.Mutate(N); }; },
         [](T &F) { F.Node("p")->Expand(true); }},
        {"OnCollapsing, the button",
         [](T &F) {
             F.Node("p")->Expand(false);
             F.Tree->OnCollapsing = [&F](TmcCustomTreeView *, TmcTreeNode *N, bool &) { F.Mutate(N); };
         },
         ClickButton("p")},
        {"OnCollapsed, the button",
         [](T &F) {
             F.Node("p")->Expand(false);
             F.Tree->OnCollapsed = [&F](TmcCustomTreeView *, TmcTreeNode *N) { F.Mutate(N); };
         },
         ClickButton("p")},
        {"OnDeletion, once",
         [](T &F) { F.Tree->OnDeletion = [&F](TmcCustomTreeView *, TmcTreeNode *N) { F.Mutate(N); }; },
         [](T &F) { F.Node("p")->Delete(); }},
        {"OnDeletion, every time",
         [](T &F) { F.Tree->OnDeletion = [&F](TmcCustomTreeView *, TmcTreeNode *N) { F.Mutate(N); }; },
         [](T &F) { F.Node("p")->Delete(); }, true},
        {"OnEditing, F2",
         [](T &F) { F.Tree->OnEditing = [&F](TmcCustomTreeView *, TmcTreeNode *N, bool &) { F.Mutate(N); }; },
         Edit},
        {"OnEdited, a node renamed to nothing",
         [](T &F) {
             F.Tree->OnEdited = [&F](TmcCustomTreeView *, TmcTreeNode *N, QString &) { F.Mutate(N); };
         },
         [Edit](T &F) {
             Edit(F);
             if (F.Tree && F.Tree->IsEditing()) {
                 UserInput::Key(F.Tree, Qt::Key_Backspace);
                 UserInput::Key(F.Tree, Qt::Key_Return);
             }
         }},
        {"OnMouseDown, a click",
         [](T &F) {
             F.Tree->OnMouseDown = [&F](TmcCustomTreeView *, TmcTreeNode *N, Qt::MouseButton,
                                        Qt::KeyboardModifiers, int, int) { F.Mutate(N); };
         },
         Click("b")},
        {"OnMouseUp, a click on a URL",
         [](T &F) {
             F.Tree->OnMouseUp = [&F](TmcCustomTreeView *, TmcTreeNode *N, Qt::MouseButton,
                                      Qt::KeyboardModifiers, int, int) { F.Mutate(N); };
         },
         Click("url")},
        {"OnClick, a click", [](T &F) { F.Tree->OnClick = [&F](TmcCustomTreeView *) { F.Mutate(nullptr); }; },
         Click("b")},
        {"OnDblClick, a double click",
         [](T &F) {
             F.Tree->OnDblClick = [&F](TmcCustomTreeView *, TmcTreeNode *N, Qt::MouseButton,
                                       Qt::KeyboardModifiers, int, int) { F.Mutate(N); };
         },
         [](T &F) { UserInput::DoubleClick(F.Port(), F.Label("p")); }},
        {"OnMouseMove, over a URL",
         [](T &F) {
             F.Tree->OnMouseMove = [&F](TmcCustomTreeView *, TmcTreeNode *N, Qt::KeyboardModifiers, int,
                                        int) {
                 if (N)
                     F.Mutate(N);
             };
         },
         [](T &F) {
             UserInput::Move(F.Port(), F.Label("url") + QPoint(1, 0));
             if (F.Tree && F.Node("box"))
                 UserInput::Move(F.Port(), F.Label("box"));
         }},
        {"OnToggleCheckbox, a click on the box",
         [](T &F) { F.Tree->OnToggleCheckbox = [&F](TmcCustomTreeView *, TmcTreeNode *N) { F.Mutate(N); }; },
         [](T &F) { UserInput::Click(F.Port(), F.Box("box")); }},
    };
    for (const THandlerCase &Case : Cases)
        for (const TMutation M : {TMutation::DeleteNode, TMutation::Clear, TMutation::Destroy}) {
            if (Case.EveryTime && M == TMutation::Destroy)
                continue;
            const std::string Where = std::string(Case.Name) + ", " + Name(M);
            SCOPED_TRACE(Where);
            Build();
            Mutation = M;
            EveryTime = Case.EveryTime;
            Case.Hook(*this);
            Case.Act(*this);
            QTest::qWait(20);
            EXPECT_TRUE(Fired) << Where;
            if (M == TMutation::Destroy) {
                EXPECT_TRUE(Window.isNull()) << Where;
                continue;
            }
            ASSERT_FALSE(Tree.isNull()) << Where;
            if (M == TMutation::Clear) {
                EXPECT_EQ(Tree->Items()->Count(), 0) << Where;
            } else {
                EXPECT_EQ(Node(Deleted.toUtf8().constData()), nullptr) << Where;
            }
            // The tree still answers the user.
            if (TmcTreeNode *First = Tree->Items()->GetFirstNode()) {
                Fired = true; // the handler has had its turn
                EveryTime = false;
                UserInput::Click(Port(), First->DisplayRect(true).center());
                EXPECT_EQ(Tree->Selected(), First) << Where;
            }
        }
}

// A handler that clears the tree on every deletion ends with an empty tree, not an endless descent.
TEST_F(TreeHandlers, ClearingOnEveryDeletionEmptiesTheTreeOnce)
{
    Build();
    int Deletions = 0;
    Tree->OnDeletion = [&](TmcCustomTreeView *Sender, TmcTreeNode *) {
        ++Deletions;
        Sender->Items()->Clear();
    };
    Tree->Items()->Clear();
    EXPECT_EQ(Tree->Items()->Count(), 0);
    EXPECT_EQ(Deletions, 7);
}

} // namespace
