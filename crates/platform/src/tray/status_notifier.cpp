// The StatusNotifierItem on the session bus, registered with the StatusNotifierWatcher. The
// menu is the program's own popup (ContextMenu), so no dbusmenu object is offered.
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstring>
#include <deque>

#include "dbus/bus.hpp"
#include "tray/backend.hpp"

namespace jvr_platform::tray {
namespace {

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kItem = "org.kde.StatusNotifierItem";
constexpr const char* kPath = "/StatusNotifierItem";
// 1.5 seconds, the same limit probe() applies to its whole look.
constexpr std::uint64_t kAnswerLimit = 1'500'000;  // microseconds
constexpr const char* kTitle = "Skerry Download Manager";

// The watcher's unique name; none when nobody owns the well-known one.
std::optional<std::string> watcher_owner(sd_bus* bus, bool& silent) {
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* call = nullptr;
  std::optional<std::string> owner;
  silent = false;
  if (sd_bus_message_new_method_call(bus, &call, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus", "GetNameOwner") >= 0 &&
      sd_bus_message_append(call, "s", kWatcher) >= 0) {
    const int r = sd_bus_call(bus, call, kAnswerLimit, &error, &reply);
    const char* name = nullptr;
    // name points into reply, so it is copied before the reply is released below.
    if (r >= 0 && sd_bus_message_read(reply, "s", &name) >= 0 && name) owner = name;
    // Only a timeout counts as silence. Any other failure, such as a name without an owner,
    // returns none with silent false.
    silent = r == -ETIMEDOUT;
  }
  // The three releases accept what was never filled in, so every failure above can simply fall
  // through to here.
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_message_unref(call);
  return owner;
}

class StatusNotifier : public Backend {
 public:
  // The order matters: the object is exported and the name requested before the watcher hears of
  // the item, because it may ask for the properties as soon as it does.
  StatusNotifier(dbus::Bus bus, const Options& o, std::string owner)
      : bus_(std::move(bus)), tooltip_(cut_tooltip(o.tooltip)) {
    name_ = std::string(kItem) + "-" + std::to_string(::getpid()) + "-1";
    // IconPixmap wants ARGB32 in network byte order.
    if (o.image.width > 0 &&
        o.image.rgba.size() >= std::size_t(o.image.width) * std::size_t(o.image.height) * 4) {
      // The size is set only together with the pixels. An image that is too short leaves pixmap_
      // empty, and append_pixmaps then sends an empty array.
      width_ = o.image.width;
      height_ = o.image.height;
      // Moves alpha to the front of each pixel: the bytes 10 20 30 FF become FF 10 20 30. The
      // bytes are written one by one, so the host's byte order plays no part.
      for (std::size_t i = 0; i + 3 < o.image.rgba.size(); i += 4) {
        pixmap_.push_back(o.image.rgba[i + 3]);
        pixmap_.push_back(o.image.rgba[i]);
        pixmap_.push_back(o.image.rgba[i + 1]);
        pixmap_.push_back(o.image.rgba[i + 2]);
      }
    }
    // The callbacks get this as their userdata, so the object must stay at its address while slot_
    // lives.
    sd_bus_add_object_vtable(bus_.get(), &slot_, kPath, kItem, kVtable, this);
    sd_bus_request_name(bus_.get(), name_.c_str(), 0);
    register_with(owner);
  }
  // Runs before the members are destroyed, so the callbacks are detached while the bus is still
  // there.
  ~StatusNotifier() override { sd_bus_slot_unref(slot_); }

  int fd() const override { return sd_bus_get_fd(bus_.get()); }

  void dispatch(const std::function<void(IconEvent)>& emit) override {
    // Each turn handles one step of work, and the vtable callbacks run inside it on this thread,
    // filling events_. Zero means nothing is left and a negative value is an error; both end the
    // loop.
    while (sd_bus_process(bus_.get(), nullptr) > 0) {
    }
    // Events are passed on only after the loop, so emit does not run inside a bus callback.
    for (const IconEvent& e : events_)
      emit(e);
    events_.clear();
  }

  Reading probe() override {
    Reading r{.time = Clock::now()};
    bool silent = false;
    const std::optional<std::string> owner = watcher_owner(bus_.get(), silent);
    if (!owner) {
      r.answer = silent ? Reading::Answer::Silent : Reading::Answer::NoArea;
      // Forgetting the owner makes the next look that finds a watcher register again.
      registered_with_.clear();
      return r;
    }
    // A watcher that came back knows nothing of us.
    if (*owner != registered_with_) register_with(*owner);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    // sd-bus writes a boolean as an int, so a bool here would be too small.
    int host = 0;
    const int got =
        sd_bus_get_property_trivial(bus_.get(), kWatcher, "/StatusNotifierWatcher", kWatcher,
                                    "IsStatusNotifierHostRegistered", &error, 'b', &host);
    sd_bus_error_free(&error);
    // The clock started before the owner look-up, so slow answers add up: 0.8 s for the owner and
    // 0.8 s for the property make 1.6 s, which is Silent though both calls succeeded.
    r.answer = got == -ETIMEDOUT || Clock::now() - r.time >= std::chrono::milliseconds(1500)
                   ? Reading::Answer::Silent
                   : Reading::Answer::Answered;
    // held says the watcher accepted the registration; place also needs a host that draws icons. A
    // property call that fails without a timeout leaves place false.
    r.held = !registered_with_.empty();
    r.place = got >= 0 && host;
    return r;
  }

  // The signal carries no text: it tells hosts to read the ToolTip property again, which tooltip()
  // serves from tooltip_. That is why the text is stored first. True means the signal was accepted
  // for sending, not that a host showed it.
  bool apply_tooltip(const std::string& text) override {
    tooltip_ = text;
    return sd_bus_emit_signal(bus_.get(), kPath, kItem, "NewToolTip", "") >= 0;
  }

 private:
  // Waits for the watcher's reply, up to kAnswerLimit. Each step runs only if the one before
  // succeeded.
  void register_with(const std::string& owner) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    sd_bus_message* call = nullptr;
    int r = sd_bus_message_new_method_call(bus_.get(), &call, kWatcher, "/StatusNotifierWatcher",
                                           kWatcher, "RegisterStatusNotifierItem");
    if (r >= 0) r = sd_bus_message_append(call, "s", name_.c_str());
    if (r >= 0) r = sd_bus_call(bus_.get(), call, kAnswerLimit, &error, &reply);
    // After a failure this is empty and so differs from any owner's name, which makes every later
    // probe() try again until one succeeds.
    registered_with_ = r >= 0 ? owner : std::string();
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(call);
  }

  static StatusNotifier* self(void* userdata) { return static_cast<StatusNotifier*>(userdata); }

  // One getter for all the string properties, told apart by name. A property added to kVtable with
  // this getter needs its own case here, or it gets the last value.
  static int text(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply,
                  void*, sd_bus_error*) {
    const std::string_view p = property;
    const char* value = p == "Category" ? "ApplicationStatus"
                        : p == "Id"     ? "skerrydownloadmanager"
                        : p == "Title"  ? kTitle
                        : p == "Status" ? "Active"
                                        : "";
    return sd_bus_message_append(reply, "s", value);
  }
  static int menu(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                  sd_bus_error*) {
    return sd_bus_message_append(reply, "o", "/NO_DBUSMENU");
  }
  static int is_menu(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                     sd_bus_error*) {
    return sd_bus_message_append(reply, "b", 0);
  }
  // Writes the a(iiay) value with one image at most. The outer array is closed even without an
  // image, since an unclosed container would spoil the reply.
  static int append_pixmaps(sd_bus_message* m, const StatusNotifier& s) {
    int r = sd_bus_message_open_container(m, 'a', "(iiay)");
    if (r >= 0 && !s.pixmap_.empty()) {
      r = sd_bus_message_open_container(m, 'r', "iiay");
      if (r >= 0) r = sd_bus_message_append(m, "ii", s.width_, s.height_);
      if (r >= 0) r = sd_bus_message_append_array(m, 'y', s.pixmap_.data(), s.pixmap_.size());
      if (r >= 0) r = sd_bus_message_close_container(m);
    }
    return r >= 0 ? sd_bus_message_close_container(m) : r;
  }
  static int pixmap(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                    void* userdata, sd_bus_error*) {
    return append_pixmaps(reply, *self(userdata));
  }
  static int tooltip(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                     void* userdata, sd_bus_error*) {
    const StatusNotifier& s = *self(userdata);
    // The containers and fields must follow the signature declared in kVtable, (sa(iiay)ss): icon
    // name, images, title, text. The image array is opened and closed at once, so it is empty.
    int r = sd_bus_message_open_container(reply, 'r', "sa(iiay)ss");
    if (r >= 0) r = sd_bus_message_append(reply, "s", "");
    if (r >= 0) r = sd_bus_message_open_container(reply, 'a', "(iiay)");
    if (r >= 0) r = sd_bus_message_close_container(reply);
    if (r >= 0) r = sd_bus_message_append(reply, "ss", kTitle, s.tooltip_.c_str());
    return r >= 0 ? sd_bus_message_close_container(reply) : r;
  }
  // Serves three methods. Activate and ContextMenu queue an event for dispatch();
  // SecondaryActivate is only answered, so its caller isn't left waiting.
  static int pointer_call(sd_bus_message* m, void* userdata, sd_bus_error*) {
    std::int32_t x = 0, y = 0;
    // Unreadable coordinates become 0, 0 and the event still counts.
    if (sd_bus_message_read(m, "ii", &x, &y) < 0) x = y = 0;
    const std::string_view member = sd_bus_message_get_member(m);
    if (member == "Activate") self(userdata)->events_.push_back(Toggle{});
    if (member == "ContextMenu") self(userdata)->events_.push_back(MenuAt{x, y});
    return sd_bus_reply_method_return(m, "");
  }
  static int scroll(sd_bus_message* m, void*, sd_bus_error*) {
    return sd_bus_reply_method_return(m, "");
  }

  // The CONST flag tells clients a property won't change, so they may cache it. ToolTip goes
  // without it because apply_tooltip() changes the text.
  static constexpr sd_bus_vtable kVtable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_PROPERTY("Category", "s", text, 0, SD_BUS_VTABLE_PROPERTY_CONST),
      SD_BUS_PROPERTY("Id", "s", text, 0, SD_BUS_VTABLE_PROPERTY_CONST),
      SD_BUS_PROPERTY("Title", "s", text, 0, SD_BUS_VTABLE_PROPERTY_CONST),
      SD_BUS_PROPERTY("Status", "s", text, 0, SD_BUS_VTABLE_PROPERTY_CONST),
      SD_BUS_PROPERTY("IconName", "s", text, 0, SD_BUS_VTABLE_PROPERTY_CONST),
      SD_BUS_PROPERTY("IconPixmap", "a(iiay)", pixmap, 0, SD_BUS_VTABLE_PROPERTY_CONST),
      SD_BUS_PROPERTY("ToolTip", "(sa(iiay)ss)", tooltip, 0, 0),
      SD_BUS_PROPERTY("ItemIsMenu", "b", is_menu, 0, SD_BUS_VTABLE_PROPERTY_CONST),
      SD_BUS_PROPERTY("Menu", "o", menu, 0, SD_BUS_VTABLE_PROPERTY_CONST),
      SD_BUS_METHOD("Activate", "ii", "", pointer_call, 0),
      SD_BUS_METHOD("SecondaryActivate", "ii", "", pointer_call, 0),
      SD_BUS_METHOD("ContextMenu", "ii", "", pointer_call, 0),
      SD_BUS_METHOD("Scroll", "is", "", scroll, 0),
      SD_BUS_SIGNAL("NewToolTip", "", 0),
      SD_BUS_VTABLE_END};

  // Declared first and so destroyed last of the members.
  dbus::Bus bus_;
  sd_bus_slot* slot_ = nullptr;
  std::string name_;
  std::string tooltip_;
  std::vector<std::uint8_t> pixmap_;
  int width_ = 0;
  int height_ = 0;
  // The unique name of the watcher that accepted us, empty when none has. A restarted watcher gets
  // a new unique name, so comparing names reveals the restart.
  std::string registered_with_;
  std::vector<IconEvent> events_;
};

}  // namespace

// Null when the bus can't be opened or the watcher's owner can't be learned, a timeout included;
// the caller then turns to the X tray.
std::unique_ptr<Backend> status_notifier(const Options& o) {
  int error = 0;
  dbus::Bus bus = dbus::open(o.session_bus, dbus::Which::User, error);
  if (!bus) return nullptr;
  bool silent = false;
  auto owner = watcher_owner(bus.get(), silent);
  if (!owner) return nullptr;
  return std::make_unique<StatusNotifier>(std::move(bus), o, *owner);
}

}  // namespace jvr_platform::tray
