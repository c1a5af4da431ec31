#pragma once
// Handler tables: every handler of a control, reached as the user reaches it, crossed with every
// body a handler may run (one that deletes the sender's item, clears the control or destroys it).

#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>

namespace HandlerTable {

// A body of the table and the words that name it in a failure.
template <typename TKind> struct TBody
{
    TKind Kind;
    const char *Name;
};

// Runs Row(Handler, Body) for every pair, each traced by the handler's and the body's names. A
// failed ASSERT ends that pair only; the rest still run.
template <typename THandlers, typename TBodies, typename TRow>
void ForEach(const THandlers &Handlers, const TBodies &Bodies, const TRow &Row)
{
    for (const auto &Handler : Handlers)
        for (const auto &Body : Bodies) {
            SCOPED_TRACE(std::string(Handler.Name) + " " + Body.Name);
            Row(Handler, Body);
        }
}

// Ends a row whose body took the control away (TakenAway): the control must be gone, and what is left
// of its window goes too. True when the row ends here; otherwise the row goes on to show that the
// control still works.
template <typename TControl>
bool ControlGone(bool TakenAway, const QPointer<TControl> &Control, QPointer<QWidget> &Window)
{
    if (!TakenAway)
        return false;
    EXPECT_TRUE(Control.isNull());
    delete Window.data();
    return true;
}

} // namespace HandlerTable
