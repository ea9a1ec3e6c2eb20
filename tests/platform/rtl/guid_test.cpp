/*
 * Creates 200 GUIDs and checks that each one prints as 38 characters: braces around upper-case hex
 * groups of 8-4-4-4-12, version digit 4, variant digit 8, 9, A or B, and no text repeated.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/rtl/guid.h"

TEST(Guid, TextFormIsBracedUpperCaseVersion4) {
  std::set<String> seen;
  for (int i = 0; i < 200; ++i) {
    TGUID g;
    ASSERT_EQ(CreateGUID(g), 0);
    String s = GUIDToString(g);
    ASSERT_EQ(s.size(), 38u);
    EXPECT_EQ(s.front(), u'{');
    EXPECT_EQ(s.back(), u'}');
    for (size_t k = 1; k < 37; ++k) {
      // Index 0 holds the brace, so the hyphens fall at 9, 14, 19 and 24.
      if (k == 9 || k == 14 || k == 19 || k == 24) {
        EXPECT_EQ(s[k], u'-');
      } else {
        EXPECT_TRUE((s[k] >= u'0' && s[k] <= u'9') || (s[k] >= u'A' && s[k] <= u'F')) << StringToUtf8(s);
      }
    }
    EXPECT_EQ(s[15], u'4');                              // version
    EXPECT_NE(String(u"89AB").find(s[20]), String::npos);  // variant
    seen.insert(s);
  }
  EXPECT_EQ(seen.size(), 200u);
}
