#pragma once
// Choosing a file in the real main window's list, as the pane tests do.
#include "viewer/Form1.h"
#include "viewer/NView.h"

#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

// Selects the file in the main list and waits until the pane has taken it.
inline void ShowInPane(const QString &Name)
{
    QTreeWidget *List = Form1->SLV1();
    List->clearSelection();
    const auto Found = List->findItems(Name, Qt::MatchExactly);
    ASSERT_EQ(Found.size(), 1) << Name.toStdString();
    List->setCurrentItem(Found.first());
    ASSERT_TRUE(QTest::qWaitFor([] { return Form1->PendingLoads() == 0; }));
}
