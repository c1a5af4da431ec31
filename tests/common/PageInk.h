#pragma once
// Probing recorded and previewed pages, and answering the print dialog, for the print tests.

#include <QApplication>
#include <QImage>
#include <QPrintDialog>
#include <QRect>
#include <QTimer>

// The ink of an image: the smallest rectangle holding every pixel darker than mid grey in Area.
inline QRect InkIn(const QImage &Image, const QRect &Area)
{
    QRect Ink;
    const QRect Inside = Area & Image.rect();
    for (int Y = Inside.top(); Y <= Inside.bottom(); ++Y)
        for (int X = Inside.left(); X <= Inside.right(); ++X)
            if (qGray(Image.pixel(X, Y)) < 128)
                Ink |= QRect(X, Y, 1, 1);
    return Ink;
}

// Answers the print dialog once it is up: Accept or Reject.
inline void AnswerPrintDialog(bool Accept)
{
    QTimer::singleShot(0, [Accept] {
        auto *Dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        if (!Dialog) {
            AnswerPrintDialog(Accept);
            return;
        }
        if (Accept)
            Dialog->accept();
        else
            Dialog->reject();
    });
}
