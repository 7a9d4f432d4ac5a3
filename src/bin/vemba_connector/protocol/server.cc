/*
 * Reads one JSON request per line from a descriptor and answers through Replies, dispatching each
 * request on its "method" member through a table of named handlers. run_loop owns the loop. It
 * takes a line from LineReader, derives a lock deadline from when the line arrived, parses the
 * line and hands the object to serve. serve finds the handler and turns an unknown method or a
 * thrown exception into a JSON-RPC error, but only for requests that carry an id. A stop request
 * is checked both before and after each read.
 */
#include "vemba_connector/protocol/protocol.h"

#include "project_io/json/json.h"
#include "util/heap.h"
#include "util/stop.h"
#include "vemba_connector/protocol/line_reader.h"
#include "vemba_connector/protocol/prompts.h"
#include "vemba_connector/protocol/replies.h"
#include "vemba_connector/tools/tools.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace vemba_connector {
namespace {

using namespace vemba_core::project_io;

// The capabilities list only prompts and tools, as empty objects, which matches the families of
// methods in kMethods below.
json::value initialize_result() {
  return json::object{{"protocolVersion", "2024-11-05"},
                      {"capabilities", json::object{{"prompts", json::object()}, {"tools", json::object()}}},
                      {"serverInfo", json::object{{"name", "vemba"}, {"version", "0.1.0"}}}};
}

void serve_prompt(const MethodCall& call) {
  // prompt_get either yields the filled prompt or an error text; the failure is reported under
  // JSON-RPC's invalid-params code with that text.
  auto filled = prompt_get(call.params);
  if (filled) return call.out.result(call.id, std::move(*filled));
  call.out.error(call.id, -32602, filled.error());
}

// serve takes the first entry whose name matches. "notifications/initialized" is a notification,
// so its handler writes nothing, even if the request carried an id.
constexpr Method kMethods[] = {
    {"initialize", [](const MethodCall& c) { c.out.result(c.id, initialize_result()); }},
    {"ping", [](const MethodCall& c) { c.out.result(c.id, json::object()); }},
    {"tools/list",
     [](const MethodCall& c) {
       c.out.result(c.id, json::object{{"tools", tool_list()}});
     }},
    {"tools/call", [](const MethodCall& c) { c.out.tool_result(c.id, handle_call(c.params, c.args, c.deadline)); }},
    {"prompts/list", [](const MethodCall& c) { c.out.result(c.id, prompt_list()); }},
    {"prompts/get", serve_prompt},
    {"notifications/initialized", [](const MethodCall&) {}},
};

void serve(const json::value& request, Replies& out, const std::vector<std::string>& args,
           std::span<const Method> methods, LockDeadline deadline) {
  // An "id" member that is present but null still counts as an id, so such a request is answered
  // with a null id. A request with no "id" at all is never sent an error.
  const json::value* id_member = member(request, "id");
  const json::value id = id_member ? *id_member : json::value();
  // When there is no textual method, the empty optional compares unequal to every name, so the
  // request falls to "method not found".
  const std::optional<std::string_view> method = opt_text_of(request, "method");
  const auto found = std::find_if(methods.begin(), methods.end(), [&](const Method& m) { return m.name == method; });
  if (found == methods.end()) {
    if (id_member) out.error(id, -32601, "method not found");
    return;
  }
  const json::value* params = member(request, "params");
  // An absent "params" is served as an empty object. `none` lives in this frame, so the reference
  // the call holds stays valid until the handler returns.
  const json::value none = json::object();
  try {
    found->serve({id, params ? *params : none, args, out, deadline});
  } catch (...) {
    // A host waits for every id it sent; a notification expects nothing.
    if (id_member) out.error(id, -32603, "internal error");
  }
}

// Strips one "\n" and then one "\r" before it.
std::string_view strip_line_end(std::string_view line) {
  // Both "a\r\n" and "a\n" become "a". A trailing "\r" with no "\n" is also dropped.
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

}  // namespace

std::span<const Method> protocol_methods() { return kMethods; }

vemba_util::Status run_loop(int in, int out, const std::vector<std::string>& args, std::span<const Method> methods) {
  auto reader = LineReader::start(in, vemba_util::stop_fd());
  // The reader also watches the stop descriptor, so a stop can wake a blocked read.
  if (!reader) return std::unexpected(reader.error());
  Replies replies(out);
  // From a stop on no line is taken, not even one that came in with it.
  while (!vemba_util::stop_requested()) {
    // The memory a burst of input took goes back once the burst is over.
    if ((*reader)->paused_after_burst()) vemba_util::give_back_free_memory();
    const std::optional<LineReader::Line> raw = (*reader)->next();
    // A stop may arrive while next() waits, so it is checked again before the line is used.
    if (!raw || vemba_util::stop_requested()) break;
    // The deadline counts from arrival, so time spent queued behind earlier calls is charged to
    // this call.
    const LockDeadline deadline = lock_deadline(raw->arrived);
    // A line that is not valid UTF-8 ends the loop, unlike malformed JSON. run_loop then returns
    // success.
    if (!is_valid_utf8(raw->text)) break;
    const std::string_view line = strip_line_end(raw->text);
    if (trim_white(line).empty()) continue;
    auto request = parse_json(line);
    // An unparseable line or a non-object has no readable id, so it is dropped without a reply.
    if (!request || !request->is_object()) continue;
    vemba_util::begin_call();
    serve(*request, replies, args, methods, deadline);
    after_reply();
  }
  return {};
}

}  // namespace vemba_connector
