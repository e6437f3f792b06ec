#pragma once
// "Enter new address to download": one address typed or pasted, with the earlier addresses a
// key away and the site's saved login filled in.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "jvr_engine/url/url.hpp"
#include "jvr_platform/clipboard.hpp"
#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"
#include "skerrydownloadmanager/model/new_download.hpp"

namespace skerrydownloadmanager::dialogs {

using LoginPair = std::pair<std::string, std::string>;
using SiteLogin = std::function<std::optional<LoginPair>(const jvr_engine::url::Url&)>;

// The addresses the dialog takes: those the engine fetches, and magnet links.
bool addable(const jvr_engine::url::Url& url);

struct AddUrl {
  std::string address;
  std::string user;
  std::string password;
  std::vector<std::string> history;
  std::string looked_up;
  std::optional<std::string> error;
  std::optional<LoginPair> site_login;
  std::optional<jvr_platform::clipboard::Prefill> prefill;
  bool authorize = false;
  bool list_open = false;

  // A fresh dialog over the address history that asks the clipboard for a first address.
  static AddUrl from_clipboard(std::vector<std::string> history);

  Outcome<model::NewUrl> show(tk::Ui& main, const SiteLogin& site_login);

  // The clipboard's answer, once: a supported absolute address fills an empty box.
  void fill_from_clipboard(std::optional<std::string> text);
  // Looks the site's login up when the address changed; typed logins are never overwritten.
  void follow_site_login(const SiteLogin& look_up);
  // OK or Enter: the address and its own login, or the error line.
  std::optional<model::NewUrl> confirm();

 private:
  Outcome<model::NewUrl> body(tk::Ui& ui, float width, tk::Pos2 corner);
};

}  // namespace skerrydownloadmanager::dialogs
