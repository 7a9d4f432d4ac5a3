// The 29 editing tools in memory: each reads its arguments by kind, calls its
// one operation and builds its message.

#include "vemba_connector/tools/mutation_engine.h"

#include "project_io/geometry/geometry.h"
#include "project_io/production/production.h"
#include "project_io/store/store.h"
#include "vemba_connector/tools/catalogue.h"

#include <fmt/format.h>

#include <variant>

namespace vemba_connector {
namespace {

namespace io = vemba_core::project_io;
namespace msg = messages;

// Passes on the error text of a failed result as an Outcome, whatever its value type; callers use
// it only after they have seen that `r` failed.
template <class T>
Outcome failure(const std::expected<T, std::string>& r) {
  return std::unexpected(r.error());
}

/// An id or a count filled into its message.
template <class T>
Outcome with_value(const std::expected<T, std::string>& r, std::string_view message) {
  // A success fills its value, such as the id a create operation returns or the count a layout
  // operation reports, into the message through msg::fill; a failure passes its error text on
  // unchanged.
  return r ? Outcome(msg::fill(message, *r)) : failure(r);
}

// A patch result becomes the message of which keys were applied and which were ignored.
Outcome with_keys(const std::expected<io::PatchResult, std::string>& r) {
  return r ? Outcome(msg::applied_and_ignored(*r)) : failure(r);
}

// For operations that give back only success or an error: a success replies with the fixed message
// as given.
Outcome with_message(const io::Status& r, std::string_view message) {
  return r ? Outcome(std::string(message)) : failure(r);
}

/// The outcome of an edit that changed no id and kept the cards in order
/// (fields and positions only), which the index is told.
Outcome ids_and_order_kept(Edit& e, Outcome outcome) {
  // Only a successful edit tells the index; a failed outcome passes through without it, so the
  // index is never told that a failed edit kept ids and order.
  if (outcome) e.index.ids_and_order_kept();
  return outcome;
}

}  // namespace

namespace edits {

// ---- Cards ----------------------------------------------------------------

Outcome add_vemba(Edit& e) {
  // Adding a card creates an id, so this edit is not passed through ids_and_order_kept; `after`
  // may be absent and is forwarded as an optional.
  const auto title = e.args.text("title");
  const auto body = e.args.text("body");
  const auto after = e.args.opt_text("after");
  return with_value(io::add_vemba(e.state, title, body, after, e.index), msg::kAddedVemba);
}

Outcome edit_vemba(Edit& e) {
  // The patch's image names are checked against the project's assets folder before the edit runs;
  // the list reaches the reply only when io::edit_vemba succeeds.
  const auto id = e.args.text("vembaId");
  // Checked before the edit, and shown only when the edit succeeds.
  const auto missing = missing_images(e.library, e.folder, e.args.object("patch"));
  const json::value& patch = e.args.object("patch");
  auto keys = io::edit_vemba(e.state, id, patch, e.index);
  if (!keys) return failure(keys);
  // The node is looked up after the edit, so the message describes the card as edited.
  return ids_and_order_kept(e, msg::edit_vemba(*keys, missing, e.state, e.index.find_node(id)));
}

Outcome connect_vembas(Edit& e) {
  const auto from = e.args.text("from");
  const auto to = e.args.text("to");
  // A connection with no `type` is made as "continues"; `condition` stays optional and is
  // forwarded as such.
  const auto type = e.args.text_or("type", "continues");
  const auto label = e.args.text("label");
  const auto condition = e.args.opt_text("condition");
  return ids_and_order_kept(
      e, with_message(io::connect_vembas(e.state, from, to, type, label, condition), msg::kConnected));
}

Outcome add_node(Edit& e) {
  const auto kind = e.args.text("kind");
  const auto title = e.args.text("title");
  const auto body = e.args.text("body");
  return with_value(io::add_node(e.state, kind, title, body, e.index), msg::kAddedNode);
}

Outcome convert_node_type(Edit& e) {
  const auto id = e.args.text("nodeId");
  const auto new_type = e.args.text("newType");
  // The message is built from the state after conversion, so it reflects the node's new type.
  auto done = io::convert_node_type(e.state, id, new_type);
  if (!done) return failure(done);
  return ids_and_order_kept(e, msg::converted(e.state, id, new_type));
}

Outcome delete_node(Edit& e) {
  const auto id = e.args.text("nodeId");
  // Deleting removes an id, so the index is not told that ids and order were kept.
  return with_value(io::delete_node(e.state, id), msg::kDeletedNode);
}

Outcome move_node(Edit& e) {
  const auto id = e.args.text("nodeId");
  // A missing coordinate is taken as 0: a call with only "x": 120 moves the node to (120, 0).
  const double x = e.args.number_or("x", 0);
  const double y = e.args.number_or("y", 0);
  return ids_and_order_kept(e, with_message(io::move_node(e.state, id, x, y, e.index), msg::kNodeMoved));
}

Outcome reorder_node(Edit& e) {
  const auto id = e.args.text("nodeId");
  // Read as a whole number; the range check is left to io::reorder_node.
  const std::int64_t order = e.args.integer("order");
  return ids_and_order_kept(e, with_message(io::reorder_node(e.state, id, order), msg::kNodeReordered));
}

// ---- Groups and layout ----------------------------------------------------

Outcome create_group(Edit& e) {
  const auto name = e.args.text("name");
  const auto role = e.args.opt_text("role");
  const auto color = e.args.opt_text("color");
  const auto x = e.args.opt_number("x");
  const auto y = e.args.opt_number("y");
  const auto w = e.args.opt_number("w");
  const auto h = e.args.opt_number("h");
  // Every position and size is forwarded as optional, leaving defaults to the operation; a new
  // group adds an id, so the index is not told.
  auto id = io::create_group(e.state, name, role, color, x, y, w, h);
  if (!id) return failure(id);
  return msg::created_group(e.state, *id);
}

Outcome edit_group(Edit& e) {
  const auto id = e.args.text("groupId");
  const json::value& patch = e.args.object("patch");
  return ids_and_order_kept(e, with_keys(io::edit_group(e.state, id, patch)));
}

Outcome delete_group(Edit& e) {
  const auto id = e.args.text("groupId");
  // `keepChildren` counts as on unless it is given as false, so an absent flag keeps the group's
  // children.
  const bool keep_children = e.args.on_unless_false("keepChildren");
  return with_value(io::delete_group(e.state, id, keep_children), msg::kDeletedGroup);
}

Outcome add_node_to_group(Edit& e) {
  const auto node = e.args.text("nodeId");
  const auto group = e.args.text("groupId");
  return ids_and_order_kept(e, with_message(io::add_node_to_group(e.state, node, group), msg::kNodeAssigned));
}

Outcome remove_node_from_group(Edit& e) {
  const auto node = e.args.text("nodeId");
  return ids_and_order_kept(e, with_message(io::remove_node_from_group(e.state, node), msg::kNodeDetached));
}

Outcome auto_layout_group(Edit& e) {
  const auto id = e.args.text("groupId");
  // An absent `mode` lays the group out as "stack".
  const auto mode = e.args.text_or("mode", "stack");
  return ids_and_order_kept(e, with_value(io::auto_layout_group(e.state, id, mode), msg::kLaidOut));
}

Outcome arrange_nodes(Edit& e) {
  const auto ids = e.args.texts("nodeIds");
  // Defaults are "grid" with a gap of 40; the origin is optional on each axis separately.
  const auto mode = e.args.text_or("mode", "grid");
  const double gap = e.args.number_or("gap", 40);
  const auto origin_x = e.args.opt_number("originX");
  const auto origin_y = e.args.opt_number("originY");
  return ids_and_order_kept(e,
                            with_value(io::arrange_nodes(e.state, ids, mode, gap, origin_x, origin_y), msg::kArranged));
}

Outcome align_nodes(Edit& e) {
  const auto ids = e.args.texts("nodeIds");
  const auto edge = e.args.text_or("edge", "left");
  // `distribute` is read as a plain flag; the edge defaults to "left".
  const bool distribute = e.args.flag("distribute");
  return ids_and_order_kept(e, with_value(io::align_nodes(e.state, ids, edge, distribute), msg::kAligned));
}

Outcome place_node(Edit& e) {
  const auto id = e.args.text("nodeId");
  const auto ref = e.args.opt_text("refId");
  const auto side = e.args.opt_text("side");
  const double gap = e.args.number_or("gap", 40);
  const bool next_free = e.args.flag("nextFree");
  const auto x = e.args.opt_number("x");
  const auto y = e.args.opt_number("y");
  // The operation takes `next_free` before the coordinates and `gap` last, unlike the order the
  // arguments are read in; the reply reports the position it chose.
  auto at = io::place_node(e.state, id, ref, side, next_free, x, y, gap);
  if (!at) return failure(at);
  return ids_and_order_kept(e, msg::placed(at->x, at->y));
}

Outcome fit_group(Edit& e) {
  // `padding` is read first because it is the default for each side: "padding": 10 with
  // "paddingTop": 0 gives {0, 10, 10, 10}.
  const double padding = e.args.number_or("padding", 24);
  const auto id = e.args.text("groupId");
  const double top = e.args.number_or("paddingTop", padding);
  const double right = e.args.number_or("paddingRight", padding);
  const double bottom = e.args.number_or("paddingBottom", padding);
  const double left = e.args.number_or("paddingLeft", padding);
  return ids_and_order_kept(e, with_value(io::fit_group(e.state, id, {top, right, bottom, left}), msg::kFitted));
}

// ---- Project, embeds, shot lists and set plans -----------------------------

Outcome set_project_meta(Edit& e) {
  const json::value& patch = e.args.object("patch");
  // The meta patch's result is used without a failure check: io::set_project_meta returns its
  // applied and ignored keys directly.
  return ids_and_order_kept(e, msg::applied_and_ignored(io::set_project_meta(e.state, patch)));
}

Outcome add_video_embed(Edit& e) {
  const auto url = e.args.text("url");
  const auto x = e.args.opt_number("x");
  const auto y = e.args.opt_number("y");
  return with_value(io::add_video_embed(e.state, url, x, y), msg::kAddedEmbed);
}

Outcome edit_set_plan(Edit& e) {
  const auto id = e.args.text("nodeId");
  // An absent `plan` is forwarded as null, leaving its meaning to io::edit_set_plan.
  const json::value& plan = e.args.value_or_null("plan");
  return with_value(io::edit_set_plan(e.state, id, plan), msg::kSetPlanUpdated);
}

Outcome build_shot_list(Edit& e) {
  const auto ids = e.args.opt_texts("nodeIds");
  const auto list = e.args.opt_text("nodeId");
  const auto group = e.args.opt_text("groupId");
  // All three selectors are optional; the reply counts the scenes and shots of the list that was
  // built.
  auto built = io::build_shot_list(e.state, list, group, ids);
  if (!built) return failure(built);
  return msg::shot_list_built(built->list_id, built->scenes, built->shots);
}

Outcome edit_shot_list(Edit& e) {
  const auto id = e.args.text("nodeId");
  const json::value& patch = e.args.object("patch");
  // A shot-list patch replies with applied and ignored keys and does not tell the index that ids
  // and order were kept.
  return with_keys(io::edit_shot_list(e.state, id, patch));
}

Outcome add_scene(Edit& e) {
  const auto id = e.args.text("nodeId");
  const auto name = e.args.text("name");
  const auto group = e.args.opt_text("groupId");
  return with_value(io::add_scene(e.state, id, name, group), msg::kAddedScene);
}

Outcome add_shot(Edit& e) {
  const auto id = e.args.text("nodeId");
  const auto scene = e.args.opt_text("sceneId");
  const auto vemba = e.args.opt_text("vembaId");
  const json::value& fields = e.args.object("fields");
  return with_value(io::add_shot(e.state, id, scene, vemba, fields), msg::kAddedShot);
}

Outcome edit_shot(Edit& e) {
  const auto id = e.args.text("nodeId");
  const auto shot = e.args.text("shotId");
  const json::value& patch = e.args.object("patch");
  // Same reply as the other patches: the keys applied and those ignored.
  return with_keys(io::edit_shot(e.state, id, shot, patch));
}

Outcome add_plan_element(Edit& e) {
  const auto id = e.args.text("nodeId");
  const json::value& element = e.args.object("element");
  return with_value(io::add_plan_element(e.state, id, element), msg::kAddedElement);
}

Outcome edit_plan_element(Edit& e) {
  const auto id = e.args.text("nodeId");
  const auto element = e.args.text("elementId");
  const json::value& patch = e.args.object("patch");
  auto keys = io::edit_plan_element(e.state, id, element, patch);
  if (!keys) return failure(keys);
  // Only the applied keys are reported here, unlike the other patches, which also list ignored
  // ones.
  return msg::applied(*keys);
}

Outcome remove_plan_element(Edit& e) {
  const auto id = e.args.text("nodeId");
  const auto element = e.args.text("elementId");
  return with_message(io::remove_plan_element(e.state, id, element), msg::kElementRemoved);
}

}  // namespace edits

// Runs one editing tool by name on a state in memory; a name not in the catalogue and a tool that
// is not batchable both get the same "unknown mutating tool" text.
Outcome apply_mutation(json::value& state, const io::Folder& library, const io::Folder& folder, std::string_view tool,
                       const json::value& arguments, io::EditIndex& index) {
  const ToolSpec* spec = find_tool(tool);
  if (!spec || !spec->batchable()) return std::unexpected(fmt::format("unknown mutating tool: {}", tool));
  Edit edit{state, library, folder, Arguments(arguments), index};
  Outcome message = std::get<ApplyEdit>(spec->serve)(edit);
  // Called after every edit, failed or not, so the index learns that the edit is over even when it
  // left the state part-changed.
  index.edit_done();
  return message;
}

namespace {

// A failed hold drops its error and gives a pair of default folders; missing_images then reports
// every image name as missing.
std::pair<io::Folder, io::Folder> held_or_none(const fs::path& library, const fs::path& folder) {
  auto held = io::held_folders(library, folder);
  return held ? std::move(*held) : std::pair<io::Folder, io::Folder>();
}

}  // namespace

Outcome apply_mutation(json::value& state, const fs::path& library, const fs::path& folder, std::string_view tool,
                       const json::value& arguments, io::EditIndex& index) {
  // Resolves the two paths into held folders, then runs the same edit as the overload that takes
  // folders.
  const auto [root, project] = held_or_none(library, folder);
  return apply_mutation(state, root, project, tool, arguments, index);
}

// Lists each string in the patch's `images` that is not a file confined to the project's assets
// folder; non-string entries are skipped. With ["a.png", 3, "b.png"] and only a.png present, the
// result is ["b.png"].
std::vector<std::string> missing_images(const io::Folder& library, const io::Folder& folder, const json::value& patch) {
  std::vector<std::string> missing;
  const json::array* images = io::array_of(patch, "images");
  if (!images) return missing;
  const fs::path assets = folder.path() / io::kAssetsDir;
  for (const json::value& image : *images) {
    const json::string* name = image.if_string();
    if (!name) continue;
    const std::string_view text(*name);
    if (!library || !folder || !io::is_confined_file(library, assets / std::string(text), &folder))
      missing.emplace_back(text);
  }
  return missing;
}

// Path form: holds both folders first; when that fails, every named image counts as missing.
std::vector<std::string> missing_images(const fs::path& library, const fs::path& folder, const json::value& patch) {
  const auto [root, project] = held_or_none(library, folder);
  return missing_images(root, project, patch);
}

}  // namespace vemba_connector
