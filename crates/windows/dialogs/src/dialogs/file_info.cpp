// The file information window's record: how it opens, what the probe's answer changes, and the
// operations the dialog pass calls on it.
#include "skerrydownloadmanager/dialogs/file_info.hpp"

#include "jvr_engine/download/request_building.hpp"
#include "jvr_engine/naming/derive.hpp"
#include "jvr_engine/naming/sanitize.hpp"
#include "kiln_text/space.hpp"
#include "skerrydownloadmanager/model/texts.hpp"

namespace skerrydownloadmanager::dialogs {
namespace {

namespace fs = std::filesystem;
namespace naming = jvr_engine::naming;

// All three parts must match, so going from http to https on the same host already counts as
// another site.
bool same_origin(const jvr_engine::url::Url& a, const jvr_engine::url::Url& b) {
  return a.scheme() == b.scheme() && a.host() == b.host() && a.port() == b.port();
}

// The browser's name says something once cleaned: cleaning never gives an empty name, but a
// name of forbidden characters alone becomes underscores or the stand-in "download".
bool given_name_usable(std::string_view raw) {
  const std::string clean = naming::sanitize(raw);
  // A name cleaned to underscores alone, such as "___", says nothing about the file and is
  // refused.
  if (clean.find_first_not_of('_') == std::string::npos) return false;
  // "download" passes only if the browser really sent that word, spaces around it aside. If
  // cleaning put it there, the name is derived from the address instead.
  return clean != "download" || kiln_text::trim_unicode(raw) == "download";
}

}  // namespace

// The order of the steps follows what each needs: the address and login before the request, the
// name before the category, and the category before the folder in save_as.
FileInfo FileInfo::open(FileInfoStart from) {
  FileInfo f;
  f.request_for = std::move(from.request_for);
  f.runtime = std::move(from.runtime);
  f.repaint = from.repaint;
  f.place = SaveAsPlace(from.repaint);
  f.command = std::move(from.command);
  f.login = std::move(from.login);
  f.replaces = std::move(from.replaces);
  f.url = std::move(from.url);
  f.route = std::move(from.route);
  const bool browser = debrid::browser_started(f.command);
  if (f.request_for) f.request = f.request_for(f.url, f.login, f.command, browser);
  f.route_label = f.route.through(f.url);

  std::string name;
  if (f.command.name && given_name_usable(*f.command.name))
    name = naming::sanitize(*f.command.name);
  const bool given = !name.empty();
  if (!given) {
    // Without a usable name from the browser, one is worked out from the address, helped by the
    // content type and the video's title when the command has them.
    naming::NameHints hints;
    if (f.command.mime) hints.content_type = *f.command.mime;
    if (f.command.video_title) hints.title = *f.command.video_title;
    name = naming::sanitize(naming::answer_name(f.url, hints));
  }
  f.category = model::Category::of(name);
  f.download_root = std::move(from.download_root);
  f.category_dirs = std::move(from.category_dirs);
  f.folder_history = std::move(from.folder_history);
  f.save_as =
      f.place.name_in(model::category_folder(f.category, f.download_root, f.category_dirs), name);
  // A name from the browser stands in for the probe: the facts are filled in from the command and
  // no request is sent. The slot stays empty, and take_answer returns early because answer is
  // already set.
  if (given) {
    ProbeFacts info{.size = f.command.size, .url = f.url, .name = name};
    if (f.command.final_url)
      // Only an address the engine could fetch itself stands for the download.
      if (auto final_url = jvr_engine::url::Url::parse(*f.command.final_url);
          final_url && jvr_engine::download::supported(*final_url))
        info.url = *final_url;
    f.answer = std::move(info);
    f.probe = std::make_shared<ProbeSlot>();
  } else {
    f.probe = start_probe(f.runtime, f.repaint, f.url, f.request);
  }
  f.url_text = f.url.str();
  f.remember = from.remember;
  f.direct = browser;
  return f;
}

// Can be called on every pass: it does nothing until the probe has put a result in its slot, and
// nothing more once answer is set.
void FileInfo::take_answer() {
  if (answer || !probe) return;
  std::optional<Probed> got;
  {
    std::lock_guard lock(probe->lock);
    // The exchange empties the slot, so a result is taken once. The lock covers just this step,
    // which keeps the probe from waiting while the names are worked out.
    got = std::exchange(probe->result, std::nullopt);
  }
  if (!got) return;
  // A failure is kept as its text. The name, category and folder stay as guessed, and probed()
  // stays false.
  if (auto* error = std::get_if<std::string>(&*got)) {
    answer = std::move(*error);
    return;
  }
  auto& probed = std::get<ProbeAnswer>(*got);
  kept = std::move(probed.kept);
  answer = probed.facts;
  // A name or folder the user has settled on outlasts the probe. Otherwise the category is chosen
  // again from the probed name, and the folder with it.
  if (!name_chosen) {
    category = model::Category::of(probed.facts.name);
    save_as = place.name_in(model::category_folder(category, download_root, category_dirs),
                            probed.facts.name);
  }
}

bool FileInfo::probed() const {
  return answer && std::holds_alternative<ProbeFacts>(*answer);
}

// Empty in two cases: no successful answer yet, or an answer that doesn't give the size.
std::optional<std::uint64_t> FileInfo::size() const {
  if (!probed()) return std::nullopt;
  return std::get<ProbeFacts>(*answer).size;
}

bool FileInfo::name_guessed() const {
  return !name_chosen && !probed();
}

bool FileInfo::folder_found() {
  const int found = place.follow(save_as);
  // 1 means found. 2 leads on to asking about the current text, unless that text has been asked
  // about already; without that test each pass would put the same question again.
  if (found != 2) return found == 1;
  if (place.asked_text() == save_as) return false;
  const fs::path d = dest();
  place.ask(PlaceAsk{d.parent_path(), d.filename().string(), false}, save_as);
  return place.follow(save_as) == 1;
}

std::optional<std::pair<model::Category, std::string>> FileInfo::remembered() const {
  if (!remember) return std::nullopt;
  return std::pair{category, fs::path(save_as).parent_path().string()};
}

std::string FileInfo::file_name_of_save_as() const {
  return fs::path(save_as).filename().string();
}

void FileInfo::set_category(const model::Category& chosen) {
  category = chosen;
  save_as = place.name_in(model::category_folder(category, download_root, category_dirs),
                          file_name_of_save_as());
}

void FileInfo::set_folder(std::string_view folder) {
  save_as = place.name_in(resolve_path(folder), file_name_of_save_as());
  // From here on neither the probe's answer nor an edited address replaces save_as.
  name_chosen = true;
}

// The old answer has to go, or take_answer would never read the new slot. The request must be up
// to date before this call, as the probe is started with it.
void FileInfo::look_again() {
  route_label = route.through(url);
  probe = start_probe(runtime, repaint, url, request);
  answer.reset();
  kept.reset();
}

void FileInfo::url_edited() {
  auto parsed = model::parse_address(url_text);
  // A bad address only raises the flag. The previous address, request and probe stay in force
  // until the text can be used.
  if (!parsed || !jvr_engine::download::supported(*parsed)) {
    bad_address = true;
    return;
  }
  bad_address = false;
  // An edit that comes to the same address in the end keeps the current probe and its answer.
  if (parsed->str() == url.str()) return;
  const bool browser = debrid::browser_started(command);
  if (!name_chosen) {
    const std::string name = naming::sanitize(naming::answer_name(*parsed, {}));
    category = model::Category::of(name);
    save_as = place.name_in(model::category_folder(category, download_root, category_dirs), name);
  }
  // Must be worked out before url is overwritten below, as it compares the old address with the
  // new.
  const bool moved = !same_origin(*parsed, url);
  if (moved) {
    command.cookies.reset();
    command.referer.reset();
    command.page_url.reset();
    // A login belongs to its own site: the new one gets its saved login, never the old one's.
    login.reset();
  }
  // These describe the old address and go even when the site stays the same: a kept size or POST
  // body would be applied to a different file.
  command.name.reset();
  command.size.reset();
  command.mime.reset();
  command.final_url.reset();
  command.post.reset();
  command.post_type.reset();
  // Cleared before request_for is called, because the new request is built with this flag.
  if (browser) direct = false;
  url = std::move(*parsed);
  if (request_for) {
    request = request_for(url, login, command, direct);
  } else {
    // With no function to build a new request, the existing one is trimmed instead: the body and
    // its type go in every case, the cookies and referrer only when the site has changed.
    request.options.post.reset();
    request.headers.remove("Content-Type");
    if (moved) {
      request.headers.remove("Cookie");
      request.headers.remove("Referer");
    }
  }
  look_again();
}

}  // namespace skerrydownloadmanager::dialogs
