/*
 * Checks how the comment reader turns an API reply into one page of comments in the app's own JSON
 * shape. Each case goes through scan_comment_reply, which finds the comment list, and then
 * comment_page, which writes every element of that list as a fixed set of fields followed by
 * paging fields. page_of and comment_of wrap those two calls so that each case compares plain
 * text. Further tests cover the shared reply parser and its depth bound, the text of single
 * values, error messages, and the like and comment counts that read_note_counts takes from a note
 * reply.
 */
#include "archiving/comment_page.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "archiving/note_counts.h"
#include "common/json.h"

namespace tessary {
namespace {

// Expected text whenever no comment list is found, whether the matching names hold no arrays or
// the reply is not an object at all.
constexpr std::string_view kNoList =
    "TikHub "
    "已接受请求，但响应中没有评论列表。此次请求可能已计费；请先核对分享链接，应用不会自动重试。";

// The reply's page as its JSON text, or the error text.
std::string page_of(std::string_view reply, std::int64_t base = 0, std::int64_t index = 0) {
  // A reply that cannot be scanned gets a "not JSON: " prefix, so such failures read differently
  // from the bare error texts that comment_page gives.
  auto scan = scan_comment_reply(reply);
  if (!scan) return "not JSON: " + scan.error();
  auto page = comment_page(reply, scan->list, base, index);
  if (!page) return page.error();
  return std::move(*page);
}

// One comment of a one-comment page, as its JSON text.
std::string comment_of(std::string_view comment) {
  // Wrapping the comment in the smallest reply that holds a list lets each case name only the
  // comment's own members; the paging fields are then cut away.
  const std::string page = page_of(R"({"data":{"comments":[)" + std::string(comment) + "]}}");
  // The cut starts at the "{" that opens the first comment and ends at the "}" before the first
  // "}]", which closes the list when only one comment is written.
  const auto start = page.find("[{") + 1;
  return page.substr(start, page.find("}]") + 1 - start);
}

// Traces the usual mapping on three elements. The millisecond time 1716563140000 becomes createdAt
// 1716563140, while create_time in seconds is kept. Like counts come out as strings and reply
// counts as numbers, an http avatar is rewritten to https, and the element that is not an object
// still yields a comment whose id is its position, "2", with the default author.
TEST(CommentPage, ReadsARealisticReply) {
  const std::string reply = R"({
    "code": 200, "message": "Request successful.",
    "data": {"code": 0, "success": true, "data": {
      "cursor": "6650b1c2000000001e03a1f2", "has_more": true,
      "comments": [
        {"id": "6650a0", "content": "好看！\n真的", "like_count": "12", "time": 1716563140000,
         "ip_location": "上海", "sub_comment_count": "3",
         "user": {"nickname": "小鱼", "userid": "5e1",
                  "image": "http://sns-avatar-qc.xhscdn.com/avatar/1.jpg?imageView2"}},
        {"id": 77, "content": "\"quoted\"", "liked_count": 0, "create_time": 1716563140,
         "user_info": {"nick_name": "Bob", "avatar": {"url_pre": "https://a.example/b.jpg"}}},
        "not an object"
      ]}}})";
  EXPECT_EQ(
      page_of(reply),
      R"({"comments":[)"
      R"({"id":"6650a0","author":"小鱼","text":"好看！\n真的","likes":"12",)"
      R"("avatar":"https://sns-avatar-qc.xhscdn.com/avatar/1.jpg?imageView2","createdAt":1716563140,)"
      R"("location":"上海","replyCount":3},)"
      R"({"id":"77","author":"Bob","text":"\"quoted\"","likes":"0","avatar":"https://a.example/b.jpg",)"
      R"("createdAt":1716563140,"location":null,"replyCount":null},)"
      R"({"id":"2","author":"小红书用户","text":"","likes":null,"avatar":null,"createdAt":null,)"
      R"("location":null,"replyCount":null}],)"
      R"("nextCursor":"6650b1c2000000001e03a1f2","nextIndex":1,"pageArea":"UNFOLDED","hasMore":true})");
}

