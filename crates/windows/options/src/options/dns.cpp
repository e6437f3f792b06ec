// The DNS settings window: how and whom the downloads ask for host names, checked as the
// settings check it, with a test that asks once on a thread of its own.
#include <asio/io_context.hpp>
#include <exception>

#include "bodies.hpp"
#include "draw.hpp"
#include "jvr_crash/logs/fault.hpp"
#include "jvr_engine/dns/dns_test.hpp"
#include "jvr_engine/dns/preset.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_tasks/spawn.hpp"
#include "kiln_tasks/thread.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/space.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/i18n/numbers.hpp"
#include "skerrydownloadmanager/settings/network.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/check_input.hpp"
#include "skerrydownloadmanager/winui/checks.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/ids.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::options {
namespace {

using jvr_engine::dns::DnsChoice;
using palette::Role;

using Answer = std::pair<std::string, bool>;

// Turns a test's outcome into the status line and a flag; false has the window draw the line in
// the warning colour.
Answer dns_answer(const std::expected<jvr_engine::dns::Tested, jvr_engine::dns::DnsError>& got) {
  if (!got) return {got.error().text(), false};
  // The cast drops the fraction: 12.7 ms is shown as 12.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(got->elapsed).count();
  // Only the first address is shown. An answer without addresses still counts as a success, with
  // nothing in its place.
  const std::string ip = got->addresses.empty() ? std::string() : got->addresses[0].to_string();
  // A negative time is raised to 0 before the cast, which would otherwise wrap it to a huge
  // unsigned number.
  return {kiln_i18n::fill(
              i18n::t("Answered in {ms} ms: {ip}"),
              {{"ms", i18n::integer(std::uint64_t(std::max<std::int64_t>(ms, 0)))}, {"ip", ip}}),
          true};
}

// The lock is needed because the test thread writes the slot while the window's frames read it.
void dns_store(DnsTestSlot& slot, Answer answer) {
  const std::lock_guard lock(slot.mutex);
  slot.result = std::move(answer);
}

// The test thread: its own runtime of one thread, ended with it. What it throws is its
// thread's fault (start_dns_test).
void dns_worker(DnsChoice choice, jvr_engine::net::Route route, std::shared_ptr<DnsTestSlot> slot,
                tk::RepaintHandle repaint) {
  Answer answer;
  asio::io_context io(1);
  kiln_tasks::spawn_to(
      io, jvr_engine::dns::test(std::move(choice), std::string(kDnsTestHost), {}, std::move(route)),
      [&](std::exception_ptr failed, auto got) {
        // `got` is looked at only when nothing was thrown. A throw is logged, and its text becomes
        // the answer.
        if (failed) {
          const kiln_tasks::Fault fault{"dns test", kiln_tasks::Fault::Kind::Threw,
                                        kiln_tasks::what_of(failed)};
          jvr_crash::logs::log_fault(fault);
          answer = {fault.what, false};
        } else {
          answer = dns_answer(got);
        }
      });
  // Runs the test to its end on this thread. The handler above fills `answer` through a reference,
  // so the store has to come after this call.
  io.run();
  dns_store(*slot, std::move(answer));
  // Requested after the store, so that the frame it brings finds the answer; without it
  // "Asking..." could stay until something else causes a repaint.
  repaint.request();
}

// A label ending at x 130 and its text box from x 138, on the row at y.
void dns_row(tk::Ui& ui, tk::Pos2 o, float width, float y, std::string_view label,
             std::string& text, bool enabled) {
  winui::Painter p = dialogs::body::painter(ui, o, width);
  winui::text_right_within(p, o.x + 130, o.y + y + 14, i18n::t(label),
                           draw::colour(enabled ? Role::text : Role::text_disabled), o.x + 4);
  winui::edit_light_with(ui, draw::box(o, width, 138, y, 386, y + 21), text, enabled, false);
}

// What a preset shows for a way of asking: the certificate name for 2 (TLS), the address for 3
// (HTTPS), else its servers. Empty entries are left out, so "a", "" and "b" give "a, b".
std::string preset_value(const jvr_engine::dns::Preset& preset, std::uint8_t mode) {
  if (mode == 2) return std::string(preset.tls_name);
  if (mode == 3) return std::string(preset.doh_address);
  std::string joined;
  for (const std::string_view a : preset.addresses) {
    if (a.empty()) continue;
    if (!joined.empty()) joined += ", ";
    joined += a;
  }
  return joined;
}

}  // namespace

