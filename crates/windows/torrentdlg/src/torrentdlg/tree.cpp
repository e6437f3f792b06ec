// The add-torrent window's file box: the tree of the torrent's files with a check box on every
// row, or what the look-up is doing while the file list has not come.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "jvr_torrent/torrents.hpp"
#include "kiln_i18n/bidi.hpp"
#include "kiln_i18n/case.hpp"
#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/fileicons/paint.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/model/texts.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/torrentdlg/dialog.hpp"
#include "skerrydownloadmanager/winui/check_input.hpp"
#include "skerrydownloadmanager/winui/check_look.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/row_list.hpp"
#include "skerrydownloadmanager/winui/strokes.hpp"
#include "skerrydownloadmanager/winui/structure.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/window_painter.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::torrentdlg {
namespace {

using palette::Role;
// The offsets inside a row in file_list, such as 2 for the check box and 12 for the text, are laid
// out against this height.
constexpr float kRow = 17;

// Folders first; then names compared lower-cased, byte by byte.
bool before(const Node& a, const Node& b) {
  if (a.is_file != b.is_file) return !a.is_file;
  // Names that differ only in case come out equal both ways round, and the stable sort in
  // build_tree then keeps them in the torrent's order.
  return kiln_i18n::unicode_lower(a.name) < kiln_i18n::unicode_lower(b.name);
}

// The start is rounded, so the text begins on a whole coordinate even when half its width is a
// fraction.
void centred(winui::Painter& p, tk::Ui& ui, float cx, float y, std::string_view text,
             palette::Colour colour) {
  const float w = winui::text_width_font(ui.context(), winui::tahoma(), text).x;
  winui::text(p, std::round(cx - w / 2), y, text, colour);
}

// Has its own plural form because lookup_lines fills it into sentences whose form follows another
// count, as in "1 tracker: 5 peers".
std::string peers(std::size_t n) {
  return i18n::tn(n, "{n} peer", "{n} peers");
}

}  // namespace

// Node 0 is the top row, and children hold indexes into the same vector. Each node lists the
// meta.files indexes of everything below it, at whatever depth, so the state of a folder's check
// box needs no walk down the tree.
std::vector<Node> build_tree(const jvr_torrent::Meta& meta) {
  std::vector<Node> nodes(1);
  nodes[0].name = meta.name;
  std::size_t count = 0;
  for (std::size_t i = 0; i < meta.files.size(); ++i) {
    const jvr_torrent::FileEntry& file = meta.files[i];
    // Padding gets no row and adds no size, yet i still moves on, so the indexes kept in the nodes
    // stay those of meta.files, and wanted has to be indexed the same way.
    if (file.padding) continue;
    ++count;
    std::vector<std::string> parts;
    for (const auto& part : std::filesystem::path(file.path))
      if (!part.empty()) parts.push_back(part.string());
    // An empty path takes the torrent's name, so the loop below has a last part to make the file's
    // node from.
    if (parts.empty()) parts.push_back(meta.name);
    nodes[0].files.push_back(i);
    nodes[0].size += file.size;
    std::size_t cur = 0;
    for (std::size_t k = 0; k < parts.size(); ++k) {
      const bool last = k + 1 == parts.size();
      std::optional<std::size_t> next;
      // Only folders are shared. The last part makes a new node each time, so two files with the
      // same path get a row each, and a file never merges with a folder of the same name.
      if (!last)
        for (const std::size_t c : nodes[cur].children)
          if (!nodes[c].is_file && nodes[c].name == parts[k]) next = c;
      if (!next) {
        Node made;
        made.is_file = last;
        // On a folder this is merely the first file found below it.
        made.file = i;
        made.name = parts[k];
        made.depth = nodes[cur].depth + 1;
        // This may move the whole vector, so nodes are reached by index and no reference into it
        // is held across this line.
        nodes.push_back(std::move(made));
        next = nodes.size() - 1;
        nodes[cur].children.push_back(*next);
      }
      nodes[*next].files.push_back(i);
      nodes[*next].size += file.size;
      cur = *next;
    }
  }
  // Only the index lists are reordered; the nodes stay where they are, so every stored index
  // remains valid.
  for (Node& node : nodes)
    std::ranges::stable_sort(
        node.children, [&](std::size_t a, std::size_t b) { return before(nodes[a], nodes[b]); });
  // A torrent with no real files also ends here, with the top node alone.
  if (count >= 2 || nodes[0].children.empty()) return nodes;
  // One file: it, or its first folder, is the top row.
  const std::size_t c = nodes[0].children.front();
  // Only the new top row's depth is reset. For "f/one.bin", f moves to 0 while one.bin keeps depth
  // 2.
  nodes[c].depth = 0;
  // Cleared before the swap, or the old top, once moved to slot c, would list itself as its own
  // child. Afterwards nothing points at slot c, so it never becomes a row.
  nodes[0].children.clear();
  std::swap(nodes[0], nodes[c]);
  nodes[c].files.clear();
  return nodes;
}

