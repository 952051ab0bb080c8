// Copying a layout to the other phones connected, on a scripted transport.

#include <gtest/gtest.h>

#include <cstring>

#include "Controller/ScriptedPhone.hpp"

// Two phones: the layout copied from the one connected to the other, which is opened to show its
// name, backed up as its own, written and read back; one result card; with no other phone, a
// message says to connect one.
TEST(CopyController, CopiesTheLayoutToTheOtherPhoneConnected) {
    Controller c({phoneA, phoneB});
    c.model->connection().start();
    c.scheduler.settle();
    ASSERT_EQ(c.phase(), Phase::Case::choosing);
    c.model->connection().connect(phoneA);
    c.scheduler.settle();
    ASSERT_EQ(c.phase(), Phase::Case::ready);
    c.model->editor().moveApp("com.example.game", gridmoor::DropTarget{gridmoor::DropTarget::Page{1, 0}});
    ASSERT_TRUE(c.model->editor().pendingTarget().has_value());

    c.model->copier().requestCopyToOthers();
    c.scheduler.settle();
    ASSERT_TRUE(c.model->copier().copyTargets().has_value());
    ASSERT_EQ(c.model->copier().copyTargets()->size(), 1u);
    EXPECT_EQ(c.model->copier().copyTargets()->front().udid, phoneB.udid);
    EXPECT_EQ(c.model->copier().copyTargets()->front().name, "Fixture");
    EXPECT_EQ(c.model->modal()->kind, arranzo::Modal::Case::copyToPhones);
    c.model->copier().confirmCopy();
    c.scheduler.settle();
    ASSERT_TRUE(c.model->copier().copyResults().has_value());
    ASSERT_EQ(c.model->copier().copyResults()->size(), 1u);
    const arranzo::CopyResult& result = c.model->copier().copyResults()->front();
    ASSERT_TRUE(result.report.has_value()) << result.summary();
    EXPECT_EQ(result.summary(), "Everything made it");
    ASSERT_TRUE(result.report->backup.has_value());
    EXPECT_EQ(result.report->backup->phone->udid, phoneB.udid);
    EXPECT_EQ(result.report->actual.lists[1][0].bundleId(), "com.example.game");  // read back from phone B
    c.model->copier().dismissCopy();
    EXPECT_FALSE(c.model->modal().has_value());

    c.transport->plugged = {phoneA};
    c.model->copier().requestCopyToOthers();
    c.scheduler.settle();
    EXPECT_FALSE(c.model->copier().copyTargets().has_value());
    EXPECT_EQ(c.model->editor().editMessage(), "Connect another iPhone to copy this layout to it.");
}
