// The README's tables of tools and prompts held to the server's own: each
// tool of the table and each prompt named once and nothing else, and what each
// tool is said to write as its handler's kind has it.

#include "support/temp_dir.h"
#include "vemba_connector/protocol/prompts.h"
#include "vemba_connector/tools/catalogue.h"
#include "vemba_connector/tools/tools.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vemba_connector {
namespace {

using vemba_core::project_io::text_of;

struct Row {
  std::string name;    // the first cell, without its backticks
  std::string writes;  // the last cell
};

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The rows of every table of `text` whose header row begins with `header`.
std::vector<Row> rows_of_tables(std::string_view text, std::string_view header) {
  std::vector<Row> rows;
  bool in_table = false;
  bool past_rule = false;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (line.starts_with(header)) {
      in_table = true;
      past_rule = false;
      continue;
    }
    if (!in_table) continue;
    if (!line.starts_with("|")) {
      in_table = false;
      continue;
    }
    if (!past_rule) {  // the |---| line under the header
      past_rule = true;
      continue;
    }
    std::vector<std::string_view> cells;
    for (std::size_t from = 1, bar; (bar = line.find('|', from)) != std::string_view::npos; from = bar + 1)
      cells.push_back(trimmed(line.substr(from, bar - from)));
    if (cells.empty()) continue;
    std::string_view name = cells.front();
    if (name.size() > 2 && name.front() == '`' && name.back() == '`') name = name.substr(1, name.size() - 2);
    rows.push_back({std::string(name), std::string(cells.back())});
  }
  return rows;
}

// Each of `expected` named by exactly one row, and no row naming another.
void expect_each_once(const std::vector<Row>& rows, const std::vector<std::string>& expected) {
  std::map<std::string, int> named;
  for (const Row& row : rows) ++named[row.name];
  for (const std::string& name : expected) {
    EXPECT_EQ(named[name], 1) << name << ": rows naming it";
    named.erase(name);
  }
  for (const auto& [name, count] : named) ADD_FAILURE() << "a row names " << name << ", which the server has not";
}

class Readme : public ::testing::Test {
 protected:
  const std::string text_ = vemba_test::slurp(VEMBA_README);
};

TEST_F(Readme, ToolTablesNameEachCataloguedToolOnce) {
  std::vector<std::string> tools;
  for (const json::value& tool : tool_list()) tools.emplace_back(text_of(tool, "name"));
  expect_each_once(rows_of_tables(text_, "| Tool |"), tools);
}

TEST_F(Readme, PromptTableNamesEachPromptOnce) {
  const json::value listed = prompt_list();
  std::vector<std::string> prompts;
  for (const json::value& prompt : listed.at("prompts").as_array()) prompts.emplace_back(text_of(prompt, "name"));
  expect_each_once(rows_of_tables(text_, "| Prompt |"), prompts);
}

// A tool that takes a project's lock writes the project or its assets; one
// that takes none writes nothing of the project: nothing at all, the signal
// file, or a project that is not there yet. Every edit writes the project.
TEST_F(Readme, WhatEachToolWritesAsItsHandlerHasIt) {
  const std::map<std::string_view, bool> locks = {{"nothing", false},
                                                  {"the project", true},
                                                  {"assets", true},
                                                  {"a new project", false},
                                                  {"the signal file only", false}};
  for (const Row& row : rows_of_tables(text_, "| Tool |")) {
    SCOPED_TRACE(row.name);
    const ToolSpec* tool = find_tool(row.name);
    const auto said = locks.find(row.writes);
    if (!tool) continue;  // named by the test above
    if (said == locks.end()) {
      ADD_FAILURE() << "writes \"" << row.writes << "\", none of the five";
      continue;
    }
    EXPECT_EQ(said->second, tool->writes_project()) << "writes " << row.writes;
    if (tool->batchable()) {
      EXPECT_EQ(row.writes, "the project");
    }
  }
}

}  // namespace
}  // namespace vemba_connector