// The list under "a" wins though "a" is written after "b", so the search does not follow the
// written order. A matching name whose value is not an array is passed over and the search goes
// on, through arrays and from the root as well.
TEST(CommentPage, FindsTheListDepthFirstInKeyOrder) {
  struct Case {
    const char* reply;
    const char* first_id;  // nullptr: no list
  };
  const Case cases[] = {
      {R"({"data":{"b":{"comments":[{"id":"b"}]},"a":{"comments":[{"id":"a"}]}}})", "a"},
      {R"({"data":{"comments":{"x":1},"list":[{"id":"l"}]}})", "l"},
      {R"({"data":{"comments":{"comments":{}}}})", nullptr},
      {R"({"data":[1,{"x":{"commentList":[{"id":"deep"}]}}]})", "deep"},
      {R"({"other":{"comment_list":[{"id":"root"}]},"data":5})", "root"},
      {R"({"comments_list":[{"id":"first"}],"comments":[{"id":"preferred"}]})", "preferred"},
      {R"([{"list":[{"id":"in array"}]}])", "in array"},
      {R"("text")", nullptr},
  };
  for (const auto& c : cases) {
    const std::string page = page_of(c.reply);
    // Cases with no id expect the no-list error exactly; the others check only the first comment's
    // id.
    if (!c.first_id) {
      EXPECT_EQ(page, kNoList) << c.reply;
    } else {
      EXPECT_TRUE(page.starts_with(R"({"comments":[{"id":")" + std::string(c.first_id) + "\""))
          << c.reply << " -> " << page;
    }
  }
}

