// The morvane program. Until the main window exists it shows the picture file named on the command
// line in a plain scrolling window.
#include "imagelib/core/PixelGraphic.h"
#include "imagelib/formats/StandardFormats.h"
#include "imagelib/gui/PixelGraphicImage.h"
#include "imagelib/gui/Prompter.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QThread>

#include <exception>
#include <memory>

namespace {

// One picture at its natural size.
class TPictureWidget : public QWidget
{
public:
    explicit TPictureWidget(const TPixelGraphic &Graphic) : FGraphic(Graphic)
    {
        setFixedSize(Graphic.GetWidth(), Graphic.GetHeight());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter Painter(this);
        DrawPixelGraphic(Painter, FGraphic, rect());
    }

private:
    const TPixelGraphic &FGraphic;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication App(argc, argv);
    QApplication::setApplicationName("Morvane");
    QApplication::setOrganizationName("Brenmoor");
    RegisterStandardFileFormats();
    TQtPGPrompter Prompter;

    const QStringList Arguments = QApplication::arguments();
    if (Arguments.size() != 2) {
        QMessageBox::information(nullptr, "Morvane", "The viewer is not built yet.");
        return 0;
    }

    const QString FileName = Arguments[1];
    TPixelGraphic Graphic;
    QString Error;
    // The file loads on a worker, so the user-interface thread is free to show the reader's
    // warnings while it waits.
    std::unique_ptr<QThread> Loader(QThread::create([&] {
        try {
            Graphic.LoadFromFile(QFile::encodeName(FileName).toStdString());
        } catch (const std::exception &E) {
            Error = QString::fromStdString(E.what());
        }
    }));

    QScrollArea Window;
    QObject::connect(Loader.get(), &QThread::finished, &App, [&] {
        if (!Error.isEmpty()) {
            QMessageBox::critical(nullptr, "Morvane", QString("%1\n\n%2").arg(FileName, Error));
            QCoreApplication::exit(1);
            return;
        }
        Window.setWindowTitle(QFileInfo(FileName).fileName());
        Window.setWidget(new TPictureWidget(Graphic));
        const QSize Available = Window.screen()->availableSize() * 0.8;
        const int Frame = 2 * Window.frameWidth();
        Window.resize(QSize(Graphic.GetWidth() + Frame, Graphic.GetHeight() + Frame).boundedTo(Available));
        Window.show();
    });
    Loader->start();
    const int Result = App.exec();
    Loader->wait();
    return Result;
}
