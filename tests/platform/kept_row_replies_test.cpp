/*
 * Tests the row-reply helpers and store. rows_head and rows_text cut a marked list into its head
 * and a slice of its rows, and parse_row_range reads "from-to" text strictly. KeptRowReplies keeps
 * a reply for repeated reads until it is released, left idle too long or pushed out by newer ones.
 * parse_reply_request splits a path below a reply's address into its token and the kind of
 * request.
 */
#include "platform/kept_row_replies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/marked_list.h"

namespace tessary::platform {
namespace {

using namespace std::chrono_literals;

TEST(KeptRowReplies, GivesTheRowsAskedForAndTheHead) {
  const MarkedJson reply = marked_list({R"({"id":"a"})", "[1,2]", R"("c]")", "null"});
  // The head is the same for four rows and for none, so it carries none of the row data.
  EXPECT_EQ(rows_head(reply), R"({"head":1,"list":[],"tail":"x"})");
  EXPECT_EQ(rows_head(marked_list({})), R"({"head":1,"list":[],"tail":"x"})");
  struct Case {
    RowRange range;
    const char* rows;
  };
  // Ranges clip rather than fail: {2,99} on four rows gives rows 2 and 3, and a start at or past
  // the end, such as {4,9} or {7,9}, gives an empty list.
  const Case cases[] = {
      {{0, 1}, R"([{"id":"a"}])"},
      {{0, 4}, R"([{"id":"a"},[1,2],"c]",null])"},
      {{1, 3}, R"([[1,2],"c]"])"},
      {{2, 99}, R"(["c]",null])"},  // past the end: up to the end
      {{2, 2}, "[]"},
      {{4, 9}, "[]"},
      {{7, 9}, "[]"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rows_text(reply, c.range), c.rows) << c.range.from << "-" << c.range.to;
  EXPECT_EQ(rows_text(marked_list({}), {0, 5}), "[]");
}