// Walks the tree depth first and gives node indexes from top to bottom. A row number is a place in
// this result, not a node index.
std::vector<std::size_t> visible_rows(const std::vector<Node>& nodes,
                                      const std::vector<bool>& expanded) {
  std::vector<std::size_t> rows;
  if (nodes.empty()) return rows;
  std::vector<std::size_t> stack{0};
  while (!stack.empty()) {
    const std::size_t n = stack.back();
    stack.pop_back();
    rows.push_back(n);
    // A node beyond the end of expanded counts as closed. Children are pushed in reverse, so the
    // first one is popped, and listed, first.
    if (n < expanded.size() && expanded[n])
      for (auto it = nodes[n].children.rbegin(); it != nodes[n].children.rend(); ++it)
        stack.push_back(*it);
  }
  return rows;
}

// Gives 0 for none wanted, 1 for some and 2 for all: files {0, 2, 3} with only 2 unwanted give 1.
// An index beyond the end of wanted counts as not wanted.
int tri_state(const std::vector<std::size_t>& files, const std::vector<bool>& wanted) {
  if (files.empty()) return 0;
  const auto s =
      std::ranges::count_if(files, [&](std::size_t f) { return f < wanted.size() && wanted[f]; });
  if (s == 0) return 0;
  return std::size_t(s) == files.size() ? 2 : 1;
}

// The status names the furthest stage reached, so a connected peer hides the number found.
LookupLines lookup_lines(const LookupCounts& c, std::optional<std::uint64_t> seconds) {
  LookupLines out;
  if (c.connected > 0)
    out.status = i18n::tn(c.connected, "Connected to {n} peer, getting the file list...",
                          "Connected to {n} peers, getting the file list...");
  else if (c.found > 0)
    out.status =
        i18n::tn(c.found, "Found {n} peer, connecting...", "Found {n} peers, connecting...");
  else
    out.status = i18n::t("Looking for peers...");
  std::vector<std::string> parts;
  if (c.trackers > 0)
    parts.push_back(
        kiln_i18n::fill(i18n::tn(c.trackers, "{n} tracker: {peers}", "{n} trackers: {peers}"),
                        {{"peers", peers(c.from_trackers)}}));
  else
    parts.emplace_back(i18n::t("No trackers"));
  if (c.dht)
    parts.push_back(
        kiln_i18n::fill(i18n::tn(c.dht_nodes, "DHT, {n} node: {peers}", "DHT, {n} nodes: {peers}"),
                        {{"peers", peers(c.from_dht)}}));
  else
    parts.emplace_back(i18n::t("DHT off"));
  // Trackers and the DHT get a part even when there are none, but the local network is mentioned
  // only once it has found someone.
  if (c.from_local > 0)
    parts.push_back(
        kiln_i18n::fill(i18n::t("Local network: {peers}"), {{"peers", peers(c.from_local)}}));
  for (std::size_t i = 0; i < parts.size(); ++i)
    out.detail += (i ? "   \u00b7   " : "") + parts[i];
  // Hints start at 30 seconds: 29 gives none, and neither does an unknown start time. One
  // connected peer holds them back however long it takes.
  if (!seconds || *seconds < 30 || c.connected > 0) return out;
  // The first match wins, so peers found are named even if the DHT has no nodes, and a DHT with no
  // nodes is named even if there are trackers. The last text is left for a look-up that has a DHT
  // node or a tracker but no peer.
  if (c.found > 0)
    out.hint = i18n::t(
        "Peers were found, but none answered yet. A firewall or a VPN may be blocking the "
        "connections.");
  else if (c.dht && c.dht_nodes == 0)
    out.hint = i18n::t(
        "The DHT reached no one. A firewall, a VPN or the network may be blocking UDP, which the "
        "DHT and most trackers use.");
  else if (!c.dht && c.trackers == 0)
    out.hint =
        i18n::t("This magnet link names no trackers and the DHT is off, so no peer can be found.");
  else
    out.hint = i18n::t(
        "No peers yet. Few people may share this torrent, or a firewall, a VPN or the network "
        "may be blocking BitTorrent.");
  return out;
}

