// The menu bar's five menus.
#include <algorithm>
#include <array>

#include "app/core/has_job.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/i18n/numbers.hpp"
#include "skerrydownloadmanager/renderer/live.hpp"
#include "skerrydownloadmanager/scale/scale.hpp"

#include "jvr_toolkit/context.hpp"

namespace skerrydownloadmanager::app {
namespace {

using K = Cmd::Kind;
using Item = MenuEntry::Item;
using Radio = MenuEntry::Radio;
using Sub = MenuEntry::Sub;
using Separator = MenuEntry::Separator;

Entries tasks_menu(const App& app) {
  return {
      Item{"&Add new download", K::AddUrl},
      Item{"Open &torrent file...", K::OpenTorrentFile},
      Item{"Add &magnet link...", K::AddMagnet},
      Item{"Torrent setti&ngs...", K::TorrentSettings},
      Item{"Add &batch download", K::Batch},
      Item{"Add batch download from &clipboard", K::BatchClipboard},
      Item{"Download &video from a page...", K::VideoPage},
      Item{"&Link grabber...", K::LinkGrabber},
      Item{"&RSS feeds...", Cmd::with(K::RssFeeds, false)},
      Separator{},
      Item{"Show &drop target", K::ToggleDropTarget, true, app.list.settings.drop_target},
      Separator{},
      Sub{"E&xport",
          {Item{"To &IDM export file...", Cmd::with(K::Export, true)},
           Item{"To &text file...", Cmd::with(K::Export, false)}},
          !app.list.items.empty()},
      Sub{"&Import",
          {Item{"From &IDM export file...", Cmd::with(K::Import, true)},
           Item{"From &text file...", Cmd::with(K::Import, false)}}},
      Separator{},
      Item{"&Exit", K::Exit},
  };
}

Entries file_menu(const App& app, std::optional<std::uint64_t> row) {
  const std::vector<const model::Item*> chosen = app.chosen(row);
  const auto any = [&](auto pred) { return std::ranges::any_of(chosen, pred); };
  const bool some_job = any([](const model::Item* i) { return has_job(*i); });
  const bool some_idle = any([](const model::Item* i) { return !has_job(*i); });
  const bool resumable = any([](const model::Item* i) {
    using S = model::Status;
    return !has_job(*i) && (i->status == S::Queued || i->status == S::Stopped ||
                            i->status == S::Error || (i->status == S::Complete && i->gallery));
  });
  bool redownload = false;
  if (app.list.selection.selected.size() == 1) {
    auto* it = app.item(app.list.selection.selected[0]);
    redownload = it && !has_job(*it) && !it->torrent && !it->video;
  }
  return {
      Item{"&Stop Download", K::Stop, some_job},
      Item{"&Remove", K::Remove, some_idle},
      Item{"Remove with &files", K::RemoveWithFiles, some_idle},
      Item{"&Download Now", K::Resume, resumable},
      Item{"R&edownload", K::Redownload, redownload},
  };
}

Entries downloads_menu(const App& app) {
  const bool some_job = std::ranges::any_of(app.list.items, has_job);
  const bool some_done = std::ranges::any_of(
      app.list.items, [](const model::Item& i) { return i.status == model::Status::Complete; });
  const bool on = app.list.settings.speed_limit_on;
  return {
      Item{"&Pause All", K::StopAll, some_job},
      Item{"&Stop All", K::StopAll, some_job},
      Separator{},
      Item{"&Delete All Completed", K::DeleteCompleted, some_done},
      Separator{},
      Item{"Find (Ctrl-F)", K::Find},
      Item{"Find Next (F3)", K::FindNext},
      Item{"Select &all", K::SelectAll, !app.shown_ids().empty()},
      Separator{},
      Item{"S&cheduler", K::Scheduler},
      Sub{"Start &queue", app.queue_drop(true)},
      Sub{"S&top queue", app.queue_drop(false)},
      Separator{},
      Sub{"Speed &Limiter",
          {Item{"Turn o&n", K::LimiterOn, true, on}, Item{"Turn of&f", K::LimiterOff, true, !on},
           Separator{}, Item{"S&ettings...", K::LimiterSettings}}},
      Separator{},
      Item{"&Options", K::Options},
  };
}

struct BuiltinTheme {
  std::string_view caption;
  std::string_view id;
};
constexpr std::array<BuiltinTheme, 10> kThemes = {{{"Classic", "classic"},
                                                   {"Native", "native"},
                                                   {"High contrast", "high-contrast"},
                                                   {"Metro", "metro"},
                                                   {"Adwaita", "adwaita"},
                                                   {"Breeze", "breeze"},
                                                   {"Luna", "luna"},
                                                   {"Aero", "aero"},
                                                   {"Aqua", "aqua"},
                                                   {"Emerald", "emerald"}}};
// The built-ins are split after the first three.
constexpr std::size_t kPlainThemes = 3;

Entries theme_entries(const App& app) {
  Entries out;
  const auto choice = [&](std::string_view caption, std::string_view id) {
    out.push_back(
        Radio{caption, Cmd::named(K::Theme, std::string(id)), true, app.list.settings.theme == id});
  };
  for (std::size_t i = 0; i < kThemes.size(); ++i) {
    if (i == kPlainThemes) out.push_back(Separator{});
    choice(kThemes[i].caption, kThemes[i].id);
  }
  bool first_file = true;
  for (const themefile::Entry& row : app.list.theme_files) {
    if (!row.path) continue;
    if (std::exchange(first_file, false)) out.push_back(Separator{});
    const bool pywal = row.id == "pywal" && row.name == "pywal";
    choice(pywal ? "pywal" : chrome::label(row.name), chrome::label(row.id));
  }
  out.push_back(Separator{});
  out.push_back(Item{"Add a theme file…", K::AddThemeFile});
  out.push_back(Item{"Open themes folder", K::OpenThemesFolder});
  return out;
}

Entries size_entries(const App& app) {
  const std::uint16_t current = scale::of_zoom(app.links.ctx ? app.links.ctx->zoom() : 1.0F);
  Entries out;
  for (const std::uint16_t step : scale::kSteps) {
    out.push_back(Radio{chrome::label(i18n::percent(double(step) / 100, 0)),
                        Cmd::interface_size(step), true, current == step});
  }
  return out;
}

Entries view_menu(const App& app) {
  const bool smooth = app.list.settings.smooth_text;
  const auto sort = app.list.list_state.sort;
  return {
      Item{app.main_window.show_categories ? "Hide &categories" : "Show &categories",
           K::ToggleCategories},
      app.arrange_menu(sort ? std::optional(sort->first) : std::nullopt,
                       !sort ? 2 : (sort->second ? 0 : 1)),
      Sub{"Toolbar", {}, false},
      Sub{"&Tray icon", {}, false},
      Item{"C&ustomize URL List...", K::None, false},
      Item{"Dark Mode support", K::ToggleDarkMode, true, app.list.settings.dark_mode_support},
      Item{"Always dark", K::ToggleAlwaysDark, true, app.list.settings.always_dark},
      Sub{"Theme", theme_entries(app)},
      Sub{"&Interface size", size_entries(app)},
      Sub{"Te&xt",
          {Radio{"&Smooth", Cmd::with(K::SmoothText, true), true, smooth},
           Radio{"&Classic", Cmd::with(K::SmoothText, false), true, !smooth}}},
      Sub{"Draw with", draw_with_entries(draw_state(app.list.settings.renderer))},
      Sub{"Font", {}, false},
      Separator{},
      Item{"&Language...", K::ChooseLanguage},
  };
}

Entries help_menu() {
  const auto page = [](std::string_view name) {
    return Cmd::named(K::HelpPage, std::string(name));
  };
  return {
      Item{"H&elp contents", page("README.md")},
      Item{"&Tutorials", page("README.md#tutorials")},
      Item{"&Scheduler and queues", page("queues-and-scheduler.md")},
      Item{"&Video downloads", page("video.md")},
      Item{"&Keyboard shortcuts", K::Shortcuts},
      Separator{},
      Item{"Skerry Download Manager &Home Page", page("")},
      Item{"&Report a problem", K::ReportProblem},
      Separator{},
      Item{"Check for &updates...", K::CheckUpdates},
      Separator{},
      Item{"&About Skerry Download Manager", K::About},
      Item{"Tell a &friend", K::TellFriend},
      Item{"&Rate on the Chrome Web Store", K::RateInStore},
      Item{"Support Skerry &Download Manager", K::Support},
  };
}

// The graphics-card way stands where the Windows build has Direct3D, the software adapter where
// it has WARP.
std::string_view gpu_reason(renderer::Why why) {
  switch (why) {
    case renderer::Why::NoAdapter:
      return "No graphics card here has a driver for it";
    case renderer::Why::NoFirstFrame:
      return "Its first frame didn't show within 10 seconds";
    case renderer::Why::EndedEarly:
      return "Its last start ended before its first frame";
    case renderer::Why::LostTwice:
      return "The graphics card was lost twice in 10 minutes";
    default:
      return "It couldn't start: the log says why";
  }
}

std::string_view gl_reason(renderer::Why why) {
  switch (why) {
    case renderer::Why::NoFirstFrame:
      return "OpenGL's first frame didn't show within 10 seconds";
    case renderer::Why::EndedEarly:
      return "OpenGL's last start ended before its first frame";
    case renderer::Why::TooOld:
      return "OpenGL here is too old to draw JVR";
    case renderer::Why::FrozeInDriver:
      return "OpenGL froze inside the graphics driver here";
    default:
      return "OpenGL didn't start here";
  }
}

}  // namespace

DrawState draw_state(std::optional<renderer::Api> setting) {
  DrawState s;
  s.opengl_chosen = setting == renderer::Api::OpenGl;
  s.running = renderer::running();
  s.software = s.running == renderer::Api::Direct3D && renderer::software_adapter();
  s.gpu_failure = renderer::gpu_failure();
  s.gl_failure = renderer::gl_failure();
  return s;
}

Entries draw_with_entries(const DrawState& s) {
  using renderer::Api;
  const Api chosen = s.opengl_chosen ? Api::OpenGl : Api::Direct3D;
  Entries out{
      Radio{"OpenGL (graphics card)", Cmd::draw_with(Api::Direct3D), true, !s.opengl_chosen},
      Radio{"OpenGL", Cmd::draw_with(Api::OpenGl), true, s.opengl_chosen},
  };
  const bool warp = s.software;
  if (!warp && !(s.running && *s.running != chosen)) return out;
  const std::optional<renderer::Why> gpu = chosen == Api::Direct3D ? s.gpu_failure : std::nullopt;
  const std::optional<renderer::Why> gl =
      s.running == Api::Direct3D && (s.opengl_chosen || warp) ? s.gl_failure : std::nullopt;
  const auto line = [&](std::string_view text) { out.push_back(Item{text, K::None, false}); };
  out.push_back(Separator{});
  if (gpu == renderer::Why::NoAdapter && warp) {
    line("OpenGL (software): this graphics card has no OpenGL driver");
  } else if (!gpu && warp) {
    line("OpenGL (graphics card) draws with OpenGL (software)");
  } else if (!gpu && !gl) {
    line("Applies the next time JVR starts");
  } else if (gpu) {
    line(warp ? "OpenGL (graphics card) draws with OpenGL (software)"
              : "OpenGL (graphics card) didn't start here: OpenGL draws");
    line(gpu_reason(*gpu));
  }
  if (gl) line(gl_reason(*gl));
  return out;
}

Entries App::menu_entries(std::size_t which, std::optional<std::uint64_t> row) const {
  switch (which) {
    case 0:
      return tasks_menu(*this);
    case 1:
      return file_menu(*this, row);
    case 2:
      return downloads_menu(*this);
    case 3:
      return view_menu(*this);
    default:
      return help_menu();
  }
}

}  // namespace skerrydownloadmanager::app
