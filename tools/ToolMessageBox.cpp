/*
 * Shows a plain-text information box modally, then frees it.
 */
#include "tools/ToolMessageBox.h"

#include <QMessageBox>
#include <QPointer>

void ShowToolMessageBox(QWidget *Parent, const QString &Title, const QString &Text)
{
    const QPointer<QMessageBox> Box = new QMessageBox(QMessageBox::Information, Title, Text, QMessageBox::Ok, Parent);
    Box->setTextFormat(Qt::PlainText);
    Box->exec();
    // Null if the parent already took the box; deleting null does nothing.
    delete Box.data();
}
