// Every event handler the tree view publishes, given a body that deletes the node it was handed, clears
// the tree, reads a node stream, adds or moves a node under it, or destroys the tree (a box that lets the
// window close), while the user's input that raised it is still at work.
#include "WindowClosing.h"
#include "common/FusionStyle.h"
#include "common/UserInput.h"

#include "tools/controls/ImageList.h"
#include "tools/controls/mcTreeView.h"

#include "platform/shell/ShellFolder.h"

#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

enum class TMutation { DeleteNode, Clear, ReadStream, AddChild, MoveUnder, Destroy };

const char *Name(TMutation M)
{
    switch (M) {
    case TMutation::DeleteNode:
        return "delete the node";
    case TMutation::Clear:
        return "clear";
    case TMutation::ReadStream:
        return "read a stream";
    case TMutation::AddChild:
        return "add a child";
    case TMutation::MoveUnder:
        return "move a node under it";
    case TMutation::Destroy:
        return "destroy";
    }
    return "";
}

// Two top nodes, r1 and r2, as a stream.
QByteArray TwoNodeStream()
{
    TmcTreeControl Control;
    TmcTreeNodes Nodes(nullptr, &Control);
    Nodes.Add(nullptr, "r1");
    Nodes.Add(nullptr, "r2");
    return Nodes.WriteData();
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
    int Fires = 0;
    QString Deleted;
    // Nodes made and nodes whose deletion the tree told its owner of: every node made is told of once.
    int Created = 0;
    int Gone = 0;
    const QByteArray Stream = TwoNodeStream();
    TImageList Images{16, 16};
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
        QImage Image(16, 16, QImage::Format_ARGB32);
        Image.fill(Qt::darkGreen);
        Images.Add(Image);
    }

    void Build()
    {
        delete Window.data();
        Fired = false;
        Fires = 0;
        Deleted.clear();
        Created = Gone = 0;
        Window = new QWidget;
        Window->setStyle(Fusion());
        Window->setGeometry(100, 100, 240, 260);
        Tree = new TmcTreeView(Window);
        Tree->setStyle(Fusion());
        Tree->SetTreeFont(QFont("DejaVu Sans", 9));
        Tree->setGeometry(0, 0, 240, 260);
        Tree->SetOptions(Tree->Options() | tvoAutoURL | tvoEditText);
        Tree->SetOwnerNotify([this](TmcCustomTreeView *, TmcTreeNode *, const QVariant &, int Code) {
            Created += Code == 0;
            Gone += Code == 1;
        });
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
    // The nodes in depth-first order, each indented by its level: what a failure shows of the tree.
    std::string Shape() const
    {
        std::string Out;
        for (TmcTreeNode *N = Tree->Items()->GetFirstNode(); N; N = N->GetNext())
            Out += std::string(N->Level(), ' ') + N->Text().toStdString() + "\n";
        return Out;
    }

    // The handler's body: once (or every time, within a bound, so that a tree taking every change
    // still ends), on the node it was handed, else on the selected one.
    void Mutate(TmcTreeNode *Given)
    {
        if ((Fired && !EveryTime) || ++Fires > 50)
            return;
        Fired = true;
        TmcTreeNode *N = Given ? Given : Tree->Selected();
        switch (Mutation) {
        case TMutation::DeleteNode:
            if (N) {
                Deleted = N->Text();
                N->Delete();
            }
            break;
        case TMutation::Clear:
            Tree->Items()->Clear();
            break;
        case TMutation::ReadStream:
            Tree->Items()->ReadData(Stream, 1);
            break;
        case TMutation::AddChild:
            if (N)
                Tree->Items()->AddChild(N, "added");
            break;
        case TMutation::MoveUnder:
            if (TmcTreeNode *Moved = Tree->Items()->GetFirstNode(); N && Moved) {
                if (Moved == N)
                    Moved = Moved->GetNextSibling();
                if (Moved)
                    Moved->MoveTo(N, TmcNodeAttachMode::naAddChild);
            }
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
    // Raised by a clear: nothing is added to the tree, which ends empty.
    bool Clearing = false;
    // Asked while the tree walks its nodes: every change of the tree's shape is refused, and the
    // handler may not destroy the tree.
    bool Frozen = false;
};

TEST_F(TreeHandlers, EveryHandlerMayChangeTheTreeOrDestroyIt)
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
    const auto Paint = [](T &F) { (void)F.Tree->viewport()->grab(); };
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
        {.Name = "OnDeletion, a clear",
         .Hook =
             [](T &F) { F.Tree->OnDeletion = [&F](TmcCustomTreeView *, TmcTreeNode *N) { F.Mutate(N); }; },
         .Act = [](T &F) { F.Tree->Items()->Clear(); },
         .Clearing = true},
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
        {.Name = "OnGetImageIndex, painting",
         .Hook =
             [](T &F) {
                 F.Tree->SetImages(&F.Images);
                 F.Tree->OnGetImageIndex = [&F](TmcCustomTreeView *, TmcTreeNode *N) { F.Mutate(N); };
             },
         .Act = Paint,
         .Frozen = true},
        {.Name = "OnGetSelectedIndex, painting",
         .Hook =
             [Select](T &F) {
                 F.Tree->SetImages(&F.Images);
                 Select("b")(F);
                 F.Tree->OnGetSelectedIndex = [&F](TmcCustomTreeView *, TmcTreeNode *N) { F.Mutate(N); };
             },
         .Act = Paint,
         .Frozen = true},
        {.Name = "OnCalcNodeAttributes, painting",
         .Hook =
             [](T &F) {
                 F.Tree->OnCalcNodeAttributes = [&F](TmcCustomTreeView *, TmcTreeNode *N, TmcItemStates) {
                     F.Mutate(N);
                 };
             },
         .Act = Paint,
         .Frozen = true},
        {.Name = "OnDrawText, painting",
         .Hook =
             [](T &F) {
                 F.Tree->OnDrawText = [&F](TmcCustomTreeView *, TmcTreeNode *N, QRect, TmcItemStates,
                                           bool &) { F.Mutate(N); };
             },
         .Act = Paint,
         .Frozen = true},
        {.Name = "OnCompare, sorting",
         .Hook =
             [](T &F) {
                 // Given the parent, so that the adds and moves aim at the children being sorted.
                 F.Tree->OnCompare = [&F](TmcCustomTreeView *, TmcTreeNode *A, TmcTreeNode *, int,
                                          int &Compare) {
                     F.Mutate(A->Parent());
                     Compare = 0; // the order stays, so any change found is the handler's
                 };
             },
         .Act = [](T &F) { F.Node("p")->AlphaSort(); },
         .Frozen = true},
    };
    for (const THandlerCase &Case : Cases)
        for (const TMutation M : {TMutation::DeleteNode, TMutation::Clear, TMutation::ReadStream,
                                  TMutation::AddChild, TMutation::MoveUnder, TMutation::Destroy}) {
            if ((Case.EveryTime || Case.Frozen) && M == TMutation::Destroy)
                continue;
            const std::string Where = std::string(Case.Name) + ", " + Name(M);
            SCOPED_TRACE(Where);
            Build();
            Mutation = M;
            EveryTime = Case.EveryTime;
            Case.Hook(*this);
            const QByteArray Before = Tree->Items()->WriteData();
            const std::string ShapeBefore = Shape();
            Case.Act(*this);
            QTest::qWait(20);
            EXPECT_TRUE(Fired) << Where;
            if (M == TMutation::Destroy) {
                EXPECT_TRUE(Window.isNull()) << Where;
                continue;
            }
            ASSERT_FALSE(Tree.isNull()) << Where;
            if (Case.Frozen) {
                EXPECT_TRUE(Tree->Items()->WriteData() == Before) << Where << "\n" << ShapeBefore << Shape();
            } else if (M == TMutation::Clear || Case.Clearing) {
                EXPECT_EQ(Tree->Items()->Count(), 0) << Where;
            } else if (M == TMutation::DeleteNode) {
                EXPECT_EQ(Node(Deleted.toUtf8().constData()), nullptr) << Where;
            } else if (M == TMutation::ReadStream) {
                EXPECT_EQ(Tree->Items()->Count(), 2) << Where;
                EXPECT_NE(Node("r1"), nullptr) << Where;
            }
            // The tree still answers the user.
            if (TmcTreeNode *First = Tree->Items()->GetFirstNode()) {
                Fired = true; // the handler has had its turn
                EveryTime = false;
                UserInput::Click(Port(), First->DisplayRect(true).center());
                EXPECT_EQ(Tree->Selected(), First) << Where;
            }
            // No node was freed unheard of: with the tree gone, every node made has been told of.
            delete Window.data();
            EXPECT_EQ(Gone, Created) << Where;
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

// Deletion handlers that add to a tree being cleared, on every deletion: the clear refuses what they
// add, so the tree empties once and every node made hears of its deletion.
TEST_F(TreeHandlers, AClearTakesNoNodesFromItsDeletionHandlers)
{
    using T = TreeHandlers;
    TmcTreeControl OtherControl;
    TmcTreeNodes Other(nullptr, &OtherControl);
    Other.Add(nullptr, "o1");
    const std::pair<const char *, std::function<void(T &, TmcTreeNode *)>> Cases[] = {
        {"read a stream", [](T &F, TmcTreeNode *) { F.Tree->Items()->ReadData(F.Stream, 1); }},
        {"copy another tree's nodes", [&Other](T &F, TmcTreeNode *) { F.Tree->Items()->Assign(Other); }},
        {"add a top node", [](T &F, TmcTreeNode *) { F.Tree->Items()->Add(nullptr, "added"); }},
        {"add a child to the node deleted",
         [](T &F, TmcTreeNode *N) { F.Tree->Items()->AddChild(N, "added"); }},
    };
    for (const auto &[Name, Body] : Cases) {
        Build();
        int Deletions = 0;
        Tree->OnDeletion = [&, Body = Body](TmcCustomTreeView *, TmcTreeNode *N) {
            // Bounded, so that a clear taking the nodes still ends.
            if (++Deletions <= 20)
                Body(*this, N);
        };
        Tree->Items()->Clear();
        EXPECT_EQ(Tree->Items()->Count(), 0) << Name;
        EXPECT_EQ(Deletions, 7) << Name;
        EXPECT_EQ(Gone, Created) << Name;
        Tree->OnDeletion = nullptr;
    }
}

} // namespace
