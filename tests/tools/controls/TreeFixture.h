/*
 * Gives tree tests a tree of fixed style, font and size, and turns its nodes' positions into mouse
 * and key events. SetUp builds the tree hidden, so a test that needs focus calls Show before
 * sending input. The point helpers ask the tree for a node's rectangle at each call, so take a
 * point after scrolling or changing nodes, not before.
 */
#pragma once
// The tree view shown in the Fusion style, with the presses and keys a user would give it.
#include "tools/controls/mcTreeView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

class TreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Tree = std::make_unique<TmcTreeView>();
        Tree->setStyle(Fusion.get());
        Tree->SetTreeFont(QFont("DejaVu Sans", 9));
        Tree->resize(200, 200);
    }

    void Show()
    {
        Tree->show();
        Tree->activateWindow();
        // A failed assertion returns from Show alone; the calling test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(Tree.get()));
        Tree->setFocus();
        QApplication::processEvents();
    }

    QWidget *Port() { return Tree->viewport(); }

    // A press and release on the viewport, as a user's click.
    void Click(QPoint At, Qt::KeyboardModifiers Mods = {}, Qt::MouseButton Button = Qt::LeftButton)
    {
        QTest::mouseClick(Port(), Button, Mods, At);
    }
    void Press(QPoint At) { QTest::mousePress(Port(), Qt::LeftButton, {}, At); }
    void Release(QPoint At) { QTest::mouseRelease(Port(), Qt::LeftButton, {}, At); }
    void Move(QPoint At)
    {
        // No button is held, so the tree sees hovering rather than a drag.
        QMouseEvent Event(QEvent::MouseMove, At, Port()->mapToGlobal(At), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(Port(), &Event);
    }
    void Key(Qt::Key K, Qt::KeyboardModifiers Mods = {}) { QTest::keyClick(Tree.get(), K, Mods); }

    QPoint LabelOf(TmcTreeNode *Node) { return Node->DisplayRect(true).center(); }
    QPoint BoxOf(TmcTreeNode *Node)
    {
        const QRect Row = Node->DisplayRect(false);
        return {Tree->Control()->StateLeft(Node) + 6, Row.center().y()};
    }
    QPoint ButtonOf(TmcTreeNode *Node)
    {
        const QRect Row = Node->DisplayRect(false);
        return {Tree->Control()->ButtonCellLeft(Node) + 7, Row.top() + Row.height() / 2};
    }
    QImage Pixels() { return Port()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // Declared before Tree so that it is destroyed after it: setStyle does not take ownership.
    std::unique_ptr<QStyle> Fusion{QStyleFactory::create("Fusion")};
    std::unique_ptr<TmcTreeView> Tree;
};
