#pragma once
// Runs a piece of a test as a user's process would meet the files: without the capabilities that
// let root past permissions. Capabilities belong to each thread, so the work runs on a thread of
// its own that gives them up, and the test keeps its own.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

template <typename Work> void AsPlainUser(Work &&Run)
{
    std::thread Thread([&] {
        __user_cap_header_struct Header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct Data[2]{};
        ASSERT_EQ(syscall(SYS_capget, &Header, Data), 0);
        Data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        ASSERT_EQ(syscall(SYS_capset, &Header, Data), 0);
        Run();
    });
    Thread.join();
}
