// The routing of links through the debrid accounts, as the current settings make it.
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/debrid/route.hpp"

namespace skerrydownloadmanager::app {

debrid::Route App::debrid_route() const {
  std::vector<std::pair<std::uint64_t, std::string>> users;
  users.reserve(list.settings.debrid_accounts.size());
  for (const auto& account : list.settings.debrid_accounts)
    users.emplace_back(account.id, account.user);
  return debrid::Route{
      work.debrid,
      std::make_shared<const std::vector<std::pair<std::uint64_t, std::string>>>(std::move(users)),
      list.settings.debrid_on};
}

}  // namespace skerrydownloadmanager::app