DnsEdit DnsEdit::from(const settings::Settings& s) {
  DnsEdit d;
  d.provider = s.dns_provider;
  d.servers = s.dns_servers;
  d.tls_name = s.dns_tls_name;
  d.doh_url = s.dns_doh_url;
  d.nextdns_id = s.dns_nextdns_id;
  d.fallback = s.dns_fallback;
  // Only 1 to 3 name a way of asking; any other stored value, such as 0 or 7, becomes 3, so one of
  // the radio buttons is always chosen.
  d.mode = s.dns_mode >= 1 && s.dns_mode <= 3 ? s.dns_mode : 3;
  return d;
}

// The reverse of `from`. Spaces around the texts are dropped only here, so the boxes keep what is
// being typed; the configuration ID is also lowercased.
void DnsEdit::write_back(settings::Settings& s) const {
  s.dns_mode = mode;
  s.dns_provider = provider;
  s.dns_servers = std::string(kiln_text::trim_unicode(servers));
  s.dns_tls_name = std::string(kiln_text::trim_unicode(tls_name));
  s.dns_doh_url = std::string(kiln_text::trim_unicode(doh_url));
  s.dns_nextdns_id = kiln_text::ascii_lower(kiln_text::trim_unicode(nextdns_id));
  s.dns_fallback = fallback;
}

void start_dns_test(DnsEdit& edit, const DnsChoice& choice, tk::RepaintHandle repaint) {
  // Each test gets a slot of its own. A late answer from an earlier test goes to that test's slot
  // and cannot be taken for the new one's.
  auto slot = std::make_shared<DnsTestSlot>();
  edit.test = slot;
  // A test that throws answers with what it threw; with no thread, no answer to wait for: the
  // slot says why at once.
  auto failed = [slot, repaint](const kiln_tasks::Fault& fault) {
    jvr_crash::logs::log_fault(fault);
    if (fault.kind == kiln_tasks::Fault::Kind::NoThread) {
      dns_store(*slot, {kiln_i18n::fill(i18n::t("The test could not start: {error}"),
                                        {{"error", fault.what}}),
                        false});
    } else {
      dns_store(*slot, {fault.what, false});
    }
    repaint.request();
  };
  // The worker and the fault handler share ownership of the slot, so it outlives a window closed
  // during the test. The handler copied `repaint` above, before it is moved away here.
  kiln_tasks::start_detached("dns test", std::move(failed), dns_worker, choice,
                             settings::own_route(), slot, std::move(repaint));
}

