#pragma once
// One Fusion style for a whole test program: widgets draw and measure alike on every desktop, and the
// style outlives every widget a test makes with it.

#include <QStyle>
#include <QStyleFactory>

#include <memory>

inline QStyle *Fusion()
{
    static std::unique_ptr<QStyle> Style(QStyleFactory::create("Fusion"));
    return Style.get();
}
