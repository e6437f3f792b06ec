#include "jvr_toolkit/test_hooks.hpp"

#include <cstdio>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <system_error>

#include "kiln_json/json_read.hpp"

namespace tk {
namespace {

using Json = nlohmann::ordered_json;

Json optional_bool(const std::optional<bool>& b) {
  return b ? Json(*b) : Json(nullptr);
}

Json node_json(const AccessNode& n) {
  Json j;
  j["id"] = hex_id(n.id);
  j["parent"] = n.parent ? Json(hex_id(*n.parent)) : Json(nullptr);
  j["role"] = role_name(n.role);
  j["label"] = n.label;
  j["value"] = n.value ? Json(*n.value) : Json(nullptr);
  j["enabled"] = n.enabled;
  j["selected"] = optional_bool(n.selected);
  j["expanded"] = optional_bool(n.expanded);
  j["has_popup"] = n.has_popup;
  j["active_descendant"] = n.active_descendant ? Json(hex_id(*n.active_descendant)) : Json(nullptr);
  j["hidden"] = n.hidden;
  j["position_in_set"] = n.position_in_set ? Json(*n.position_in_set) : Json(nullptr);
  j["set_size"] = n.set_size ? Json(*n.set_size) : Json(nullptr);
  j["rect"] = Json::array({n.rect.min.x, n.rect.min.y, n.rect.max.x, n.rect.max.y});
  j["focused"] = n.focused;
  j["children"] = Json::array();
  return j;
}

// Children nest under their parents in pass order; a node whose parent is not in the tree
// stays at the top.
Json nodes_json(const AccessTree& tree) {
  const auto& nodes = tree.nodes();
  std::function<Json(std::optional<Id>)> level = [&](std::optional<Id> parent) {
    Json out = Json::array();
    for (const AccessNode& n : nodes) {
      const bool top = !n.parent || !tree.find(*n.parent) || *n.parent == n.id;
      if (parent ? (top || *n.parent != *parent) : !top) continue;
      Json j = node_json(n);
      j["children"] = level(n.id);
      out.push_back(std::move(j));
    }
    return out;
  };
  return level(std::nullopt);
}

Json events_json(const AccessTree& tree) {
  Json out = Json::array();
  for (const AccessEvent& e : tree.events()) {
    Json j;
    j["kind"] = event_name(e.kind);
    j["node"] = hex_id(e.node);
    j["role"] = role_name(e.info.role);
    j["label"] = e.info.label;
    j["enabled"] = e.info.enabled;
    j["selected"] = optional_bool(e.info.selected);
    j["value"] = e.info.value ? Json(*e.info.value) : Json(nullptr);
    out.push_back(std::move(j));
  }
  return out;
}

std::optional<ev::Action> action_of(std::string_view name) {
  if (name == "click") return ev::Action::Click;
  if (name == "focus") return ev::Action::Focus;
  if (name == "set-value") return ev::Action::SetValue;
  if (name == "expand") return ev::Action::Expand;
  if (name == "collapse") return ev::Action::Collapse;
  return std::nullopt;
}

}  // namespace

std::string hex_id(Id id) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(id.value()));
  return buf;
}

std::string access_dump(const Context& ctx, KeptAnnouncements* held) {
  Json windows = Json::array();
  for (const ViewportState* vp : ctx.shown_viewports()) {
    Json w;
    const std::string id = hex_id(vp->id());
    w["title"] = vp->info().title;
    w["viewport"] = id;
    w["focused"] = vp->info().focused.value_or(false);
    w["tooltip"] = vp->tooltip() ? Json(*vp->tooltip()) : Json(nullptr);
    w["nodes"] = nodes_json(vp->access());
    Json events = events_json(vp->access());
    if (held) {
      if (!events.empty())
        (*held)[id] = events.dump();
      else if (const auto kept = held->find(id); kept != held->end())
        events = Json::parse(kept->second);
    }
    w["events"] = std::move(events);
    windows.push_back(std::move(w));
  }
  Json dump;
  dump["frame"] = ctx.frame_number();
  dump["windows"] = std::move(windows);
  return dump.dump();
}

std::expected<ActionRequest, std::string> parse_action(std::string_view line) {
  auto parsed = kiln_json::parse(line);
  if (!parsed) return std::unexpected(parsed.error());
  if (!parsed->is_object()) return std::unexpected(std::string("an action must be an object"));
  kiln_json::ObjectReader r(*parsed);
  ActionRequest out;
  out.window = r.text("window");
  out.label = r.text("label");
  const std::string action = r.text("action");
  out.value = r.text_or("value", "");
  if (!r.ok()) return std::unexpected(r.error());
  const auto a = action_of(action);
  if (!a) return std::unexpected("unknown action `" + action + "`");
  out.action = *a;
  return out;
}

std::expected<void, std::string> queue_action(Context& ctx, const ActionRequest& request) {
  for (const ViewportState* vp : ctx.shown_viewports()) {
    if (vp->info().title != request.window) continue;
    const AccessNode* n = vp->access().find_by_label(request.label);
    if (!n) return std::unexpected("no node labelled \"" + request.label + "\"");
    ctx.queue_event(vp->id(), ev::Accessibility{n->id, request.action, request.value});
    ctx.request_repaint(vp->id());
    return {};
  }
  return std::unexpected("no window titled \"" + request.window + "\"");
}

std::vector<std::string> AppendedLines::take() {
  std::vector<std::string> out;
  std::ifstream in(path_, std::ios::binary);
  if (!in) return out;
  in.seekg(0, std::ios::end);
  const auto size = static_cast<std::uintmax_t>(in.tellg());
  if (size < offset_) offset_ = 0, partial_.clear();  // the file was started again
  if (size == offset_) return out;
  in.seekg(static_cast<std::streamoff>(offset_));
  std::string chunk(size - offset_, '\0');
  in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  chunk.resize(static_cast<std::size_t>(in.gcount()));
  offset_ += chunk.size();
  partial_ += chunk;
  std::size_t start = 0;
  for (std::size_t nl; (nl = partial_.find('\n', start)) != std::string::npos; start = nl + 1)
    if (nl > start) out.push_back(partial_.substr(start, nl - start));
  partial_.erase(0, start);
  return out;
}

std::expected<void, std::string> write_and_rename(const std::filesystem::path& target,
                                                  std::string_view bytes) {
  std::filesystem::path temp = target;
  temp += ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return std::unexpected("could not write " + temp.string());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) return std::unexpected("could not write " + temp.string());
  }
  std::error_code ec;
  std::filesystem::rename(temp, target, ec);
  if (ec) return std::unexpected("could not rename " + temp.string() + ": " + ec.message());
  return {};
}

}  // namespace tk
