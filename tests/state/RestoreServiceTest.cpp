/*
 * Checks that the restore service is masked by a symbolic link to /dev/null in the user's systemd
 * folder, and that a real unit file in that place is neither replaced nor taken for a mask. The
 * scoped folder comes first in each test, since it redirects XDG_CONFIG_HOME away from the user's
 * own units.
 */
#include "state/RestoreService.h"
#include "support/ScopedSettingsFolder.h"

#include <gtest/gtest.h>

TEST (RestoreService, IsMaskedAndUnmaskedThroughALinkToDevNullInTheUsersUnitFolder)
{
    const ScopedSettingsFolder folder;
    const auto link = folder.getConfigHome().getChildFile ("systemd/user/pelvano-restore.service");
    EXPECT_FALSE (restoreservice::isMasked());

    ASSERT_TRUE (restoreservice::setMasked (true));
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (link.getNativeLinkedTarget(), "/dev/null");
    EXPECT_TRUE (restoreservice::isMasked());
    EXPECT_TRUE (restoreservice::setMasked (true)) << "masking twice is no failure";

    ASSERT_TRUE (restoreservice::setMasked (false));
    EXPECT_FALSE (link.isSymbolicLink());
    EXPECT_FALSE (restoreservice::isMasked());
}

TEST (RestoreService, AUnitOfTheUsersOwnUnderItsNameIsLeftAlone)
{
    const ScopedSettingsFolder folder;
    const auto own = folder.getConfigHome().getChildFile ("systemd/user/pelvano-restore.service");
    ASSERT_TRUE (own.getParentDirectory().createDirectory());
    const juce::String unit ("[Service]\nExecStart=/bin/true\n");
    // The line ending is given because JUCE would otherwise write "\r\n", and the comparison with
    // the original text below would fail.
    ASSERT_TRUE (own.replaceWithText (unit, false, false, "\n"));

    EXPECT_FALSE (restoreservice::setMasked (true));
    EXPECT_EQ (own.loadFileAsString(), unit);
    EXPECT_FALSE (restoreservice::isMasked());
}
