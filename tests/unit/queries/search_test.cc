/*
 * Checks snippet_around and search_project against hand-built texts and JSON documents.
 * snippet_around cuts a window of characters around a case-insensitive match, and search_project
 * collects hits from the document's nodes and groups. The tests pin the window's bounds and
 * ellipses, which fields count and in what order, how missing or non-text fields read, the cap on
 * hits, and that both calls stay fast on huge inputs.
 */
#include "project_io/queries/queries.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <time.h>

#include <chrono>

namespace vemba_core::project_io {
namespace {

// Joins n copies of s; n = 0 gives an empty string.
std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

// "x" characters with "rain" starting at character `at`, `n` characters in all.
std::string text_with_match(std::size_t at, std::size_t n) {
  // Needs n ≥ at + 4; for example, (10, 200) gives 10 x, then rain, then 186 y.
  return repeat("x", at) + "rain" + repeat("y", n - at - 4);
}

TEST(SnippetAround, Windows) {
  struct Case {
    const char* name;
    std::string text;
    std::string snippet;
  };
  // The expected snippets follow a window from 40 characters before the match to 80 after its
  // start, clipped to the text, with "…" on each cut side: a match at 41 starts the window at 1
  // and ends it at 121, while a match at 100 in 150 characters starts at 60 and reaches the end.
  const std::string t200 = text_with_match(10, 200), t150 = text_with_match(100, 150);
  const std::string t40 = text_with_match(40, 200), t41 = text_with_match(41, 200), exact = text_with_match(30, 110);
  const std::string accents = repeat("é", 45) + "rain" + repeat("ü", 100);
  const std::string dotted = repeat("\u0130", 50) + "rain";  // lower case İ is two characters
  // For dotted, the match sits at 100 in the lower-cased text, which is capped to the stored 54
  // characters, so the window starts at 14 and keeps 36 İ.
  const Case cases[] = {
      {"match near the start", t200, t200.substr(0, 90) + "…"},
      {"match near the end", t150, "…" + t150.substr(60)},
      {"40 characters before", t40, t40.substr(0, 120) + "…"},
      {"41 characters before", t41, "…" + t41.substr(1, 120) + "…"},
      {"text ends at the window", exact, exact},
      {"no match", "abc", "abc"},
      {"counted in characters", accents, "…" + repeat("é", 40) + "rain" + repeat("ü", 76) + "…"},
      {"place capped to the stored text", dotted, "…" + repeat("\u0130", 36) + "rain"},
      {"line feeds", "Line one\nline two\r\tend", "Line one line two\r\tend"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(snippet_around(c.text, "rain"), c.snippet);
  }
  // A text shorter than the window comes back whole, and the accented capitals still match.
  EXPECT_EQ(snippet_around("Un ÉTÉ chaud", "été"), "Un ÉTÉ chaud");
}

TEST(SearchProject, Hits) {
  // Mixes numeric ids, missing or non-text types and titles, an array holding a bare string, and
  // groups without ids.
  const json::value doc = *parse_json(R"({
    "nodes": [
      {"id": "n1", "type": "vemba", "title": "RAIN ON GLASS", "body": "rain again"},
      {"id": "n2", "title": "Dry", "body": "a\nrain", "slug": "EXT. RAIN"},
      {"id": 3, "type": "note", "tones": ["warm", 5, "dusk", "Rain"]},
      {"id": "n4", "type": 7, "title": 8, "shotType": "rain wide"},
      {"id": "n5", "title": "nothing here", "product": ""},
      "rain"
    ],
    "groups": [{"id": "g1", "name": "Rain act"}, {"name": "Dry act"}, {"id": 2, "name": "rainy"}]
  })");
  // The query is trimmed and matched without case. A missing or non-text type reads "vemba", and a
  // non-text id or title reads "". The snippet comes from the first matching field, so n2 shows
  // its body rather than its slug. Groups follow the nodes with type "group".
  EXPECT_EQ(to_compact(search_project(doc, "  Rain ")),
            R"([{"id":"n1","snippet":"RAIN ON GLASS","title":"RAIN ON GLASS","type":"vemba"},)"
            R"({"id":"n2","snippet":"a rain","title":"Dry","type":"vemba"},)"
            R"({"id":"","snippet":"warm dusk Rain","title":"","type":"note"},)"
            R"({"id":"n4","snippet":"rain wide","title":"","type":"vemba"},)"
            R"({"id":"g1","snippet":"Rain act","title":"Rain act","type":"group"},)"
            R"({"id":"","snippet":"rainy","title":"rainy","type":"group"}])");
  EXPECT_EQ(to_compact(search_project(doc, "")), "[]");
  // A query of only whitespace, the ideographic space included, finds nothing.
  EXPECT_EQ(to_compact(search_project(doc, " \u3000\n")), "[]");
  // Tones join with single spaces, so a double space never matches.
  EXPECT_EQ(to_compact(search_project(doc, "warm  dusk")), "[]");
  // Nodes and groups that are not arrays yield no hits.
  EXPECT_EQ(to_compact(search_project(*parse_json(R"({"nodes":{},"groups":7})"), "rain")), "[]");
}

TEST(SearchProject, TonesAreTheirTextElementsJoinedByOneSpace) {
  struct Case {
    const char* tones;
    const char* snippet;  // null: no hit
  };
  const Case cases[] = {
      {R"(["warm", 5, "dusk"])", "warm dusk"},
      {R"(["", "dusk"])", " dusk"},
      {R"(["warm", "", null, "dusk"])", "warm  dusk"},
      {R"(["", "", "dusk"])", "  dusk"},
      {R"("dusk")", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tones);
    const json::value doc =
        json::object{{"nodes", json::array{json::object{{"id", "n1"}, {"tones", *parse_json(c.tones)}}}}};
    const json::array hits = search_project(doc, "dusk");
    if (!c.snippet) {
      EXPECT_TRUE(hits.empty());
      continue;
    }
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(text_of(hits[0], "snippet"), c.snippet);
  }
}

TEST(SearchProject, AtMostFortyHits) {
  // 39 cards plus two groups make 41 hits; 40 and 50 cards fill the cap with nodes alone.
  for (std::size_t cards : {39, 40, 50}) {
    SCOPED_TRACE(cards);
    json::array nodes;
    for (std::size_t i = 0; i < cards; ++i)
      nodes.push_back(json::object{{"id", fmt::format("n{}", i)}, {"title", "Storm"}});
    const json::value doc = json::object{{"nodes", std::move(nodes)},
                                         {"groups", json::array{json::object{{"id", "g1"}, {"name", "storm"}},
                                                                json::object{{"id", "g2"}, {"name", "STORM"}}}}};
    const json::array hits = search_project(doc, "storm");
    ASSERT_EQ(hits.size(), 40u);
    EXPECT_EQ(text_of(hits[0], "id"), "n0");
    // With 39 cards, the 40th hit is the first group, since nodes come first.
    EXPECT_EQ(text_of(hits[39], "id"), cards == 39 ? "g1" : "n39");
  }
}

// The processor time this thread has used: what a search costs, whatever
// else the machine runs meanwhile.
std::chrono::nanoseconds thread_time() {
  timespec now{};
  // Thread CPU time excludes time this thread spends waiting or descheduled.
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// A body of one letter and a query of that letter's run and one other: a
// search that compares each place of the body with most of the query takes
// some ten million times a million steps (minutes), a linear one a moment.
// The bound is a hang's, far from either.
TEST(SearchProject, CostsTimeLinearInTheTextAndTheQuery) {
  const std::string body(10'000'000, 'a');
  const std::string query = std::string(1'000'000, 'a') + "b";
  struct Case {
    const char* name;
    std::string body;
    std::string hits;
  };
  const Case cases[] = {
      {"no match", body, "[]"},
      {"a match at the end", body + "B",
       R"([{"id":"n1","snippet":"…)" + std::string(120, 'a') + R"(…","title":"","type":"vemba"}])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const json::value doc = json::object{{"nodes", json::array{json::object{{"id", "n1"}, {"body", c.body}}}}};
    auto start = thread_time();
    EXPECT_EQ(to_compact(search_project(doc, query)), c.hits);
    EXPECT_LT(thread_time() - start, std::chrono::seconds(30));
    start = thread_time();
    // The result is discarded; only the cost is measured.
    snippet_around(c.body, query);
    EXPECT_LT(thread_time() - start, std::chrono::seconds(30));
  }
}

}  // namespace
}  // namespace vemba_core::project_io
