// The popup menus that the main window's parts ask for, and their entries by kind.
#include <algorithm>
#include <array>

#include "jvr_toolkit/context.hpp"
#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"

namespace skerrydownloadmanager::app {
namespace {

using K = Cmd::Kind;
using Item = MenuEntry::Item;
using Sub = MenuEntry::Sub;
using Separator = MenuEntry::Separator;

constexpr std::array<std::string_view, list::kColumns> kColumnNames = {
    "File Name",   "Queue", "Size",   "Status", "Time left",   "Transfer rate", "Last Try Date",
    "Description", "Added", "Source", "Peers",  "Share ratio", "Upload speed"};

bool any_filter(const App& app) {
  return std::ranges::any_of(app.list.list_state.filters,
                             [](const auto& f) { return f.has_value(); });
}

Entries column_entries(const App& app) {
  Entries out;
  for (std::size_t c = 0; c < list::kColumns; ++c) {
    out.push_back(Item{chrome::label(chrome::escape_marks(i18n::tc("column", kColumnNames[c]))),
                       Cmd::at(K::ToggleColumn, c), c != 0, app.list.list_state.visible[c]});
  }
  out.push_back(Separator{});
  out.push_back(Item{"Clear all &filters", K::ClearFilters, any_filter(app)});
  out.push_back(Item{"&Reset columns", K::ResetColumns});
  return out;
}

Entries blank_entries(const App& app) {
  const auto sort = app.list.list_state.sort;
  return {
      Item{"Add &new download...", K::AddUrl},
      Separator{},
      Item{"Select &all", K::SelectAll, !app.shown_ids().empty()},
      app.arrange_menu(sort ? std::optional(sort->first) : std::nullopt,
                       !sort ? 2 : (sort->second ? 0 : 1)),
      Item{"Clear all &filters", K::ClearFilters, any_filter(app)},
      Separator{},
      Item{"&Delete All Completed", K::DeleteCompleted,
           std::ranges::any_of(app.list.items,
                               [](const auto& i) { return i.status == model::Status::Complete; })},
  };
}

// Disabled entries carry no command.
MenuEntry maybe(std::string_view caption, bool enabled, Cmd cmd) {
  return Item{caption, enabled ? std::move(cmd) : Cmd(K::None), enabled};
}

Entries queue_node_entries(const App& app, std::optional<std::size_t> index) {
  const queue::Queue* q =
      index && *index < app.list.queues.size() ? &app.list.queues[*index] : nullptr;
  const std::size_t i = index.value_or(0);
  const bool running = q && q->running;
  return {
      maybe("Start now", q && !running, Cmd::at(K::StartQueue, i)),
      maybe("Stop", running, Cmd::at(K::StopQueue, i)),
      Separator{},
      maybe("Edit queue", q, Cmd::at(K::EditQueue, i)),
      maybe("Schedule", q, Cmd::at(K::ScheduleQueue, i)),
      Separator{},
      maybe("Delete", q && i >= queue::kFirstDeletableQueue && !running,
            Cmd::at(K::DeleteQueue, i)),
      Separator{},
      Item{"Create new queue", K::NewQueue},
  };
}

Entries node_entries(const App& app, const std::optional<View>& node) {
  if (!node) return queue_node_entries(app, std::nullopt);
  if (const auto* q = std::get_if<View::Queue>(&node->value))
    return queue_node_entries(app, static_cast<std::size_t>(q->id));
  std::optional<model::Category> c;
  if (const auto* cat = std::get_if<View::Cat>(&node->value)) c = cat->category;
  if (const auto* u = std::get_if<View::Unfinished>(&node->value)) c = u->category;
  if (const auto* f = std::get_if<View::Finished>(&node->value)) c = f->category;
  const model::Category cat = c.value_or(model::Category{});
  const bool builtin_kept =
      c && (*c == model::Category::Tag::General || *c == model::Category::Tag::Torrents);
  return {
      maybe("Browse", c.has_value(), Cmd::of(K::Browse, cat)),
      maybe("Properties", c.has_value(), Cmd::of(K::CategoryProps, cat)),
      Separator{},
      Item{"Add category", K::AddCategory},
      maybe("Delete", c && !builtin_kept, Cmd::of(K::DeleteCategory, cat)),
  };
}

}  // namespace

std::string popup_name(const PendingPopup& popup) {
  return "popup-" + std::to_string(popup.serial);
}

Entries App::queue_drop(bool start) const {
  Entries out;
  for (std::size_t q = 0; q < list.queues.size(); ++q) {
    const std::string caption =
        kiln_i18n::fill(i18n::t(start ? "Start {queue}" : "Stop {queue}"),
                        {{"queue", chrome::escape_marks(i18n::t(list.queues[q].name))}});
    out.push_back(Item{chrome::label(caption), Cmd::at(start ? K::StartQueue : K::StopQueue, q)});
  }
  return out;
}

MenuEntry App::arrange_menu(std::optional<std::size_t> column, int direction) const {
  const bool sorted = direction != 2;
  const auto by = [&](std::string_view caption, std::size_t c) {
    return Item{caption, Cmd::arrange(c), true, sorted && column == c};
  };
  return Sub{
      "Arrange files",
      {Item{"By &Order Of Addition", Cmd::arrange(std::nullopt), true, !sorted},
       by("By &File Name", 0), by("By &Size", 2), by("By Stat&us", 3), by("By &Time Left", 4),
       by("By Transfer &Rate", 5), by("By &Last Try Date", 6), by("By Date &Added", 8),
       by("By &Description", 7), Item{"By Save &Path", K::None, false},
       Item{"By R&eferer", K::None, false}, Item{"By Parent &Web Page", K::None, false}}};
}

Entries App::popup_entries(const PendingPopup& request) const {
  switch (request.kind) {
    case PopupKind::column:
      return column_entries(*this);
    case PopupKind::list:
      return request.on_row ? item_entries(true, request.row) : blank_entries(*this);
    case PopupKind::queue:
      return queue_drop(request.start);
    case PopupKind::torrent:
      return {Item{"Open &torrent file...", K::OpenTorrentFile},
              Item{"Add &magnet link...", K::AddMagnet},
              Item{"&RSS feeds...", Cmd::with(K::RssFeeds, false)}, Separator{},
              Item{"Torrent setti&ngs...", K::TorrentSettings}};
    case PopupKind::drop_target:
      return {Item{"Show Skerry Download Manager", K::ShowMain},
              Item{"&Add new download", K::AddUrl}, Separator{},
              Item{"Hide drop target", K::ToggleDropTarget}};
    case PopupKind::node:
      return node_entries(*this, request.node);
  }
  return {};
}

void App::open_popup(PendingPopup request) {
  request.serial = ++popup_serial;
  popup = std::move(request);
}

void App::drop_target_menu(float x, float y) {
  if (links.ctx) {
    if (const tk::ViewportState* root = links.ctx->find_viewport(tk::Context::root_id());
        root && root->info().inner_rect) {
      x -= root->info().inner_rect->min.x;
      y -= root->info().inner_rect->min.y;
    }
  }
  open_popup(PendingPopup{.kind = PopupKind::drop_target, .x = x, .y = y});
}

}  // namespace skerrydownloadmanager::app
