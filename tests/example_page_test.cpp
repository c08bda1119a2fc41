// The bundled example's page, byte for byte.
#include <gtest/gtest.h>

#include "test_support.h"

namespace codeglow {
namespace {

TEST(ExamplePage, MatchesTheGoldenPage) {
    test::TempDir dir;
    const test::RunResult run = test::RunCodeglow(
        {CODEGLOW_EXAMPLES "/Shapes.pas", (dir.path / "Shapes.htm").string()}, dir.path);
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_EQ(test::ReadFile(dir.path / "Shapes.htm"),
              test::ReadFile(CODEGLOW_TEST_DATA "/Shapes.htm"));
}

}  // namespace
}  // namespace codeglow
