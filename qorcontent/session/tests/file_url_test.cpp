#include "qorcontent/session/file_url.h"

#include <gtest/gtest.h>

namespace {

TEST(FileUrl, EncodesWhatWouldOpenAnotherPlace) {
    using videotools::gui::fileUrl;
    EXPECT_EQ(fileUrl("/tmp/out"), "file:///tmp/out");
    EXPECT_EQ(fileUrl("/tmp/a b#c%d?e"), "file:///tmp/a%20b%23c%25d%3Fe");
    EXPECT_EQ(fileUrl("/tmp/\xc3\xa9t\xc3\xa9"), "file:///tmp/%C3%A9t%C3%A9");
    const std::string relative = fileUrl("rel/x");
    EXPECT_EQ(relative.rfind("file:///", 0), 0u);
    EXPECT_NE(relative.find("/rel/x"), std::string::npos);
}

} // namespace
