// Putting a new row on the list.
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/model/job.hpp"

namespace skerrydownloadmanager::app {

std::uint64_t App::push_item(jvr_engine::url::Url url, std::filesystem::path dest,
                             model::Category category, std::string description,
                             std::optional<std::uint64_t> size, std::optional<model::Login> login,
                             jvr_ipc::Command request, std::string_view source) {
  // The counter only moves forward here, so an id isn't handed out twice by this method.
  const std::uint64_t id = links.next_id++;
  model::Item row = model::Item::make(id, std::move(url), std::move(dest), category);
  row.note("Added " + std::string(i18n::t(source)));
  row.size = size;
  row.description = std::move(description);
  if (login) row.login = std::move(login);
  // The browser already saw the file's own answer.
  row.direct = request.mime.has_value() || request.size.has_value();
  // The request's fields are read before the request itself is moved into the row.
  row.set_referer(request.referer);
  if (request.page_url && !request.page_url->empty()) row.page = request.page_url;
  row.request = std::move(request);
  // Appending can move the whole list in memory, so pointers to rows taken earlier are no longer
  // valid. Callers get the id and look the row up again.
  list.items.push_back(std::move(row));
  links.list_dirty = true;
  return id;
}

}  // namespace skerrydownloadmanager::app
