// SPDX-License-Identifier: MIT
// The about box's version text and the build's version (what --version prints) are one.
#include <gtest/gtest.h>

#include <cstring>

#include "tcrest_version.h"
#include "viewer/viewer.h"

namespace {

TEST(Version, AboutBoxShowsTheBuildsVersion) {
    SetTitleStrings();
    EXPECT_STREQ(VersionText, "Version " TCREST_VERSION);
}

}  // namespace