// Each field has several source names; these cases show which one wins and which values are
// refused in favour of the next.
TEST(CommentPage, ReadsEachFieldWithItsFallbacks) {
  struct Case {
    const char* comment;
    const char* expected;
  };
  const Case cases[] = {
      {R"({"id":"","create_time":1700000000123})",
       R"({"id":"","author":"小红书用户","text":"","likes":null,"avatar":null,"createdAt":1700000000,"location":null,"replyCount":null})"},
      {R"({"id":12345,"time":1700000000,"create_time":1800000000,"like_count":"","liked_count":7})",
       R"({"id":"12345","author":"小红书用户","text":"","likes":"7","avatar":null,"createdAt":1700000000,"location":null,"replyCount":null})"},
      {R"({"id":1.5,"time":"1700000000","create_time":-5,"like_count":0,"ipLocation":"","ip_location":3})",
       R"({"id":"1.5","author":"小红书用户","text":"","likes":"0","avatar":null,"createdAt":-5,"location":"","replyCount":null})"},
      {R"({"id":"a","time":1000000000000,"user":{"nickname":"","image":"//x/1.jpg","avatar":["ftp://x","https://y/http://z"]}})",
       R"({"id":"a","author":"","text":"","likes":null,"avatar":"https://y/https://z","createdAt":1000000000000,"location":null,"replyCount":null})"},
      {R"({"id":"a","user":"str","user_info":{"nickname":"info","image":{"images":[{"urlDefault":"http://i"}]}}})",
       R"({"id":"a","author":"info","text":"","likes":null,"avatar":"https://i","createdAt":null,"location":null,"replyCount":null})"},
      {R"({"id":"a","time":18446744073709551615,"create_time":9223372036854775807})",
       R"({"id":"a","author":"小红书用户","text":"","likes":null,"avatar":null,"createdAt":9223372036854775,"location":null,"replyCount":null})"},
  };
  for (const auto& c : cases) EXPECT_EQ(comment_of(c.comment), c.expected) << c.comment;
}

// Reply counts take an integer, or a string of an optional sign and digits that fits a signed
// 64-bit value. "9223372036854775808" overflows and gives null, as do a leading space, a lone
// sign, an empty string, the fraction 3.0 and a boolean.
TEST(CommentPage, ReadsReplyCounts) {
  const std::pair<const char*, const char*> cases[] = {
      {"3", "3"},
      {R"("12")", "12"},
      {R"("+5")", "5"},
      {R"("-7")", "-7"},
      {R"("12a")", "null"},
      {R"("-")", "null"},
      {R"("")", "null"},
      {R"(" 1")", "null"},
      {"3.0", "null"},
      {R"("9223372036854775807")", "9223372036854775807"},
      {R"("9223372036854775808")", "null"},
      {R"("-9223372036854775808")", "-9223372036854775808"},
      {"true", "null"},
  };
  for (const auto& [count, expected] : cases) {
    const std::string comment =
        comment_of(R"({"id":"a","sub_comment_count":)" + std::string(count) + "}");
    EXPECT_TRUE(comment.ends_with(R"("replyCount":)" + std::string(expected) + "}"))
        << count << " -> " << comment;
  }
}

// nextIndex is the given index plus one, held at the int64 maximum instead of wrapping, so -1
// gives 0. Without a boolean has_more or hasMore, hasMore is true only when the cursor is
// non-empty and the page has comments: cursor "c" with one comment gives true, with none gives
// false. A numeric cursor is written as text and a null one as "".
TEST(CommentPage, ReadsPagingFromTheContainer) {
  struct Case {
    const char* container;
    std::int64_t base;
    std::int64_t index;
    const char* paging;
  };
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  const Case cases[] = {
      {R"("comments":[],"cursor":"","has_more":false)", 0, 0,
       R"("nextCursor":"","nextIndex":1,"pageArea":"UNFOLDED","hasMore":false})"},
      {R"("comments":[{}],"cursor":"c")", 1, 0,
       R"("nextCursor":"c","nextIndex":2,"pageArea":"UNFOLDED","hasMore":true})"},
      {R"("comments":[{}],"cursor":"")", 0, 3,
       R"("nextCursor":"","nextIndex":4,"pageArea":"UNFOLDED","hasMore":false})"},
      {R"("comments":[],"cursor":"c")", 1, 3,
       R"("nextCursor":"c","nextIndex":4,"pageArea":"UNFOLDED","hasMore":false})"},
      {R"("comments":[],"cursor":42,"has_more":"yes","hasMore":true,"page_area":"")", 0, kMax,
       R"("nextCursor":"42","nextIndex":9223372036854775807,"pageArea":"","hasMore":true})"},
      {R"("comments":[],"cursor":null,"page_area":"FOLDED")", 0, -1,
       R"("nextCursor":"","nextIndex":0,"pageArea":"FOLDED","hasMore":false})"},
  };
  for (const auto& c : cases) {
    const std::string page =
        page_of(R"({"data":{)" + std::string(c.container) + "}}", c.base, c.index);
    EXPECT_TRUE(page.ends_with(c.paging)) << c.container << " -> " << page;
  }
}

// Pages as the API may shape them, each read as a whole: nested replies and lists, members of
// other types or missing, repeated names, escapes and other scripts, numbers past every range,
// and text laid out over lines.
TEST(CommentPage, ReadsPagesOfEveryShape) {
  // Builds one expected comment; with no rest, every field after author takes its empty value.
  const auto row = [](std::string_view id, std::string_view author, std::string_view rest = "") {
    return R"({"id":")" + std::string(id) + R"(","author":")" + std::string(author) + "\"," +
           std::string(rest.empty() ? R"("text":"","likes":null,"avatar":null,"createdAt":null,)"
                                      R"("location":null,"replyCount":null})"
                                    : rest);
  };
  const std::string anon = "小红书用户";
  // Joins the rows with commas and appends the paging text, which carries the page's closing
  // brace.
  const auto page = [](const std::vector<std::string>& rows, std::string_view paging) {
    std::string out = R"({"comments":[)";
    for (std::size_t i = 0; i < rows.size(); ++i) out += (i ? "," : "") + rows[i];
    return out + "]," + std::string(paging);
  };
  // Paging written for a container with neither a cursor nor a has_more: empty cursor and hasMore
  // false.
  const std::string no_more =
      R"("nextCursor":"","nextIndex":1,"pageArea":"UNFOLDED","hasMore":false})";
  struct Case {
    std::string reply;
    std::string expected;
  };
  const Case cases[] = {
      // Replies nested in a comment, and a comment holding a list of its own.
      {R"({"code":200,"data":{"data":{"comments":[{"id":"c1","content":"外层","sub_comments":[)"
       R"({"id":"r1","content":"回复","user":{"nickname":"R"}}],"user":{"nickname":"A"}},)"
       R"({"id":"c2","comments":[{"id":"inner"}]}],"cursor":"n","has_more":true}}})",
       page({row("c1", "A",
                 R"("text":"外层","likes":null,"avatar":null,"createdAt":null,"location":null,)"
                 R"("replyCount":null})"),
             row("c2", anon)},
            R"("nextCursor":"n","nextIndex":1,"pageArea":"UNFOLDED","hasMore":true})")},
      // Elements and members of other types.
      {R"({"data":{"comments":[{},{"id":null},{"id":true,"content":5,"user":[{"nickname":"x"}]},)"
       R"({"id":{"a":1},"user":{"nickname":7,"nick_name":"second"}},[],null,3]}})",
       page({row("0", anon), row("1", anon), row("2", anon), row("3", "second"), row("4", anon),
             row("5", anon), row("6", anon)},
            no_more)},
      // Escapes, emoji, a NUL and control characters.
      {R"({"data":{"comments":[{"id":"u","content":"😀 \ud83d\ude00 \u4e2d\u6587 \/ \t \u0001 \"q\" \\",)"
       R"("user":{"nickname":"名字\u0000尾","image":["",{"url":"http://a/1"}]},"ip_location":"上海"}]}})",
       page({row("u", R"(名字\u0000尾)",
                 R"("text":"😀 😀 中文 / \t \u0001 \"q\" \\","likes":null,"avatar":"https://a/1",)"
                 R"("createdAt":null,"location":"上海","replyCount":null})")},
            no_more)},
      // Numbers past the ranges each field takes.
      {R"({"data":{"comments":[{"id":"n","like_count":1e20,"liked_count":5,"time":99999999999999999,)"
       R"("create_time":1,"sub_comment_count":18446744073709551615},{"id":"m","like_count":-0.5,)"
       R"("time":-1700000000000,"sub_comment_count":"-9223372036854775808"}]}})",
       page({row("n", anon,
                 R"("text":"","likes":"1e+20","avatar":null,"createdAt":99999999999999,)"
                 R"("location":null,"replyCount":null})"),
             row("m", anon,
                 R"("text":"","likes":"-0.5","avatar":null,"createdAt":-1700000000000,)"
                 R"("location":null,"replyCount":-9223372036854775808})")},
            no_more)},
      // Repeated names: the last value counts.
      {R"({"data":{"comments":[{"id":"d","content":"first","content":"last","user":{"nickname":"a"},)"
       R"("user":{"nickname":"b"}}],"cursor":"1","cursor":"2","has_more":"yes","hasMore":false}})",
       page({row("d", "b",
                 R"("text":"last","likes":null,"avatar":null,"createdAt":null,"location":null,)"
                 R"("replyCount":null})")},
            R"("nextCursor":"2","nextIndex":1,"pageArea":"UNFOLDED","hasMore":false})")},
      {" {\n\t\"data\" : {\n\t\t\"comments\" : [ { \"id\" : \"spaced\" , \"content\" : \"a b\" } , "
       "{ } ] ,\n\t\t\"cursor\" : 12.50 , \"page_area\" : \"FOLDED\"\n\t}\n}\n",
       page({row("spaced", anon,
                 R"("text":"a b","likes":null,"avatar":null,"createdAt":null,"location":null,)"
                 R"("replyCount":null})"),
             row("1", anon)},
            R"("nextCursor":"12.5","nextIndex":1,"pageArea":"FOLDED","hasMore":true})")},
      // Names written with escapes.
      {R"({"data":{"c\u006fmments":[{"id":"escaped name"}],"curs\u006fr":"esc"}})",
       page({row("escaped name", anon)},
            R"("nextCursor":"esc","nextIndex":1,"pageArea":"UNFOLDED","hasMore":true})")},
      // A list under a name given again with another value no longer counts; a list under "data"
      // comes before one elsewhere.
      {R"({"data":{"b":{"comments":[{"id":"b"}]},"a":{"comments":[{"id":"a"}]},"a":5},)"
       R"("comments":[{"id":"root"}]})",
       page({row("b", anon)}, no_more)},
      {R"({"data":7,"list":[{"id":"root list"}]})", page({row("root list", anon)}, no_more)},
      {R"({"data":{"x":{"y":{"list":[{"id":"deep"}],"cursor":"d"}},"a":{"list":"not a list"}}})",
       page({row("deep", anon)},
            R"("nextCursor":"d","nextIndex":1,"pageArea":"UNFOLDED","hasMore":true})")},
  };
  // Whole pages are compared, so any change in field order or spacing fails every case.
  for (const auto& c : cases) EXPECT_EQ(page_of(c.reply), c.expected) << c.reply;
}

