// A window's picture loaders on real files, with a plain object in the window's place: which results
// are shown, and that nothing is left running or still to come once the loaders are waited for.
#include "viewer/LoaderSet.h"
#include "imagelib/formats/StandardFormats.h"
#include "viewer/LoadFile.h"

#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Stands for the window: hands each result to the set and notes what the set made of it.
class TReceiver : public QObject
{
public:
    TLoaderSet *Loaders = nullptr;
    QStringList Results;

protected:
    void customEvent(QEvent *Event) override
    {
        if (Event->type() != TLoadedEvent::EventType)
            return;
        const auto &Loaded = static_cast<const TLoadedEvent &>(*Event);
        QString Result = QFileInfo(Loaded.FileName).fileName();
        if (Loaded.Graphic)
            Result += QString(" %1x%2").arg(Loaded.Graphic->GetWidth()).arg(Loaded.Graphic->GetHeight());
        if (!Loaders)
            Result += " after the set went";
        else
            Result += Loaders->Arrived(Loaded) ? " shown" : " dropped";
        Results.append(Result);
    }
};

class LoaderSetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterStandardFileFormats();
        ASSERT_TRUE(Dir.isValid());
    }
    QString SavePicture(const QString &Name, int Width, int Height)
    {
        QImage Image(Width, Height, QImage::Format_RGB32);
        Image.fill(Qt::red);
        const QString Path = Dir.path() + '/' + Name;
        EXPECT_TRUE(Image.save(Path));
        return Path;
    }

    QTemporaryDir Dir;
    TReceiver Receiver;
};

const QSize kPane(200, 200);

TEST_F(LoaderSetTest, AFinishedPictureForAnEarlierRequestIsCountedButNotShown)
{
    const QString First = SavePicture("first.png", 40, 30);
    const QString Second = SavePicture("second.png", 20, 10);
    const struct
    {
        const char *Then;
        bool NewRequest; // else the pane is cleared
        QStringList Results;
    } Cases[] = {
        {"a newer request", true, {"first.png 40x30 dropped", "second.png 20x10 shown"}},
        {"the pane cleared", false, {"first.png 40x30 dropped"}},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Then);
        TLoaderSet Loaders(&Receiver);
        Receiver.Loaders = &Loaders;
        Receiver.Results.clear();
        // The first picture is read whole and posted before the window gets to it.
        const QPointer<TLoadFile> Loader = Loaders.Start(First, kPane);
        ASSERT_TRUE(Loader->wait(10000));
        if (Case.NewRequest)
            Loaders.Start(Second, kPane);
        else
            Loaders.Drop();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Loaders.Pending() == 0; }, 10000));
        EXPECT_EQ(Receiver.Results, Case.Results);
        Receiver.Loaders = nullptr;
    }
}

// A window waits for its loaders when it closes and when it goes; a loader deleted while it runs
// would abort the program, and a result delivered afterwards would reach a window that is gone.
TEST_F(LoaderSetTest, WaitingStopsRunningLoadsAndNothingArrivesAfterwards)
{
    const QString Large = SavePicture("large.png", 4000, 3000);
    for (const bool Destroyed : {false, true}) {
        SCOPED_TRACE(Destroyed ? "the set destroyed" : "WaitAll");
        auto Loaders = std::make_unique<TLoaderSet>(&Receiver);
        Receiver.Loaders = Loaders.get();
        Receiver.Results.clear();
        const QPointer<TLoadFile> Loader = Loaders->Start(Large, kPane);
        if (Destroyed) {
            Loaders.reset();
            Receiver.Loaders = nullptr;
        } else {
            Loaders->WaitAll();
            EXPECT_EQ(Loaders->Pending(), 0);
        }
        // Deleted by the set before the event loop runs again, so it was waited for: Qt aborts on a
        // thread object deleted while its thread runs.
        EXPECT_TRUE(Loader.isNull());
        QTest::qWait(50);
        EXPECT_TRUE(Receiver.Results.isEmpty()) << Receiver.Results.join(", ").toStdString();
    }
}

} // namespace
