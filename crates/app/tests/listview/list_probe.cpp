// Test-only: one window with the download list over a list file, printing each frame's result
// record that asks for something (with the sort and the order then) and, on exit, the layout.
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "jvr_ipc/api.hpp"
#include "jvr_platform/data_dir.hpp"
#include "jvr_toolkit/host.hpp"
#include "jvr_toolkit/text/layer.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/list/show.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/theme/fonts.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/painter.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"

namespace {

namespace sdm = skerrydownloadmanager;
namespace list = sdm::list;
namespace sel = sdm::selection;
using Json = nlohmann::json;

// Runs the download list in a real window and turns what it reports into lines of JSON on standard
// output. main reads the flags, loads the list file and hands both to a Probe. Its ui() draws one
// frame, applies the returned selection event and passes the result to report(), which stays
// silent on frames where nothing was asked for and nothing it tracks changed. The list state and
// the selection live in app_->list and carry over from frame to frame, so the frame lines must be
// read in order.
struct Options {
  std::string list_file;
  std::string lang = "en";
  bool rtl = false;
  std::size_t rows = 0;  // extra generated rows, for the screen-reader window
  // Negative means that no scroll was asked for, since row 0 is a valid target.
  float scroll_to = -1;
};

// No sort is written as null and a sort as a pair such as [2,true], so the key is there either
// way.
Json sort_json(const std::optional<std::pair<std::size_t, bool>>& sort) {
  return sort ? Json::array({sort->first, sort->second}) : Json(nullptr);
}

Json layout_json(const list::Layout& l) {
  return {{"order", l.order},
          {"widths", l.widths},
          {"visible", l.visible},
          {"sort", l.sort ? Json::array({l.sort->first, l.sort->second}) : Json(nullptr)},
          {"status_fits", l.status_fits ? Json(*l.status_fits) : Json(nullptr)}};
}

Json select_json(const sel::Event& e) {
  return std::visit(
      [](const auto& v) -> Json {
        using T = std::decay_t<decltype(v)>;
        // Braces around pairs that start with a string make the JSON library build an object, so a
        // click on row 3 gives {"only":3}.
        if constexpr (std::is_same_v<T, sel::Click>) return {{"only", v.row}};
        if constexpr (std::is_same_v<T, sel::Toggle>) return {{"toggle", v.row}};
        if constexpr (std::is_same_v<T, sel::Extend>) return {{"range", v.row}, {"add", v.keep}};
        if constexpr (std::is_same_v<T, sel::Focus>) return {{"focus", v.row}};
        if constexpr (std::is_same_v<T, sel::Marquee>)
          return {{"band", v.rows}, {"add", v.additive}};
        if constexpr (std::is_same_v<T, sel::MarqueeEnd>) return "end band";
        if constexpr (std::is_same_v<T, sel::All>) return "all";
        // The branches above have no else, so this is compiled for each alternative and reached by
        // those that matched none of them.
        return "clear";
      },
      e);
}

class Probe : public tk::App {
 public:
  // The body reads options_ and not the parameter, which has been moved from by then.
  Probe(Options options, std::unique_ptr<sdm::app::App> app, tk::Context& ctx)
      : options_(std::move(options)), app_(std::move(app)) {
    sdm::theme::add_script_fallback(ctx);
    sdm::theme::load_fonts_for(ctx, options_.lang, false);
    sdm::theme::classic_text_for(ctx, options_.lang, false, options_.rtl);
  }
  // The body runs before the members are destroyed, so app_ can still be read here.
  ~Probe() override {
    std::printf("layout %s\n", layout_json(app_->list.list_state.layout()).dump().c_str());
    std::fflush(stdout);
  }

  // The flags and the focus are taken from the selection before the list is drawn, and the event
  // the draw returns is applied after it. A click therefore shows in the flags of the next frame.
  void ui(tk::Ui& ui) override {
    const tk::Rect inner = ui.info().inner_rect.value_or(tk::Rect{{}, {640, 240}});
    const float w = inner.width(), h = inner.height();
    sdm::winui::solid(ui, {{0, 0}, {w, h}},
                      sdm::winui::look().palette()[sdm::palette::Role::window]);
    auto [ids, rows] = app_->list_rows();
    // Sized in full before pointers to its elements go into rows, because growing it later would
    // leave them dangling. It must also outlive the show() call. Each extra row starts as a copy
    // of the first real row, or as a default one when the list is empty.
    std::vector<list::Row> extras(options_.rows, rows.empty() ? list::Row{} : *rows.front());
    for (std::size_t i = 0; i < options_.rows; ++i) {
      extras[i].cells.set(0, "file-" + std::to_string(i) + ".bin");
      rows.push_back(&extras[i]);
      // ids and rows run in parallel, so both grow together. Three extra rows get the ids 1000,
      // 1001 and 1002.
      ids.push_back(1000 + i);
    }
    // Done in one frame only; repeating it would pull the list back after each later scroll. The
    // cast drops a fraction, so 12.9 means row 12.
    if (options_.scroll_to >= 0 && !scrolled_) {
      app_->list.list_state.scroll_to = static_cast<std::size_t>(options_.scroll_to);
      scrolled_ = true;
    }
    std::vector<bool> flags(rows.size());
    // Stays empty when the cursor's id is not among the rows listed now.
    std::optional<std::size_t> focus;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      flags[i] = app_->list.selection.contains(ids[i]);
      if (app_->list.selection.cursor == ids[i]) focus = i;
    }
    // std::vector<bool> packs its bits and cannot be viewed as a span of bool, hence the copy. The
    // span's length is flags.size(), so the additional element is never part of it.
    std::unique_ptr<bool[]> selected(new bool[flags.size() + 1]);
    for (std::size_t i = 0; i < flags.size(); ++i)
      selected[i] = flags[i];
    list::Result result;
    {
      // The inner block ends the surface's lifetime before the rest of the frame runs; result is
      // declared outside so that it survives.
      auto surface = sdm::winui::Surface::enter_if(options_.rtl, 0, w);
      result = list::show(ui, {{8, 8}, {w - 8, h - 8}}, app_->list.list_state, rows,
                          std::span<const bool>(selected.get(), flags.size()), focus, ids,
                          app_->list.items);
    }
    if (result.select) app_->list.selection.apply(*result.select, ids);
    report(result);
    // Counts the frames in which the text layer was settled, not necessarily in a row. The first
    // makes it 1 and asks for another frame, the second makes it 2 and brings the label, and from
    // 3 on no repaint is asked for here.
    if (tk::text::TextLayer::of(ui.context()).settled()) ++settled_;
    if (settled_ > 0 && settled_ < 3) ui.request_repaint();
    if (settled_ >= 2) {
      // The empty rectangle takes no room in the window; the response is only there to carry the
      // label.
      tk::Response r =
          ui.interact({}, tk::Id::with(ui.viewport_id(), "probe-fonts"), tk::Sense::hover());
      ui.describe(r, {.role = tk::Role::label, .label = "fonts settled"});
    }
  }