// A reply under the body cap may list hundreds of thousands of bare comments, each read into a full
// comment: a list past the page's cap is refused, one at the cap is read.
TEST(CommentPage, RefusesAListLongerThanAPageHolds) {
  // Bare {} elements keep the reply small, yet each still becomes a full comment of eight fields.
  const auto bare_list = [](std::size_t count) {
    std::string reply = R"({"data":{"comments":[)";
    for (std::size_t i = 0; i < count; ++i) reply += i == 0 ? "{}" : ",{}";
    return reply + "]}}";
  };
  const std::string full = page_of(bare_list(kMaxPageComments));
  EXPECT_TRUE(full.ends_with(R"("replyCount":null}],"nextCursor":"","nextIndex":1,)"
                             R"("pageArea":"UNFOLDED","hasMore":false})"))
      << full.substr(0, 200);
  // A single element over kMaxPageComments gives the refusal text in place of a page.
  const std::string past = page_of(bare_list(kMaxPageComments + 1));
  EXPECT_TRUE(past == "TikHub 返回的评论过多（一页超过 1000 条）") << past.substr(0, 200);
}

// Arrays nested exactly kApiDepthBound deep parse while far deeper nesting is refused; an HTML
// body, an empty body and text after a complete value also fail.
TEST(ApiJson, RefusesRepliesTooDeepOrNotJson) {
  EXPECT_TRUE(parse_api_json(std::string(kApiDepthBound, '[') + std::string(kApiDepthBound, ']')));
  EXPECT_FALSE(parse_api_json(std::string(2'000'000, '[') + std::string(2'000'000, ']')));
  EXPECT_FALSE(parse_api_json("<html>502</html>"));
  EXPECT_FALSE(parse_api_json(""));
  EXPECT_FALSE(parse_api_json(R"({"a":1} x)"));
}

