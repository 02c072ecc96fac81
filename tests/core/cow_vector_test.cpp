#include "core/cow_vector.hpp"

#include <gtest/gtest.h>

#include <string>

namespace orv {
namespace {

TEST(CowVector, CopiesShareUntilOneChangesAndTheOthersKeepTheirElements) {
  CowVector<std::string> a = {"one", "two", "three"};
  CowVector<std::string> b = a;
  EXPECT_TRUE(b.shares_with(a));
  EXPECT_EQ(&b[0], &a[0]);

  b.edit()[0] = "uno";
  EXPECT_FALSE(b.shares_with(a));
  EXPECT_EQ(a[0], "one");
  EXPECT_EQ(b[0], "uno");

  // An iterator of a shared copy removes from that copy alone.
  CowVector<std::string> c = a;
  c.erase(c.begin() + 1);
  EXPECT_EQ(c.get(), (std::vector<std::string>{"one", "three"}));
  EXPECT_EQ(a.size(), 3u);
  c.push_back("four");
  EXPECT_EQ(a.size(), 3u);

  // Equal elements are equal whether shared or not; an empty list is one however it was made.
  EXPECT_TRUE(CowVector<std::string>(a.get()) == a);
  EXPECT_FALSE(b == a);
  CowVector<std::string> none;
  EXPECT_TRUE(none == CowVector<std::string>(std::vector<std::string>{}));
  EXPECT_TRUE(none.empty());
  none.edit().push_back("x");
  EXPECT_EQ(none.size(), 1u);
  none.clear();
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace orv