 private:
  void report(const list::Result& r) {
    Json line;
    if (r.open_row) line["open_row"] = *r.open_row;
    if (r.enter_row) line["enter_row"] = *r.enter_row;
    if (r.properties_row) line["properties_row"] = *r.properties_row;
    if (r.menu) {
      line["menu"] = {{"row", r.menu->row ? Json(*r.menu->row) : Json("empty area")},
                      {"x", r.menu->x},
                      {"y", r.menu->y}};
    }
    if (r.select) line["select"] = select_json(*r.select);
    if (r.header_menu) line["header_menu"] = {r.header_menu->x, r.header_menu->y};
    const auto layout = app_->list.list_state.layout();
    const auto& st = app_->list.list_state;
    // Indexed by the numeric value of the drag kind, so the names must stay in the enum's order
    // and a new kind needs an entry here.
    static constexpr const char* kDrags[] = {"none", "resizing", "pressed", "moving"};
    const std::string drag = kDrags[static_cast<int>(st.header_drag.kind)];
    const bool box = st.filter_popup.has_value();
    // line is still null when the result asked for nothing, and empty() is true for null.
    if (line.empty() && layout == last_ && drag == last_drag_ && box == last_box_) return;
    last_ = layout;
    last_drag_ = drag;
    last_box_ = box;
    // Added only after the test above, which would otherwise never find line empty. The band is
    // not compared there, so its start alone prints no frame.
    line["drag"] = drag;
    line["band"] = st.band_start.has_value();
    line["box"] = box;
    line["sort"] = sort_json(app_->list.list_state.sort);
    line["layout"] = layout_json(layout);
    line["selected"] = app_->list.selection.selected;
    std::printf("frame %s\n", line.dump().c_str());
    std::fflush(stdout);
  }

  Options options_;
  std::unique_ptr<sdm::app::App> app_;
  list::Layout last_;
  std::string last_drag_ = "none";
  bool last_box_ = false;
  int settled_ = 0;
  bool scrolled_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    // Null for the last argument, so a trailing --list without a file is reported as an unknown
    // option.
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (flag == "--rtl") {
      o.rtl = true;
    } else if (value && flag == "--list") {
      o.list_file = argv[++i];
    } else if (value && flag == "--lang") {
      o.lang = argv[++i];
    } else if (value && flag == "--rows") {
      o.rows = std::stoul(argv[++i]);
    } else if (value && flag == "--scroll-to") {
      o.scroll_to = std::stof(argv[++i]);
    } else {
      std::fprintf(stderr, "list-probe: unknown option %s\n", flag.c_str());
      return 2;
    }
  }
  if (o.list_file.empty()) {
    std::fprintf(stderr, "list-probe: --list needs a list file\n");
    return 2;
  }
  // The program's own files go to a folder of this run, never beside the list read.
  char data[] = "/tmp/list-probe-XXXXXX";
  // mkdtemp writes the folder's name over the X's in place, so data has to be a writable array.
  if (!mkdtemp(data)) return 3;
  jvr_platform::set_data_dir(data);
  if (o.rtl) sdm::winui::force_interface(sdm::winui::Interface{o.lang, true});
  sdm::theme::set(sdm::palette::classic());
  auto loaded = sdm::store::load_from(o.list_file);
  tk::RunOptions run;
  run.root = tk::window_builder()
                 .with_title("list-probe")
                 .with_position({0, 0})
                 .with_inner_size({640, 240});
  auto result = tk::run(
      run, [&](tk::CreationContext& cc) -> std::expected<std::unique_ptr<tk::App>, std::string> {
        // loaded is moved into the app, so this factory is good for one call.
        auto [sender, receiver] = jvr_ipc::make_channel<jvr_ipc::Incoming>();
        auto app =
            sdm::app::App::make(std::make_shared<tk::Context>(), nullptr, std::move(receiver),
                                jvr_ipc::Sink(sender, [] {}), std::move(loaded), 0);
        return std::make_unique<Probe>(o, std::move(app), cc.context);
      });
  if (!result) {
    std::fprintf(stderr, "list-probe: %s\n", result.error().c_str());
    return 3;
  }
  return 0;
}
