/*
 * Checks the progress percentage, including sizes beyond 32 bits, and the error texts, which for
 * one code depend on the stage.
 */
#include "updater/UpdateWizard.h"

#include <gtest/gtest.h>

namespace {

TEST(DownloadPercent, LargeFilesAndUnknownLengths) {
    EXPECT_EQ(DownloadPercent(50000000, 60000000), 83);  // 5e9 overflows 32 bits
    EXPECT_EQ(DownloadPercent(3000000000LL, 4000000000LL), 75);
    EXPECT_EQ(DownloadPercent(512, 1024), 50);
    EXPECT_EQ(DownloadPercent(1024, 1024), 100);
    // A total of -1 stands for an unknown length; like 0, it yields 0 instead of a division.
    EXPECT_EQ(DownloadPercent(10, -1), 0);
    EXPECT_EQ(DownloadPercent(10, 0), 0);
}

TEST(UpdateErrorText, TextsByCodeAndStage) {
    EXPECT_EQ(UpdateErrorText(1, false), L"无效的更新配置文件，或在下载过程中损坏！");
    EXPECT_EQ(UpdateErrorText(12028, true), L"无法获取更新配置文件！");
    EXPECT_EQ(UpdateErrorText(12028, false), L"更新文件未找到！请稍候更新！");
    EXPECT_EQ(UpdateErrorText(12007, false), L"网络连接超时，可能是您的网络连接不到更新服务器。");
    EXPECT_EQ(UpdateErrorText(12002, false), L"超时错误");
}

}  // namespace
