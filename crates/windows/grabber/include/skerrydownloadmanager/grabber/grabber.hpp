#pragma once
// The link grabber's state: links gathered from the browser, pages and lists, grouped into
// packages, looked up online and handed back as the packages the user picked. It belongs to
// the UI thread; checks and page reads report through slots it takes in once a frame.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "jvr_engine/url/url.hpp"
#include "jvr_toolkit/images.hpp"
#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/categories/category.hpp"
#include "skerrydownloadmanager/dialogs/outcome.hpp"
#include "skerrydownloadmanager/transfer/transfer.hpp"
#include "skerrydownloadmanager/winui/painted_rows.hpp"

namespace skerrydownloadmanager::grabber {

struct LinkState {
  struct NotLookedUp {};
  struct Checking {};
  struct Online {};
  struct Offline {
    std::uint16_t status = 0;
  };
  struct NeedsLogin {};
  struct Busy {};
  struct Failed {
    std::string text;
  };
  std::variant<NotLookedUp, Checking, Online, Offline, NeedsLogin, Busy, Failed> value;

  template <class V>
  bool is() const {
    return std::holds_alternative<V>(value);
  }
};

// What a check learnt of an address that answered.
struct Answer {
  std::optional<std::uint64_t> size;
  std::string name;
  bool page = false;
};

// Written once by a background task, taken by the UI thread.
template <class T>
struct Slot {
  std::mutex lock;
  std::optional<T> value;
  bool taken = false;  // the UI thread took the value: the task is over
};
using CheckSlot = Slot<std::variant<Answer, LinkState>>;
using ReadSlot = Slot<std::vector<transfer::Imported>>;

struct Link {
  transfer::Imported row;
  jvr_engine::url::Url url;
  std::string name;
  LinkState state;
  model::Category category;
  std::size_t package = 0;
  std::optional<std::uint64_t> size;
  std::shared_ptr<CheckSlot> check;
  std::shared_ptr<ReadSlot> read;
  bool picked = true;
  bool listed = false;
  bool magnet = false;
  bool page = false;
  // An address inside the user's network found through a page outside it: never looked up or
  // read by itself.
  bool guarded = false;

  bool is_page() const;
};

struct Package {
  std::string name;
  std::string folder;
  std::string password;
  bool folder_edited = false;
  bool extract = false;
  bool extract_edited = false;
  bool delete_archives = false;
  bool open = true;
};

// What groups links into one package.
struct Origin {
  struct Volumes {
    std::string host;
    std::string base;
  };
  struct Page {
    std::string text;
  };
  struct Named {
    std::string name;
  };
  struct Various {};
  struct Listed {};
  std::variant<Volumes, Page, Named, Various, Listed> value;

  static Origin of(const jvr_engine::url::Url& address, std::string_view name,
                   const std::optional<std::string>& referer);
  // The comparison key: the variant and its texts, a volume set's base name in lower case.
  std::string key() const;
  std::string package_name() const;
};

// One package handed back; `links` holds each link's row, name and size.
struct Picked {
  struct Entry {
    transfer::Imported row;
    std::string name;
    std::optional<std::uint64_t> size;
  };
  std::string name;
  std::filesystem::path folder;
  std::optional<std::string> password;
  std::vector<Entry> links;
  bool extract = false;
  bool delete_archives = false;
};

// A link whose check or read starts now.
struct Due {
  std::size_t index = 0;
  jvr_engine::url::Url url;
  transfer::Imported row;
};

// A package as the window shows it: its shown links, how many of them are ticked, and their
// total size once every one of them has a size.
struct Summary {
  std::size_t shown = 0;
  std::size_t picked = 0;
  std::optional<std::uint64_t> size;
};

// The list's rows of one frame, packages with their shown links under them when open.
struct View {
  struct Row {
    bool package = false;
    std::size_t index = 0;  // of the package or the link
  };
  std::vector<Row> rows;
  std::vector<Summary> summaries;
};

// The most checks at once, and the most against one host; the most page reads at once.
inline constexpr std::size_t kChecks = 8;
inline constexpr std::size_t kChecksPerHost = 4;
inline constexpr std::size_t kReads = 2;

class Grabber {
 public:
  Grabber(std::filesystem::path base_folder, model::CategoryDirs category_dirs, bool hide_pages,
          bool delete_default);

  // Adds the rows; `listed` holds the download list's addresses. Rows whose address does not
  // parse or that are here already are dropped.
  void add(const std::vector<transfer::Imported>& rows, const std::vector<std::string>& listed,
           std::string_view source);
  std::size_t package_for(const Origin& origin);
  void settle(const std::vector<std::size_t>& packages);
  // Moves the last parts of Info-ZIP sets into their parts' packages, adding the packages
  // changed to touched.
  void join_info_zip_ends(std::set<std::size_t>& touched);
  // Removes a package no link is in, keeping the links' and the origins' indices right.
  void drop_package(std::size_t index, std::set<std::size_t>& touched);
  // Marks the links taken as Checking with a fresh slot each; the caller starts their tasks.
  std::vector<Due> to_check();
  void take_answers();
  std::vector<Due> to_read();
  // The rows found on pages whose reads ended, in link order; those pages are unticked.
  std::vector<std::vector<transfer::Imported>> pages_read();
  void follow_categories();
  std::vector<Picked> picked() const;
  bool checking() const;
  bool shown(const Link& link) const;
  std::vector<Summary> shown() const;
  View view() const;
  // Example rows as if their checks had come back, for the window shown by name.
  void sample();

  // The window (grabber_window.cpp): open, done with whether to start, or closed.
  dialogs::Outcome<bool> show(tk::Ui& main);
  dialogs::Outcome<bool> body(tk::Ui& ui, float width, tk::Pos2 corner);
  void list(tk::Ui& ui, tk::Rect rect);

  std::vector<Package> packages;
  std::vector<Link> links;
  std::map<std::string, std::size_t> origins;
  std::string source;
  std::filesystem::path base_folder;
  model::CategoryDirs category_dirs;
  std::uint64_t categories_seen = 0;
  bool hide_pages = true;
  bool delete_default = false;
  std::size_t current = 0;
  bool typing = false;
  winui::PaintedRowsState list_state;
  std::shared_ptr<tk::Images> icons;
  // What the Package box edits while no package has a shown link.
  Package spare;
};

// The duplicate key: a magnet link by its info hash, anything else without its fragment.
jvr_engine::url::Url address_key(const jvr_engine::url::Url& address);
// A magnet link's shown name: its first "dn", else its info hash, else the whole address.
std::string magnet_name(const jvr_engine::url::Url& address);

}  // namespace skerrydownloadmanager::grabber
