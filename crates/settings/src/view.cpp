#include "skerrydownloadmanager/settings/view.hpp"

#include "records.hpp"

namespace skerrydownloadmanager::settings::codec {
namespace {

using app::View;

constexpr std::array<std::string_view, 5> kViewNames = {"All", "Cat", "Unfinished", "Finished",
                                                        "Queue"};

Read<View> with_payload(std::string_view name, const Value& payload) {
  auto category = [&]() { return Codec<model::Category>::read(payload); };
  auto maybe_category = [&]() { return Codec<std::optional<model::Category>>::read(payload); };
  if (name == "All") {
    if (!payload.is_null()) return invalid_type(payload, "unit variant");
    return View{View::All{}};
  }
  if (name == "Cat") {
    auto c = category();
    if (!c) return std::unexpected(std::move(c.error()));
    return View{View::Cat{*c}};
  }
  if (name == "Unfinished" || name == "Finished") {
    auto c = maybe_category();
    if (!c) return std::unexpected(std::move(c.error()));
    if (name == "Unfinished") return View{View::Unfinished{*c}};
    return View{View::Finished{*c}};
  }
  if (name == "Queue") {
    auto id = kiln_json::as_u64(payload);
    if (!id) return std::unexpected(std::move(id.error()));
    return View{View::Queue{*id}};
  }
  return unknown_variant(name, kViewNames);
}

}  // namespace

Read<View> Codec<View>::read(const Value& v) {
  if (v.is_string()) {
    const auto& name = v.get_ref<const std::string&>();
    if (name == "All") return View{View::All{}};
    for (auto known : kViewNames)
      if (known == name)
        return std::unexpected(std::string("invalid type: unit variant, expected newtype variant"));
    return unknown_variant(name, kViewNames);
  }
  if (v.is_object() && v.size() == 1) return with_payload(v.begin().key(), v.begin().value());
  return invalid_type(v, "enum View");
}

Out Codec<View>::write(const View& view) {
  struct Writer {
    Out operator()(const View::All&) const { return "All"; }
    Out operator()(const View::Cat& c) const { return one("Cat", category(c.category)); }
    Out operator()(const View::Unfinished& u) const { return one("Unfinished", maybe(u.category)); }
    Out operator()(const View::Finished& f) const { return one("Finished", maybe(f.category)); }
    Out operator()(const View::Queue& q) const { return one("Queue", Out(q.id)); }

    static Out category(const model::Category& c) { return Codec<model::Category>::write(c); }
    static Out maybe(const std::optional<model::Category>& c) {
      return Codec<std::optional<model::Category>>::write(c);
    }
    static Out one(const char* name, Out payload) {
      Out out = Out::object();
      out[name] = std::move(payload);
      return out;
    }
  };
  return std::visit(Writer{}, view.value);
}

}  // namespace skerrydownloadmanager::settings::codec