TEST(KeptRowReplies, ReadsRangesStrictly) {
  struct Case {
    const char* text;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> range;
  };
  // Only ASCII digits on both sides of a single dash are accepted, with from not above to. Leading
  // zeros are fine, and 18 digits is the most taken even where 19 would fit in 64 bits. Signs,
  // spaces, hex, decimals and full-width digits all fail.
  const Case cases[] = {
      {"0-10", std::pair{0, 10}},
      {"3-3", std::pair{3, 3}},
      {"007-8", std::pair{7, 8}},
      {"999999999999999999-999999999999999999",
       std::pair{999'999'999'999'999'999ULL, 999'999'999'999'999'999ULL}},
      {"1000000000000000000-1000000000000000000", std::nullopt},  // 19 digits
      {"5-4", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"1-", std::nullopt},
      {"-1", std::nullopt},
      {"1", std::nullopt},
      {"1-2-3", std::nullopt},
      {"+1-2", std::nullopt},
      {"1-+2", std::nullopt},
      {" 1-2", std::nullopt},
      {"1-2 ", std::nullopt},
      {"0x1-2", std::nullopt},
      {"1.0-2", std::nullopt},
      {"１-2", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto range = parse_row_range(c.text);
    ASSERT_EQ(range.has_value(), c.range.has_value()) << c.text;
    if (range) {
      EXPECT_EQ(range->from, c.range->first) << c.text;
      EXPECT_EQ(range->to, c.range->second) << c.text;
    }
  }
}

TEST(KeptRowReplies, ARowReadLeavesTheReplyKeptUntilReleased) {
  KeptRowReplies kept;
  const std::string name = kept.put(marked_list({"1", "2", "3"}));
  const std::string other = kept.put(marked_list({"4"}));
  EXPECT_EQ(name.size(), 32u);
  EXPECT_NE(name, other);
  EXPECT_EQ(kept.rows(name, {0, 2}), "[1,2]");
  EXPECT_EQ(kept.rows(name, {2, 3}), "[3]");
  // whole gives back the full marked text; like a row read, it leaves the reply in place for later
  // reads.
  ASSERT_TRUE(kept.whole(name));
  EXPECT_EQ(*kept.whole(name), marked_list({"1", "2", "3"}).text);
  EXPECT_EQ(kept.rows(name, {0, 1}), "[1]");
  EXPECT_EQ(kept.rows("", {0, 1}), std::nullopt);
  EXPECT_EQ(kept.rows(name.substr(1), {0, 1}), std::nullopt);

  kept.release(name);
  // Releasing twice, or releasing a name never kept, is harmless and leaves the other reply alone.
  kept.release(name);
  kept.release("unknown");
  EXPECT_EQ(kept.rows(name, {0, 1}), std::nullopt);
  EXPECT_EQ(kept.whole(name), nullptr);
  EXPECT_EQ(kept.rows(other, {0, 1}), "[4]");
  EXPECT_EQ(kept.size(), 1u);
}

TEST(KeptRowReplies, AReplyUnreadForTheIdleTimeIsGoneAndEachReadRenewsIt) {
  KeptRowReplies kept(8, 30min);
  const auto start = KeptRowReplies::Clock::now();
  const std::string read = kept.put(marked_list({"1"}), start);
  const std::string whole = kept.put(marked_list({"2"}), start);
  const std::string unread = kept.put(marked_list({"3"}), start);
  EXPECT_EQ(kept.rows(read, {0, 1}, start + 29min), "[1]");
  EXPECT_TRUE(kept.whole(whole, start + 29min));
  // unread was put at start and never read, so at start+30min it has been idle for the whole limit
  // and is gone.
  EXPECT_EQ(kept.rows(unread, {0, 1}, start + 30min), std::nullopt);
  EXPECT_EQ(kept.rows(read, {0, 1}, start + 58min), "[1]");
  EXPECT_TRUE(kept.whole(whole, start + 58min));
  EXPECT_EQ(kept.size(), 2u);
  // The last reads were at start+58min, and 30 minutes later is start+88min, exactly the limit, so
  // both read and whole have expired and size drops to 0.
  EXPECT_EQ(kept.rows(read, {0, 1}, start + 88min), std::nullopt);
  EXPECT_EQ(kept.size(), 0u);
}

TEST(KeptRowReplies, BeyondTheCapacityTheLeastRecentlyReadGoes) {
  KeptRowReplies kept;
  auto now = KeptRowReplies::Clock::now();
  std::vector<std::string> names;
  // Each put is one second later, so the order of reads is unambiguous; the ninth put below
  // leaving eight shows the default capacity.
  for (int i = 0; i < 8; ++i) names.push_back(kept.put(marked_list({std::to_string(i)}), now += 1s));
  // The first kept is read last but one, the second not at all since it was kept.
  EXPECT_TRUE(kept.rows(names[0], {0, 1}, now += 1s));
  for (int i = 2; i < 8; ++i) EXPECT_TRUE(kept.rows(names[i], {0, 1}, now += 1s));
  const std::string ninth = kept.put(marked_list({"8"}), now += 1s);
  EXPECT_EQ(kept.size(), 8u);
  // names[1] has not been read since it was kept, so it is the least recently read and the ninth
  // put evicts it.
  EXPECT_EQ(kept.rows(names[1], {0, 1}, now), std::nullopt);
  EXPECT_EQ(kept.rows(names[0], {0, 1}, now), "[0]");
  EXPECT_EQ(kept.rows(ninth, {0, 1}, now), "[8]");
  kept.put(marked_list({"9"}), now += 1s);
  // names[0] and ninth were just read, so the earliest read is now names[2], and the tenth put
  // evicts it.
  EXPECT_EQ(kept.rows(names[2], {0, 1}, now), std::nullopt);
}

TEST(KeptRowReplies, ReadsTheRequestsBelowAReplysAddress) {
  using Kind = ReplyRequest::Kind;
  struct Case {
    const char* path;
    Kind kind;
    const char* token;
  };
  // The token runs to the first slash. "rows/<range>" with a valid range is Rows, and a bad, empty
  // or slash-ended range is BadRange. Exactly "release" is Release, nothing after the token is
  // Whole, and anything else is Unknown.
  const Case cases[] = {
      {"abc", Kind::Whole, "abc"},
      {"abc/rows/1-2", Kind::Rows, "abc"},
      {"abc/release", Kind::Release, "abc"},
      {"abc/rows/2-1", Kind::BadRange, "abc"},
      {"abc/rows/", Kind::BadRange, "abc"},
      {"abc/rows/1-2/", Kind::BadRange, "abc"},
      {"abc/rows", Kind::Unknown, "abc"},
      {"abc/release/", Kind::Unknown, "abc"},
      {"abc/", Kind::Unknown, "abc"},
      {"abc/other", Kind::Unknown, "abc"},
      {"", Kind::Unknown, ""},
      {"/release", Kind::Unknown, ""},
  };
  for (const Case& c : cases) {
    const ReplyRequest request = parse_reply_request(c.path);
    EXPECT_EQ(request.kind, c.kind) << c.path;
    EXPECT_EQ(request.token, c.token) << c.path;
  }
  const ReplyRequest rows = parse_reply_request("t/rows/10-50");
  EXPECT_EQ(rows.range.from, 10u);
  EXPECT_EQ(rows.range.to, 50u);
}

}  // namespace
}  // namespace tessary::platform
