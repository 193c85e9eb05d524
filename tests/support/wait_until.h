#pragma once

// Waiting for a condition with the event loop running. QTRY_* report a
// time-out through QTest, which GoogleTest does not see; these fail the test.

#include <QTest>

#include <gtest/gtest.h>

#define EXPECT_EVENTUALLY(condition, timeout_ms)                                                                    \
    EXPECT_TRUE(QTest::qWaitFor([&] { return bool(condition); }, timeout_ms)) << "still false: " #condition
#define ASSERT_EVENTUALLY(condition, timeout_ms)                                                                    \
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(condition); }, timeout_ms)) << "still false: " #condition