// The angle comes from ui.time(), so no state is kept between frames. The 25 points make 24 equal
// steps over 1.5 pi, an arc of three quarters of the ring.
void spinner(tk::Ui& ui, float cx, float cy, float r) {
  winui::Painter p = winui::window_painter(ui);
  const auto& colours = theme::colors();
  const double a = 5 * ui.time();
  std::array<tk::Pos2, 25> points;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double angle = a + double(i) / 24.0 * 1.5 * std::numbers::pi;
    points[i] = {cx + r * float(std::cos(angle)), cy + r * float(std::sin(angle))};
  }
  winui::ring(p, {cx, cy}, r, 2, colours[Role::list_frame]);
  winui::polyline(p, points, 2, colours[Role::accent]);
  // Asks for the next frame; without it the arc would stand still until something else caused a
  // repaint.
  ui.request_repaint();
}

// Shows the first page that fits: the magnet look-up with its counts, the wait for a file list,
// the prompt to choose a torrent, or the tree.
void TorrentDialog::file_list(tk::Ui& ui, tk::Rect box) {
  const auto& colours = theme::colors();
  const float x0 = box.min.x, y0 = box.min.y, x1 = box.max.x, y1 = box.max.y;
  winui::Painter p = winui::window_painter(ui);
  winui::solid(ui, box, colours[Role::field_border]);
  winui::solid(ui, {{x0 + 1, y0 + 1}, {x1 - 1, y1 - 1}}, colours[Role::field]);
  winui::solid(ui, {{x0 + 1, y0 + 1}, {x1 - 1, y0 + 21}}, colours[Role::header]);
  winui::fill_l(ui, x0 + 1, y0 + 20, x1 - 2, y0 + 21, colours[Role::header_line]);
  winui::text(p, x0 + 26, y0 + 15, i18n::t("Name"), colours[Role::text]);
  winui::text_right_within(p, x1 - 25, y0 + 15, i18n::t("Size"), colours[Role::text], x0);

  // The centre of the space below the header, not of the whole box.
  const float cx = (x0 + x1) / 2, cy = (y0 + 21 + y1 - 1) / 2;
  if (lookup_slot && from_magnet && lookup) {
    spinner(ui, cx, cy - 34, 12);
    // Each counter is loaded once, so the status, the detail and the hint of one frame are built
    // from the same numbers.
    LookupCounts counts{.trackers = lookup->trackers.load(),
                        .dht = lookup->dht_on.load(),
                        .dht_nodes = lookup->dht_nodes.load(),
                        .from_trackers = lookup->from_trackers.load(),
                        .from_dht = lookup->from_dht.load(),
                        .from_local = lookup->from_local.load(),
                        .found = lookup->peers_found.load(),
                        .connected = lookup->peers_connected.load()};
    std::optional<std::uint64_t> seconds;
    if (started)
      seconds = std::uint64_t(std::chrono::duration_cast<std::chrono::seconds>(
                                  std::chrono::steady_clock::now() - *started)
                                  .count());
    const LookupLines lines = lookup_lines(counts, seconds);
    centred(p, ui, cx, cy + 2, lines.status, colours[Role::text]);
    centred(p, ui, cx, cy + 22, lines.detail, colours[Role::text_muted]);
    winui::readable(ui, {{x0 + 1, cy - 10}, {x1 - 1, cy + 26}}, "torrent-lookup-lines",
                    lines.status + "\n" + lines.detail);
    if (lines.hint) {
      winui::paragraph(p, x0 + 25, cy + 52, *lines.hint, colours[Role::text_muted], x1 - 25, 16);
      winui::readable(ui, {{x0 + 25, cy + 40}, {x1 - 25, cy + 90}}, "torrent-lookup-hint",
                      *lines.hint);
    }
    return;
  }
  if (lookup_slot) {
    spinner(ui, cx, cy - 14, 12);
    centred(p, ui, cx, cy + 22, i18n::t("Reading the file list..."), colours[Role::text_muted]);
    return;
  }
  if (!meta) {
    centred(p, ui, cx, cy + 4,
            i18n::t("Paste a magnet link or choose a .torrent file, then Look up."),
            colours[Role::text_muted]);
    return;
  }

  // From here r is a row number and n = rows[r] a node index. tree_state counts in rows, while
  // expanded and the ids of arrows and check boxes go by node.
  const std::vector<std::size_t> rows = visible_rows(nodes, expanded);
  tree_state.name = i18n::t("Files");
  const auto label = [&](std::size_t r) {
    const Node& n = nodes[rows[r]];
    return n.name + ", " + model::dialog_size(n.size);
  };
  const winui::PaintedRows list =
      winui::painted_rows(ui, {{x0, y0 + 20}, {x1, y1}}, {"row-list", "torrent-tree"}, tree_state,
                          rows.size(), kRow, label);
  if (!icons) icons = std::make_shared<tk::Images>(ui.context());
  // Clicks are only noted while rows are painted and carried out after the loop, so all rows of a
  // frame show the same state.
  std::optional<std::size_t> flip_open;
  std::optional<std::size_t> flip_check;
  for (std::size_t r = list.first; r < list.first + list.shown; ++r) {
    const std::size_t n = rows[r];
    const Node& node = nodes[n];
    const tk::Rect row = list.row(r);
    const bool selected = tree_state.selected == r;
    const palette::Colour ink =
        colours[selected && list.focused ? Role::selection_text : Role::text];
    // Each level indents by 16. Check box, icon and name stand at fixed distances from x, so files
    // line up with folders although they have no arrow.
    const float x = row.min.x + 6 + 16 * float(node.depth);
    if (!node.is_file && n < expanded.size()) {
      // The id uses the node, not the row, so it stays with its folder when rows above open or
      // close.
      const tk::Response arrow =
          ui.interact({{x, row.min.y}, {x + 14, row.max.y}},
                      tk::Id::with(ui.viewport_id(), "torrent-arrow", n), tk::Sense::clicks_only());
      if (arrow.clicked) flip_open = n;
      winui::tree_expander(p, x + 4, row.min.y + 5, expanded[n]);
    }
    const int state = tri_state(node.files, wanted);
    // A local copy: the real change is worked out from tri_state at the end. A partly wanted
    // folder goes in as unticked and gets the mixed mark painted over it.
    bool ticked = state == 2;
    if (winui::row_check(ui, p, x + 16, row.min.y + 2, ticked, label(r), {"torrent-node", n}))
      flip_check = n;
    if (state == 1) winui::row_check_mixed(p, x + 16, row.min.y + 2);
    fileicons::paint_at(ui, *icons,
                        node.is_file ? fileicons::What::file(node.name) : fileicons::What::folder(),
                        x + 35, row.min.y + 0.5f, 16);
    const std::string size = model::dialog_size(node.size);
    // Measured before the name is drawn, so the name can be fitted to end 12 short of the size.
    const float size_w = winui::text_width_font(ui.context(), winui::tahoma(), size).x;
    // U+2068 isolates the name, so its own writing direction does not disturb the text around it.
    winui::fit(p, x + 55, row.min.y + 12, kiln_i18n::wrap(U'\u2068', node.name), ink,
               row.max.x - 8 - size_w - 12, "torrent-name-" + std::to_string(n));
    winui::text_right_within(p, row.max.x - 8, row.min.y + 12, size,
                             node.is_file || selected ? ink : colours[Role::text_muted], x0);
  }

  // Typing finds a row by the start of its name.
  if (list.focused) {
    // One name per row, in row order, so that what type_to finds can be used as a row number.
    std::vector<std::string> names;
    names.reserve(rows.size());
    for (const std::size_t n : rows)
      names.push_back(kiln_i18n::unicode_lower(nodes[n].name));
    if (const auto found = winui::type_to(ui, "torrent-tree", names, tree_state.selected)) {
      tree_state.selected = *found;
      tree_state.reveal = true;
      ui.request_repaint();
    }
  }

  // Actions, after the rows.
  if (list.double_clicked && *list.double_clicked < rows.size()) {
    const std::size_t n = rows[*list.double_clicked];
    if (nodes[n].is_file)
      flip_check = n;
    else
      flip_open = n;
  }
  // The selection may date from a frame with more rows, before a folder was closed, so it is
  // checked against the present count.
  if (list.space && tree_state.selected && *tree_state.selected < rows.size())
    flip_check = rows[*tree_state.selected];
  if (list.focused && tree_state.selected && *tree_state.selected < rows.size()) {
    const std::size_t n = rows[*tree_state.selected];
    if (!nodes[n].is_file && n < expanded.size()) {
      // Each arrow key is asked for only when it would change the folder. expanded is not touched
      // until below, so at most one of these two lines can apply.
      if (!expanded[n] && winui::take_key(ui, tk::Key::ArrowRight)) flip_open = n;
      if (expanded[n] && winui::take_key(ui, tk::Key::ArrowLeft)) flip_open = n;
    }
  }
  // The rows were listed from the old state, so the change shows only in the next frame, hence the
  // repaint.
  if (flip_open && *flip_open < expanded.size()) {
    expanded[*flip_open] = !expanded[*flip_open];
    ui.request_repaint();
  }
  if (flip_check) {
    const Node& node = nodes[*flip_check];
    // Only a fully wanted node is cleared; a mixed one becomes fully wanted first. For a folder
    // this reaches every file below it, including those in closed folders.
    const bool to = tri_state(node.files, wanted) != 2;
    for (const std::size_t f : node.files)
      if (f < wanted.size()) wanted[f] = to;
    ui.request_repaint();
  }
}

}  // namespace skerrydownloadmanager::torrentdlg