// One frame of the window, in an order that matters: the controls change `d` first, then the
// choice is worked out from the new values, and the Test button, the status line and OK follow
// from it.
dialogs::Code dns_body(tk::Ui& ui, float width, tk::Pos2 o, DnsEdit& d) {
  winui::Painter p = dialogs::body::painter(ui, o, width);
  const palette::Colour text = draw::colour(Role::text);
  const jvr_engine::dns::Preset* preset = jvr_engine::dns::Preset::by_id(d.provider);
  // This preset cannot be picked with plain DNS: the first way is disabled below, and clicks and
  // keys are both checked for it.
  const bool nextdns = preset && preset->id == "nextdns";

  winui::text(p, o.x + 14, o.y + 22, i18n::t("Ask it with:"), text);
  constexpr std::array<std::string_view, 3> kWays{"plain DNS", "DNS over TLS", "DNS over HTTPS"};
  std::array<tk::Response, 3> radios;
  for (std::size_t i = 0; i < 3; ++i) {
    const auto mode = std::uint8_t(i + 1);
    radios[i] = winui::radio_light_until(ui, o.x + 24, o.y + 32 + 20 * float(i), d.mode == mode,
                                         kWays[i], !(nextdns && i == 0));
    if (radios[i].clicked && !(nextdns && i == 0)) d.mode = mode;
  }
  // The position among the radio buttons is one less than the mode: button 2 stands for mode 3.
  if (const auto moved = winui::radio_keys(ui, radios); moved && !(nextdns && *moved == 0))
    d.mode = std::uint8_t(*moved + 1);

  // A preset's server is shown as fixed text; the editable rows appear only when the provider
  // matches no preset.
  if (preset) {
    winui::text_right_within(p, o.x + 130, o.y + 112, i18n::t("Server:"), text, o.x + 4);
    const std::string value = preset_value(*preset, d.mode);
    const tk::Rect shown = winui::fit(p, o.x + 138, o.y + 112, value,
                                      draw::colour(Role::text_disabled), o.x + 386, "dns-server");
    winui::readable(ui, shown, "dns-server-text", value);
    if (nextdns) dns_row(ui, o, width, 122, "Configuration ID:", d.nextdns_id, d.mode != 1);
  } else if (d.mode == 1) {
    dns_row(ui, o, width, 98, "Servers:", d.servers, true);
  } else if (d.mode == 2) {
    dns_row(ui, o, width, 98, "Servers:", d.servers, true);
    dns_row(ui, o, width, 124, "Certificate name:", d.tls_name, true);
  } else {
    dns_row(ui, o, width, 98, "Address:", d.doh_url, true);
    dns_row(ui, o, width, 124, "IP addresses (optional):", d.servers, true);
  }

  winui::checkbox_light_until(ui, o.x + 14, o.y + 158, d.fallback,
                              "If it can't be reached, use the system's DNS", true);
  winui::paragraph(p, o.x + 14, o.y + 192,
                   i18n::t("Names in your hosts file and local names (single words, .local, "
                           ".lan) stay with the system's DNS. Video pages and torrent trackers "
                           "use the system's DNS for now."),
                   text, o.x + 386, 14);

  // Holds either a usable choice or the text of what is wrong with the fields. Test and OK are
  // both disabled in the second case.
  const auto choice = settings::dns_choice(d.mode, d.provider, d.servers, d.tls_name, d.doh_url,
                                           d.nextdns_id, d.fallback);
  std::optional<Answer> result;
  // The answer is copied out under the lock, which is released before anything is drawn, so the
  // test thread never waits for the drawing.
  if (d.test) {
    const std::lock_guard lock(d.test->mutex);
    result = d.test->result;
  }
  // A slot without a result means that a test is still under way, and a second one cannot be
  // started meanwhile.
  const bool running = d.test && !result;
  const bool tested =
      winui::button(ui, dialogs::body::at(o, width, 14, 232, 73, 21), "Test",
                    running || !choice ? winui::ButtonKind::disabled : winui::ButtonKind::normal,
                    false, false, 0)
          .clicked;
  if (tested && choice && !running) {
    start_dns_test(d, *choice, ui.context().repaint_handle());
    result.reset();
    // The new slot is read at once, because a thread that could not start may already have left
    // its reason there. Otherwise the status becomes "Asking...".
    if (const std::lock_guard lock(d.test->mutex); d.test->result) result = d.test->result;
  }

  std::string status;
  palette::Colour status_colour = text;
  // An error in the fields comes before a test's answer, which may belong to values changed since.
  // With neither an error nor a test, no line is drawn.
  if (!choice) {
    status = choice.error();
    status_colour = draw::colour(Role::warning);
  } else if (result) {
    status = result->first;
    if (!result->second) status_colour = draw::colour(Role::warning);
  } else if (d.test) {
    status = i18n::t("Asking...");
  }
  if (!status.empty()) {
    const tk::Rect at =
        winui::fit(p, o.x + 95, o.y + 247, status, status_colour, o.x + 386, "dns-test");
    winui::readable(ui, at, "dns-test-text", status);
  }
  return draw::ok_cancel(ui, o, width, 238, 278, choice.has_value());
}

}  // namespace skerrydownloadmanager::options
