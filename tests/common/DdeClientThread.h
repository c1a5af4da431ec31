#pragma once
// Sends a command request from a thread of its own, while this thread turns the event loop: the
// client blocks until it is answered, and the server under test answers from this thread's loop.
#include "platform/ipc/DdeServer.h"

#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <future>

inline bool ExecuteFromThread(const QString &Service, const QString &Topic, const QString &Macro)
{
    auto Sent = std::async(std::launch::async, [=] { return DdeExecute(Service, Topic, Macro); });
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000));
    return Sent.get();
}