TEST(ApiJson, ValueTextAndErrorMessage) {
  // Numbers keep their written text, so "3.0" stays "3.0" and the unsigned 64-bit maximum comes
  // through whole; an empty string, null and an array give no text.
  const std::pair<const char*, std::optional<std::string>> texts[] = {
      {"12", "12"},
      {"-3", "-3"},
      {"18446744073709551615", "18446744073709551615"},
      {"2.5", "2.5"},
      {"3.0", "3.0"},
      {R"("x")", "x"},
      {R"("")", std::nullopt},
      {"null", std::nullopt},
      {"[1]", std::nullopt},
  };
  for (const auto& [json, text] : texts) {
    auto value = parse_api_json(json);
    ASSERT_TRUE(value) << json;
    EXPECT_EQ(json_value_text(value->root()), text) << json;
  }
  // message_zh is preferred, then message, then msg; a non-string is skipped, but an empty string
  // is returned as it is. Other names, and roots that are not objects, give nothing.
  const std::pair<const char*, std::optional<std::string>> messages[] = {
      {R"({"message":"m","message_zh":"中","msg":"g"})", "中"},
      {R"({"message_zh":1,"message":"","msg":"g"})", ""},
      {R"({"msg":"g"})", "g"},
      {R"({"detail":"d"})", std::nullopt},
      {R"(["message"])", std::nullopt},
  };
  for (const auto& [json, message] : messages) {
    EXPECT_EQ(api_error_message(parse_api_json(json)->root()), message) << json;
  }
}

// interact_info is read under data.data, or under data when data.data is not an object;
// interactInfo is tried when interact_info is not an object. When data.data is an object without
// it, the one under data is not used. Counts stay text such as "1.2万", and an empty comment_count
// gives none.
TEST(NoteCounts, ReadsTheInteractInfo) {
  struct Case {
    const char* reply;
    std::optional<std::string> likes;
    std::optional<std::string> comments;
  };
  const Case cases[] = {
      {R"({"data":{"data":{"interact_info":{"liked_count":"1.2万","comment_count":345}}}})",
       "1.2万", "345"},
      {R"({"data":{"interactInfo":{"liked_count":5,"comment_count":""}}})", "5", std::nullopt},
      {R"({"data":{"data":[],"interact_info":{"liked_count":1}}})", "1", std::nullopt},
      {R"({"data":{"data":{"note":{}},"interact_info":{"liked_count":1}}})", std::nullopt,
       std::nullopt},
      {R"({"data":{"interact_info":"x","interactInfo":{"comment_count":2}}})", std::nullopt, "2"},
      {R"([1])", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const NoteCounts counts = read_note_counts(parse_api_json(c.reply)->root());
    EXPECT_EQ(counts.likes, c.likes) << c.reply;
    EXPECT_EQ(counts.comments, c.comments) << c.reply;
  }
}

}  // namespace
}  // namespace tessary
